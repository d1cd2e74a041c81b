/*
 * Keeps which property plays each drawing role for one graph, in two forms: an array indexed by
 * role, and a collection of the properties in use. Binding a graph refills both, and later changes
 * of a role go through setProperty, which keeps the two in step. The typed getters cast the
 * array's entry on each call.
 */
#include <ormel/GlGraphInputData.h>

#include <algorithm>

#include <ormel/ColorProperty.h>
#include <ormel/DoubleProperty.h>
#include <ormel/Graph.h>
#include <ormel/IntegerProperty.h>
#include <ormel/LayoutProperty.h>
#include <ormel/SizeProperty.h>
#include <ormel/StringProperty.h>

namespace omx {

GlGraphInputData::GlGraphInputData(Graph* g) {
  setGraph(g);
}

// Drops every former choice, also those made through the setters, before the null check, so that a
// null graph leaves all roles null. Label and opacity are not bound here: they stay null until
// set.
void GlGraphInputData::setGraph(Graph* g) {
  graph_ = g;
  roles_.fill(nullptr);
  properties_.clear();
  if (!g)
    return;
  roles_[VIEW_COLOR] = g->getProperty<ColorProperty>(COLOR_PROPERTY);
  roles_[VIEW_LAYOUT] = g->getProperty<LayoutProperty>(LAYOUT_PROPERTY);
  roles_[VIEW_SIZE] = g->getProperty<SizeProperty>(SIZE_PROPERTY);
  roles_[VIEW_TEXTURE] = g->getProperty<StringProperty>(TEXTURE_PROPERTY);
  roles_[VIEW_ANIMATIONFRAME] = g->getProperty<IntegerProperty>(ANIMATION_FRAME_PROPERTY);
  for (PropertyInterface* p : roles_) {
    if (p)
      properties_.insert(p);
  }
}

PropertyInterface* GlGraphInputData::getProperty(PropertyName role) const {
  if (role < 0 || role >= NB_PROPS)
    return nullptr;
  return roles_[role];
}

void GlGraphInputData::setProperty(PropertyName role, PropertyInterface* p) {
  if (role < 0 || role >= NB_PROPS)
    return;
  PropertyInterface* former = roles_[role];
  roles_[role] = p;
  // The slot is overwritten before this search, which would otherwise always find former there and
  // never erase it. When one property serves both texture and label, replacing the label keeps it
  // in properties_, since the texture slot still holds it.
  if (former && former != p && std::find(roles_.begin(), roles_.end(), former) == roles_.end())
    properties_.erase(former);
  if (p)
    properties_.insert(p);
}

// Null when the role is empty, or when setProperty put a property of another type there.
ColorProperty* GlGraphInputData::getElementColor() const {
  return dynamic_cast<ColorProperty*>(roles_[VIEW_COLOR]);
}

void GlGraphInputData::setElementColor(ColorProperty* p) {
  setProperty(VIEW_COLOR, p);
}

LayoutProperty* GlGraphInputData::getElementLayout() const {
  return dynamic_cast<LayoutProperty*>(roles_[VIEW_LAYOUT]);
}

void GlGraphInputData::setElementLayout(LayoutProperty* p) {
  setProperty(VIEW_LAYOUT, p);
}

SizeProperty* GlGraphInputData::getElementSize() const {
  return dynamic_cast<SizeProperty*>(roles_[VIEW_SIZE]);
}

void GlGraphInputData::setElementSize(SizeProperty* p) {
  setProperty(VIEW_SIZE, p);
}

StringProperty* GlGraphInputData::getElementTexture() const {
  return dynamic_cast<StringProperty*>(roles_[VIEW_TEXTURE]);
}

void GlGraphInputData::setElementTexture(StringProperty* p) {
  setProperty(VIEW_TEXTURE, p);
}

StringProperty* GlGraphInputData::getElementLabel() const {
  return dynamic_cast<StringProperty*>(roles_[VIEW_LABEL]);
}

void GlGraphInputData::setElementLabel(StringProperty* p) {
  setProperty(VIEW_LABEL, p);
}

DoubleProperty* GlGraphInputData::getElementOpacity() const {
  return dynamic_cast<DoubleProperty*>(roles_[VIEW_OPACITY]);
}

void GlGraphInputData::setElementOpacity(DoubleProperty* p) {
  setProperty(VIEW_OPACITY, p);
}

IntegerProperty* GlGraphInputData::getElementAnimationFrame() const {
  return dynamic_cast<IntegerProperty*>(roles_[VIEW_ANIMATIONFRAME]);
}

void GlGraphInputData::setElementAnimationFrame(IntegerProperty* p) {
  setProperty(VIEW_ANIMATIONFRAME, p);
}

} // namespace omx
