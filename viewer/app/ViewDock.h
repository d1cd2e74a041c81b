#pragma once

#include <QDockWidget>

#include <ormel/ViewSettings.h>

class QCheckBox;
class QDoubleSpinBox;
class QFormLayout;
class QSpinBox;
class QVBoxLayout;

namespace omx {
class NodeLinkDiagramComponent;
}

namespace omx::viewer {

// The "View" dock: how the view draws its graph, as ViewSettings (node size
// scale and minimum, edge width scale, labels and their size), changed by
// its controls and applied to the view's rendering data at once, the view
// redrawn. Nothing of it goes into the graph. Other parts of the viewer add
// sections of their own below the first with addSection. The view is
// borrowed and must outlive the dock.
class ViewDock : public QDockWidget {
  Q_OBJECT

public:
  // Puts ViewSettings::readable() on the view.
  explicit ViewDock(NodeLinkDiagramComponent* view, QWidget* parent = nullptr);

  // What the view draws by, as the controls show it.
  ViewSettings settings() const;
  // Shows settings in the controls, puts them on the view and redraws it.
  void setSettings(const ViewSettings& settings);

  // Adds a titled section below the others, holding widget (the dock takes
  // ownership of it).
  void addSection(const QString& title, QWidget* widget);

signals:
  void settingsChanged(const omx::ViewSettings& settings);

private:
  // The controls' values onto the view, then a redraw.
  void apply();

  NodeLinkDiagramComponent* view_;
  QVBoxLayout* sections_;
  QDoubleSpinBox* nodeScale_;
  QDoubleSpinBox* minNodePixels_;
  QDoubleSpinBox* edgeScale_;
  QCheckBox* labels_;
  QSpinBox* labelSize_;
  // What the controls do not show, kept as set.
  ViewSettings hidden_;
  bool updating_ = false;
};

} // namespace omx::viewer
