/*
 * Gives both component base classes hooks that do nothing, so a subclass overrides just the ones
 * it needs.
 */
#include <ormel/GLInteractorComponent.h>
#include <ormel/InteractorComponent.h>

namespace omx {

InteractorComponent::InteractorComponent() = default;

InteractorComponent::~InteractorComponent() = default;

void InteractorComponent::init() {}

void InteractorComponent::clear() {}

// The view can be null, so an override must check it before use.
void InteractorComponent::viewChanged(View* /*view*/) {}

GLInteractorComponent::GLInteractorComponent() = default;

GLInteractorComponent::~GLInteractorComponent() = default;

bool GLInteractorComponent::draw(GlMainWidget* /*widget*/) {
  return false;
}

bool GLInteractorComponent::compute(GlMainWidget* /*widget*/) {
  return false;
}

} // namespace omx
