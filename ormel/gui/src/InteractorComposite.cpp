/*
 * Passes the host's calls on to a list of components in insertion order. setView hands them the
 * view, install hooks them to the target's events, and uninstall unhooks and clears them. View and
 * target sit in QPointers, which turn null when the object dies, so a late uninstall skips a dead
 * target.
 */
#include <ormel/GLInteractorComposite.h>
#include <ormel/InteractorComposite.h>

#include <QAction>

#include <ormel/InteractorComponent.h>
#include <ormel/View.h>

namespace omx {

InteractorComposite::InteractorComposite(const QIcon& icon, const QString& text)
    : icon_(icon), text_(text) {}

InteractorComposite::~InteractorComposite() {
  for (InteractorComponent* component : components_)
    delete component;
}

QAction* InteractorComposite::action() const {
  if (!action_) {
    auto* self = const_cast<InteractorComposite*>(this);
    action_ = new QAction(icon_, text_, self);
    action_->setCheckable(true);
  }
  return action_;
}

View* InteractorComposite::view() const {
  return view_.data();
}

void InteractorComposite::setView(View* view) {
  view_ = view;
  for (InteractorComponent* component : components_)
    component->viewChanged(view);
}

void InteractorComposite::install(QObject* target) {
  // Moving to another target must not leave the components filtering the old one.
  if (target_ && target_ != target) {
    for (InteractorComponent* component : components_)
      target_->removeEventFilter(component);
  }
  target_ = target;
  if (!target)
    return;
  // Qt runs the filter installed last first, so the last component pushed sees an event before the
  // others.
  for (InteractorComponent* component : components_)
    target->installEventFilter(component);
}

void InteractorComposite::uninstall() {
  if (target_) {
    for (InteractorComponent* component : components_)
      target_->removeEventFilter(component);
  }
  target_ = nullptr;
  // Runs even when the target is already gone.
  for (InteractorComponent* component : components_)
    component->clear();
}

// Push before setView and install: a component added later misses both until their next call. Null
// is dropped because the loops call through each pointer unchecked.
void InteractorComposite::push_back(InteractorComponent* component) {
  if (component)
    components_.push_back(component);
}

GLInteractorComposite::GLInteractorComposite(const QIcon& icon, const QString& text)
    : InteractorComposite(icon, text) {}

GLInteractorComposite::~GLInteractorComposite() = default;

} // namespace omx
