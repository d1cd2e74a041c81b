#pragma once

#include <QPointer>

#include <ormel/GLInteractorComponent.h>

namespace omx {
class GlMainView;
}

// Fits the whole drawing into the view when the user double-clicks it.
class FitOnDoubleClickComponent : public omx::GLInteractorComponent {
  Q_OBJECT

public:
  FitOnDoubleClickComponent();
  ~FitOnDoubleClickComponent() override;

  void viewChanged(omx::View* view) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  QPointer<omx::GlMainView> view_; // borrowed; null when the view is not a GL view
};
