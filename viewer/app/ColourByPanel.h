#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

#include "ColourByScheme.h"

class QCheckBox;
class QComboBox;
class QLabel;

namespace omx::viewer {

// The controls of colouring by a property: a list of the graph's usable
// node properties and one of its edge properties, "None" first in each, and
// whether the legend shows, with a line of notes below. A plain widget that
// says what the user chose; the window does the colouring.
class ColourByPanel : public QWidget {
  Q_OBJECT

public:
  using Elements = ColourByScheme::Elements;

  explicit ColourByPanel(QWidget* parent = nullptr);

  // Fills the lists with these properties and chooses "None", without a signal.
  void setProperties(const QStringList& nodes, const QStringList& edges);
  // The property chosen for those elements; empty for "None".
  QString currentProperty(Elements elements) const;
  // Chooses that property ("None" when empty or not listed), without a signal.
  void setCurrentProperty(Elements elements, const QString& name);
  bool legendShown() const;
  void setLegendShown(bool shown);
  // A line below the controls: what the colours show, or why they cannot.
  void setNote(const QString& text);
  QString note() const;

signals:
  // A property (empty: "None") was chosen in the nodes' (edges') list.
  void nodePropertyChosen(const QString& name);
  void edgePropertyChosen(const QString& name);
  void legendShownChanged(bool shown);

private:
  QComboBox* list(Elements elements) const;

  QComboBox* nodes_; // children of this widget
  QComboBox* edges_;
  QCheckBox* legend_;
  QLabel* note_;
};

} // namespace omx::viewer
