#pragma once

#include <ormel/GuiExport.h>

#include <QPoint>
#include <QPointer>

#include <ormel/InteractorComponent.h>

namespace omx {

class GlMainWidget;

// The stock navigation component of GL views: drag with the left button to
// pan, the wheel to zoom around the cursor; arrow keys pan, + and - zoom.
// Each move redraws the widget.
class ORMEL_GUI_EXPORT MouseNKeysNavigator : public InteractorComponent {
  Q_OBJECT

public:
  MouseNKeysNavigator();
  ~MouseNKeysNavigator() override;

  void viewChanged(View* view) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  bool dragging_ = false;
  QPoint lastPos_;
};

} // namespace omx
