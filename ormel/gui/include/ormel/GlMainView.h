#pragma once

#include <ormel/GuiExport.h>

#include <QPointer>

#include <ormel/GlMainWidget.h>
#include <ormel/View.h>

namespace omx {

// A view drawn by a GlMainWidget, which it creates and owns. A host that puts
// the widget into a window either deletes the view first or takes the widget
// back out; a widget deleted by its window is not deleted again.
class ORMEL_GUI_EXPORT GlMainView : public View {
  Q_OBJECT

public:
  explicit GlMainView(const PluginContext* context = nullptr);
  ~GlMainView() override;

  GlMainWidget* getGlMainWidget() const { return widget_.data(); }

  QWidget* widget() override;
  // Rebinds the scene's rendering data to g and centres the camera on it.
  void setGraph(Graph* g) override;
  void draw() override;

private:
  QPointer<GlMainWidget> widget_;
};

} // namespace omx
