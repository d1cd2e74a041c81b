#include "ExportAnimator.h"

#include <utility>

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QComboBox>
#include <QImage>
#include <QMetaObject>
#include <QTimeLine>
#include <QWidget>

#include <ormel/DoubleProperty.h>
#include <ormel/GlGraphComposite.h>
#include <ormel/GlGraphInputData.h>
#include <ormel/GlMainWidget.h>
#include <ormel/GlScene.h>
#include <ormel/Graph.h>
#include <ormel/Interactor.h>
#include <ormel/NodeLinkDiagramComponent.h>
#include <ormel/PluginLister.h>

#include "AnimatorControls.h"
#include "Timeline.h"

namespace omx::viewer {
namespace {

// The earliest time of the timeline that shows frame.
int timeOfFrame(const QTimeLine& timeLine, int frame) {
  const int range = timeLine.endFrame() - timeLine.startFrame();
  if (range <= 0)
    return 0;
  int time = static_cast<int>(static_cast<long long>(frame - timeLine.startFrame()) *
                              timeLine.duration() / range);
  // The timeline rounds through a curve in floating point: step over any
  // time that still shows the frame before.
  while (time < timeLine.duration() && timeLine.frameForTime(time) < frame)
    ++time;
  return time;
}

} // namespace

ExportAnimator::ExportAnimator() = default;

ExportAnimator::~ExportAnimator() {
  if (animator_) {
    animator_->uninstall();
    animator_->setView(nullptr);
    animator_.reset();
  }
  delete panel_.data();
  view_.reset();
}

bool ExportAnimator::setUp(NodeLinkDiagramComponent* source, QWidget* sourcePanel,
                           const QSize& size, QString* error) {
  if (!source || !source->graph()) {
    *error = "There is no graph to export";
    return false;
  }
  const std::string name = AnimatorControls::PluginName;
  std::unique_ptr<Plugin> plugin(PluginLister::getPluginObject(name));
  auto* animator = dynamic_cast<Interactor*>(plugin.get());
  if (!animator) {
    *error = AnimatorControls::notLoadedMessage();
    return false;
  }
  plugin.release();
  animator_.reset(animator);

  view_ = std::make_unique<NodeLinkDiagramComponent>();
  view_->setGraph(source->graph());
  GlMainWidget* widget = view_->getGlMainWidget();
  widget->resize(size);
  GlScene* scene = widget->getScene();
  scene->getCamera() = source->getGlMainWidget()->getScene()->getCamera();
  scene->setBackgroundColor(source->getGlMainWidget()->getScene()->backgroundColor());
  // Drawn as the source view draws: by its rules (sizes, labels) and with
  // the properties in its roles, which may be the host's own rather than
  // the graph's (colours by a property, labels made from ids, default
  // textures).
  const GlGraphInputData* from = source->getGlMainWidget()->getScene()->getGlGraphComposite()->getInputData();
  GlGraphInputData* to = scene->getGlGraphComposite()->getInputData();
  to->setViewSettings(from->viewSettings());
  for (int role = 0; role < GlGraphInputData::NB_PROPS; ++role) {
    const auto which = static_cast<GlGraphInputData::PropertyName>(role);
    to->setProperty(which, from->getProperty(which));
  }

  animator_->construct();
  panel_ = animator_->configurationWidget();
  animator_->setView(view_.get());
  component_ = AnimatorControls::componentOf(animator_.get());
  timeLine_ = AnimatorControls::timeLineOf(animator_.get());
  if (!component_ || !timeLine_) {
    *error = QString("the animator plug-in (%1) has no timeline to drive").arg(AnimatorControls::PluginName);
    return false;
  }
  copySpeedSettings(AnimatorControls(sourcePanel));

  // The animator starts its timeline paused; it stays paused, stepped from here.
  if (timeLine_->state() == QTimeLine::Running)
    timeLine_->setPaused(true);
  ticks_ = 0;
  view_->draw();
  return true;
}

void ExportAnimator::copySpeedSettings(const AnimatorControls& source) {
  // In the order a user would set them: the lists are filled once the view is set.
  const AnimatorControls own(panel_);
  if (QAbstractSlider* slider = source.speedSlider()) {
    if (QAbstractSlider* ownSlider = own.speedSlider())
      ownSlider->setValue(slider->value());
    QMetaObject::invokeMethod(component_, AnimatorControls::SpeedSlot, Q_ARG(int, slider->value()));
  }
  const bool metric = source.metricMode() && source.metricMode()->isChecked();
  if (QAbstractButton* mode = metric ? own.metricMode() : own.manualMode())
    mode->setChecked(true);
  const std::pair<QComboBox*, QComboBox*> lists[] = {{source.nodeMetrics(), own.nodeMetrics()},
                                                     {source.edgeMetrics(), own.edgeMetrics()}};
  for (const auto& [from, to] : lists) {
    if (from && to) {
      const int index = to->findText(from->currentText(), Qt::MatchExactly);
      if (index >= 0)
        to->setCurrentIndex(index);
    }
  }
  if (source.differenceCheck() && own.differenceCheck())
    own.differenceCheck()->setChecked(source.differenceCheck()->isChecked());
  QMetaObject::invokeMethod(component_, AnimatorControls::SpeedPropertySlot);
}

double ExportAnimator::ticksPerSecond() const {
  if (!timeLine_ || timeLine_->duration() <= 0)
    return 0.0;
  return 1000.0 * (timeLine_->endFrame() - timeLine_->startFrame()) / timeLine_->duration();
}

long long ExportAnimator::ticksAt(long long frame, int fps) const {
  if (!timeLine_ || timeLine_->duration() <= 0 || fps <= 0)
    return 0;
  const long long range = timeLine_->endFrame() - timeLine_->startFrame();
  return frame * range * 1000 / (static_cast<long long>(fps) * timeLine_->duration());
}

void ExportAnimator::advanceTo(long long ticks) {
  while (ticks_ < ticks && timeLine_)
    step();
}

void ExportAnimator::step() {
  // A running timeline shows its frames up to the end frame, then restarts
  // (the animator's finished slot) and goes on from the frame after the start.
  const int range = timeLine_->endFrame() - timeLine_->startFrame();
  if (range <= 0)
    return;
  const int frame = timeLine_->startFrame() + static_cast<int>(ticks_ % range) + 1;
  if (frame == timeLine_->startFrame() + 1 && ticks_ > 0) {
    if (timeLine_->currentFrame() != timeLine_->startFrame())
      QMetaObject::invokeMethod(component_, AnimatorControls::RestartSlot);
    if (!timeLine_)
      return;
    if (timeLine_->state() == QTimeLine::Running)
      timeLine_->setPaused(true);
  }
  ++ticks_;
  // The timeline's frameChanged signal reaches the animator's frame slot.
  timeLine_->setCurrentTime(timeOfFrame(*timeLine_, frame));
}

const QImage& ExportAnimator::picture() {
  return view_->getGlMainWidget()->frameBuffer();
}

void ExportAnimator::redraw() {
  if (view_)
    view_->draw();
}

QString ExportAnimator::timedMetric(const Timeline& timeline) const {
  const AnimatorControls own(panel_);
  if (!own.metricMode() || !own.metricMode()->isChecked() || !own.nodeMetrics())
    return QString();
  const QString name = own.nodeMetrics()->currentText();
  return timeline.timedAttributes().contains(name) ? name : QString();
}

void ExportAnimator::followTimedValues(const Timeline& timeline, const QString& name) {
  Graph* graph = view_ ? view_->graph() : nullptr;
  auto* metric = graph ? dynamic_cast<DoubleProperty*>(graph->getProperty(name.toStdString())) : nullptr;
  if (metric && component_ && timeline.writeValues(name, metric))
    QMetaObject::invokeMethod(component_, AnimatorControls::SpeedPropertySlot);
}

} // namespace omx::viewer
