#pragma once

#include <ormel/GuiExport.h>

#include <ormel/InteractorComponent.h>

namespace omx {

class GlMainWidget;

// An interactor component of a GL view, with hooks to draw over the scene and
// to compute before a redraw; both do nothing and return false here. The
// layer itself never calls them (its views redraw without asking their
// interactors): they are for a host or view that composes interactors' drawing.
class ORMEL_GUI_EXPORT GLInteractorComponent : public InteractorComponent {
  Q_OBJECT

public:
  GLInteractorComponent();
  ~GLInteractorComponent() override;

  virtual bool draw(GlMainWidget* widget);
  virtual bool compute(GlMainWidget* widget);
};

} // namespace omx
