#pragma once

#include <string>
#include <vector>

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

struct GraphMLSchema;

// The "Textures" dock: gives the nodes or the edges of the view's graph
// sprite sheets, all one sheet or by the values of a property, chosen among
// the sheets of the default texture folder (shown by their first frame) and
// files the user adds. Each kind of element is offered its own properties
// only. A legend shows which values get which sheet as the choice is made,
// the values that share a sheet together; Apply writes "viewTexture" (see
// TextureAssignment) and redraws the view. The view is borrowed and must
// outlive the dock; its graph may change, after which graphChanged() must
// be called.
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
  // Starts afresh on the view's new graph: nodes, every node one sheet, no
  // sheet chosen, and the properties of each kind listed again. schema is
  // what the GraphML reader kept of the graph's file (null for a graph made
  // in code); it is read here only, not kept.
  void graphChanged(const GraphMLSchema* schema = nullptr);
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
  // keepProperty: the property chosen stays chosen when the list has it.
  void listProperties(bool keepProperty);
  void addSheet(const QString& name, const QString& path);
  // Hides the default sheets drawn for the other kind of element; clears the selection.
  void showSheetsOfKind();
  // The assignment the controls describe.
  TextureAssignment assignment() const;
  // Fills the legend with the groups of the assignment: a row per group, or,
  // when groups share sheets, a row per sheet with its groups below it.
  void showLegend(const TextureAssignment& assignment);
  void showStatus(const QString& text, bool error);

  View* view_; // borrowed
  TextureLibrary library_;
  QStringList chosen_;
  // The properties offered for nodes and for edges, by name.
  std::vector<std::string> nodeProperties_;
  std::vector<std::string> edgeProperties_;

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
