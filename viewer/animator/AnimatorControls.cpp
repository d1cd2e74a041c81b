/*
 * Looks each control up once, at construction, by object name and widget type, and keeps plain
 * pointers beside a guarded panel pointer. When the panel is destroyed only the guarded pointer
 * turns null, so hasPanel() has to be asked before a control is used later. The static lookups
 * need no panel: timeLineOf() builds on componentOf(), which searches an interactor.
 */
#include "AnimatorControls.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QComboBox>
#include <QLabel>
#include <QTimeLine>
#include <QWidget>

#include <ormel/Interactor.h>
#include <ormel/InteractorComponent.h>
#include <ormel/InteractorComposite.h>

namespace omx::viewer {
namespace {

template <typename Control>
Control* control(QWidget* panel, const char* name) {
  // findChild() searches the whole subtree, and gives null too when the name belongs to a widget
  // of another type.
  return panel ? panel->findChild<Control*>(name) : nullptr;
}

} // namespace

AnimatorControls::AnimatorControls(QWidget* panel)
    : panel_(panel), play_(control<QAbstractButton>(panel, "playButton")),
      pause_(control<QAbstractButton>(panel, "pauseButton")),
      manualMode_(control<QAbstractButton>(panel, "manuelRadioButton")),
      metricMode_(control<QAbstractButton>(panel, "metricRadioButton")),
      nodeMetrics_(control<QComboBox>(panel, "nodesMetricComboBox")),
      edgeMetrics_(control<QComboBox>(panel, "edgesMetricComboBox")),
      speed_(control<QAbstractSlider>(panel, "speedSlider")),
      difference_(control<QAbstractButton>(panel, "useDiffCheckBox")),
      rate_(control<QLabel>(panel, "fpsLabel")) {}

QString AnimatorControls::notLoadedMessage() {
  return QString("the animator plug-in (%1) is not loaded").arg(PluginName);
}

QObject* AnimatorControls::componentOf(const Interactor* animator) {
  const auto* composite = dynamic_cast<const InteractorComposite*>(animator);
  if (!composite)
    return nullptr;
  // The first component with the slot wins. indexOfSlot() also finds slots inherited from a base
  // class.
  for (InteractorComponent* component : *composite)
    if (component->metaObject()->indexOfSlot(FrameSlot) >= 0)
      return component;
  return nullptr;
}

QTimeLine* AnimatorControls::timeLineOf(const Interactor* animator) {
  QObject* component = componentOf(animator);
  // The empty name leaves the type alone to decide; timelines deeper down in nested objects are
  // not considered.
  return component ? component->findChild<QTimeLine*>(QString(), Qt::FindDirectChildrenOnly)
                   : nullptr;
}

} // namespace omx::viewer
