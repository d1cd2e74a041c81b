#pragma once

#include <QWidget>

namespace omx::viewer {

// A picture over the view: a transparent child of the view's widget,
// covering it and following its size, that lets every mouse event through
// to the view and takes no focus. It shows in the window and in a grab of
// it. Hidden until a subclass shows it.
class ViewOverlay : public QWidget {
  Q_OBJECT

public:
  // view becomes the parent; name is the overlay's object name.
  ViewOverlay(QWidget* view, const char* name);

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace omx::viewer
