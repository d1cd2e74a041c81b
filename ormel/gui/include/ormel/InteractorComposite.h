#pragma once

#include <ormel/GuiExport.h>

#include <vector>

#include <QIcon>
#include <QPointer>
#include <QString>

#include <ormel/Interactor.h>

namespace omx {

class InteractorComponent;

// An interactor made of components, which it owns and drives in order.
class ORMEL_GUI_EXPORT InteractorComposite : public Interactor {
  Q_OBJECT

public:
  using const_iterator = std::vector<InteractorComponent*>::const_iterator;

  explicit InteractorComposite(const QIcon& icon, const QString& text = "");
  // Deletes the components.
  ~InteractorComposite() override;

  // Made on first use, so that an interactor can be created (for instance to
  // read its metadata) before any application object exists.
  QAction* action() const override;
  View* view() const override;
  // Remembers the view and calls every component's viewChanged(view), in order.
  void setView(View* view) override;
  // Installs every component as an event filter of target, in order.
  void install(QObject* target) override;
  // Removes the event filters and calls every component's clear(), in order.
  void uninstall() override;

  // Appends a component, which the composite then owns.
  void push_back(InteractorComponent* component);
  const_iterator begin() const { return components_.begin(); }
  const_iterator end() const { return components_.end(); }

private:
  QIcon icon_;
  QString text_;
  mutable QAction* action_ = nullptr; // child of this object
  QPointer<View> view_;
  QPointer<QObject> target_;
  std::vector<InteractorComponent*> components_;
};

} // namespace omx
