#pragma once

#include <ormel/GuiExport.h>

#include <QObject>

namespace omx {

class View;

// One part of an interactor; installed as an event filter on the view's
// widget. The host calls init, clear and viewChanged; all do nothing here.
class ORMEL_GUI_EXPORT InteractorComponent : public QObject {
  Q_OBJECT

public:
  InteractorComponent();
  ~InteractorComponent() override;

  virtual void init();
  virtual void clear();
  // The view the interactor works on, or null.
  virtual void viewChanged(View* view);
};

} // namespace omx
