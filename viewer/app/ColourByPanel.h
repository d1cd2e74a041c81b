#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;

namespace omx::viewer {

// The controls of colouring the nodes by a property: a list of the graph's
// usable node properties, "None" first, and whether the legend shows, with
// a line of notes below. A plain widget that says what the user chose; the
// window does the colouring.
class ColourByPanel : public QWidget {
  Q_OBJECT

public:
  explicit ColourByPanel(QWidget* parent = nullptr);

  // Fills the list with these properties and chooses "None", without a signal.
  void setProperties(const QStringList& names);
  // The chosen property; empty for "None".
  QString currentProperty() const;
  // Chooses that property ("None" when empty or not listed), without a signal.
  void setCurrentProperty(const QString& name);
  bool legendShown() const;
  void setLegendShown(bool shown);
  // A line below the controls: what the colours show, or why they cannot.
  void setNote(const QString& text);
  QString note() const;

signals:
  // A property (empty: "None") was chosen in the list.
  void propertyChosen(const QString& name);
  void legendShownChanged(bool shown);

private:
  QComboBox* property_; // children of this widget
  QCheckBox* legend_;
  QLabel* note_;
};

} // namespace omx::viewer
