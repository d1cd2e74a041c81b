#pragma once

#include <QDockWidget>
#include <QString>
#include <QStringList>

#include "TextureAssignment.h"
#include "TextureLibrary.h"

class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QSpinBox;
class QTreeWidget;

namespace omx {
class View;
}

namespace omx::viewer {

// The "Textures" dock: gives the nodes or the edges of the view's graph
// sprite sheets, all one sheet or by the values of a property, chosen among
// the sheets of the default texture folder (shown by their first frame) and
// files the user adds. A legend shows which values get which sheet as the
// choice is made; Apply writes "viewTexture" (see TextureAssignment) and
// redraws the view. The
// view is borrowed and must outlive the dock; its graph may change, after
// which graphChanged() must be called.
class TextureDock : public QDockWidget {
  Q_OBJECT

public:
  TextureDock(View* view, const QString& textureFolder, QWidget* parent = nullptr);

  const TextureLibrary& library() const { return library_; }
  // The paths of the chosen sheets, in the order they were chosen.
  const QStringList& chosenSheets() const { return chosen_; }
  // What the last Apply said: its summary, or what is wrong.
  QString statusText() const;

public slots:
  // Lists the properties of the view's graph again, keeping the chosen one
  // when the new graph has it too, and shows the legend for that graph.
  void graphChanged();
  // Assigns the chosen sheets as the controls say; false (the reason in the
  // status line) when it cannot.
  bool apply();

private slots:
  void elementsChanged();
  void propertyChanged();
  void mappingChanged();
  // The chosen sheets, the mapping or the bins changed: the legend follows.
  void choiceChanged();
  void addFile();

private:
  void listProperties();
  void addSheet(const QString& name, const QString& path);
  // The assignment the controls describe.
  TextureAssignment assignment() const;
  // Fills the legend with the groups of the assignment.
  void showLegend(const TextureAssignment& assignment);
  void showStatus(const QString& text, bool error);

  View* view_; // borrowed
  TextureLibrary library_;
  QStringList chosen_;

  // Children of the dock's widget.
  QComboBox* elements_;
  QComboBox* property_;
  QComboBox* mapping_;
  QSpinBox* bins_;
  QListWidget* sheets_;
  QPushButton* apply_;
  QTreeWidget* legend_;
  QLabel* status_;
};

} // namespace omx::viewer
