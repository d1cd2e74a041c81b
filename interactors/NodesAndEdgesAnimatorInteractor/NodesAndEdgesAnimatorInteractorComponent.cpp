#include "NodesAndEdgesAnimatorInteractor.h"

#include <algorithm>
#include <climits>
#include <string>

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QCheckBox>
#include <QSlider>
#include <QElapsedTimer>
#include <QTimeLine>

#include <ormel/GlGraphComposite.h>
#include <ormel/GlGraphInputData.h>
#include <ormel/GlMainWidget.h>
#include <ormel/GlScene.h>
#include <ormel/Graph.h>
#include <ormel/IntegerProperty.h>
#include <ormel/NodeLinkDiagramComponent.h>

#include "NodesAndEdgesAnimatorConfigWidget.h"

namespace {

// Negation without the overflow of -INT_MIN.
int negated(int v) { return static_cast<int>(0u - static_cast<unsigned>(v)); }

} // namespace

NodesAndEdgesAnimatorInteractorComponent::NodesAndEdgesAnimatorInteractorComponent(
    NodesAndEdgesAnimatorConfigWidget* configWidget)
    : configWidget(configWidget) {}

NodesAndEdgesAnimatorInteractorComponent::NodesAndEdgesAnimatorInteractorComponent(
    const NodesAndEdgesAnimatorInteractorComponent& other)
    : omx::GLInteractorComponent(), configWidget(other.configWidget) {}

NodesAndEdgesAnimatorInteractorComponent::~NodesAndEdgesAnimatorInteractorComponent() {
  delete timer;
}

omx::GlGraphInputData* NodesAndEdgesAnimatorInteractorComponent::inputData(
    omx::NodeLinkDiagramComponent* view) const {
  return view->getGlMainWidget()->getScene()->getGlGraphComposite()->getInputData();
}

void NodesAndEdgesAnimatorInteractorComponent::viewChanged(omx::View* view) {
  // Only a node-link diagram view can be animated; anything else counts as no view.
  auto* diagram = qobject_cast<omx::NodeLinkDiagramComponent*>(view);
  if (!diagram) {
    nldc = nullptr;
    return;
  }
  nldc = diagram;
  init();
  configWidget->initComboBoxs(nldc->graph());
  speedChanges(configWidget->speedSlider->value());
  playClicked(configWidget->playButton->isChecked());
  changeSpeedProperty();
  // A view may be handed again and again: keep one connection of each.
  const auto unique = static_cast<Qt::ConnectionType>(Qt::AutoConnection | Qt::UniqueConnection);
  connect(configWidget, SIGNAL(speedChanges(int)), this, SLOT(speedChanges(int)), unique);
  connect(configWidget, SIGNAL(changeSpeedProperty()), this, SLOT(changeSpeedProperty()), unique);
  connect(configWidget->playButton, SIGNAL(toggled(bool)), this, SLOT(playClicked(bool)), unique);
}

void NodesAndEdgesAnimatorInteractorComponent::uninstallProperty() {
  if (!newViewSpriteId)
    return;
  // Only while the rendering data still holds the own property: once the view
  // has rebound it (to another graph, say), the recorded one may be gone.
  if (installedView) {
    omx::GlGraphInputData* data = inputData(installedView);
    if (data->getElementAnimationFrame() == newViewSpriteId)
      data->setElementAnimationFrame(oldViewSpriteId);
  }
  delete newViewSpriteId;
  newViewSpriteId = nullptr;
}

void NodesAndEdgesAnimatorInteractorComponent::init() {
  if (!nldc)
    return;
  // An installation still in place is undone first, so the property the view
  // had before is never recorded over, lost or leaked.
  uninstallProperty();

  omx::GlGraphInputData* data = inputData(nldc);
  newViewSpriteId = new omx::IntegerProperty(nldc->graph(), "");
  oldViewSpriteId = data->getElementAnimationFrame();
  data->setElementAnimationFrame(newViewSpriteId);
  installedView = nldc;
  newViewSpriteId->setAllEdgeValue(0);
  newViewSpriteId->setAllNodeValue(0);

  // 1500 frames in a minute: 25 frames a second, the rate at which a speed of
  // one frame per step advances the textures. The loop restarts at its end
  // (timerFinished), so the length only bounds the frame numbers.
  delete timer;
  timer = new QTimeLine(60000, this);
  timer->setFrameRange(0, 1500);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  timer->setCurveShape(QTimeLine::LinearCurve);
#pragma GCC diagnostic pop
  // 50 updates a second, twice the frame rate, so that no frame is missed.
  timer->setUpdateInterval(20);
  connect(timer, SIGNAL(frameChanged(int)), this, SLOT(nextFrame(int)));
  connect(timer, SIGNAL(finished()), this, SLOT(timerFinished()));
  lastFrame = 0;
  timer->start();
  timer->setPaused(true);
}

void NodesAndEdgesAnimatorInteractorComponent::clear() { uninstallProperty(); }

bool NodesAndEdgesAnimatorInteractorComponent::compute(omx::GlMainWidget*) { return false; }

void NodesAndEdgesAnimatorInteractorComponent::nextFrame(int frame) {
  // After clear() or viewChanged(nullptr) the timeline may still run: there is
  // nothing to write to or to redraw then.
  if (!newViewSpriteId || !nldc)
    return;

  // In 64 bits, so that no frame number makes the difference overflow.
  const long long framesDif = static_cast<long long>(frame) - lastFrame;
  if (framesDif < framesPerStep)
    return;

  int add = 1;
  if (framesPerStep >= 1) {
    // Stays between the old lastFrame and frame, so it fits an int.
    lastFrame = static_cast<int>(lastFrame + framesPerStep * (framesDif / framesPerStep));
  } else {
    lastFrame = frame;
    // 2^30 at most: more doublings would overflow the int.
    const long long doublings = std::min(-static_cast<long long>(framesPerStep), 30LL);
    for (long long i = 0; i < doublings; ++i)
      add *= 2;
  }

  // The values written fall below 0 and keep falling: the renderer shows
  // frame |value| modulo the texture's frame count, so that a growing
  // magnitude is what plays the frames forward.
  if (metricSpeed) {
    const float step = static_cast<float>(add);
    metricSpeedForNodes.advance(step, *newViewSpriteId);
    metricSpeedForEdges.advance(step, *newViewSpriteId);
  } else {
    // Wraps around instead of overflowing after a very long run.
    currentTextureFrame = static_cast<int>(static_cast<unsigned>(currentTextureFrame) +
                                           static_cast<unsigned>(add));
    newViewSpriteId->setAllEdgeValue(negated(currentTextureFrame));
    newViewSpriteId->setAllNodeValue(negated(currentTextureFrame));
  }

  // A monotonic clock: the time of day can jump back across midnight or a
  // clock change. Whole milliseconds, as the read-out has always counted.
  QElapsedTimer redraw;
  redraw.start();
  nldc->draw();
  const int elapsed = static_cast<int>(redraw.elapsed());
  configWidget->fpsLabel->setText(QString::number(elapsed != 0 ? 1000 / elapsed : 0, 10));
}

void NodesAndEdgesAnimatorInteractorComponent::timerFinished() {
  if (!timer)
    return;
  // From finished() the timeline is stopped already; a direct call while it
  // runs or is paused restarts it from frame 0 as well.
  if (timer->state() != QTimeLine::NotRunning)
    timer->stop();
  timer->start();
  lastFrame = 0;
}

void NodesAndEdgesAnimatorInteractorComponent::speedChanges(int speed) {
  if (speed > 0)
    framesPerStep = speed == INT_MAX ? INT_MAX : speed + 1;
  else
    framesPerStep = speed;
}

void NodesAndEdgesAnimatorInteractorComponent::playClicked(bool checked) {
  // A timeline that is not running cannot be paused or resumed (Qt warns).
  if (!timer || timer->state() == QTimeLine::NotRunning)
    return;
  timer->setPaused(!checked);
}

void NodesAndEdgesAnimatorInteractorComponent::changeSpeedProperty() {
  if (!nldc)
    return;
  metricSpeed = configWidget->metricRadioButton->isChecked();
  if (!metricSpeed)
    return;
  omx::Graph* graph = inputData(nldc)->getGraph();
  if (!graph) {
    metricSpeedForNodes.clear();
    metricSpeedForEdges.clear();
    return;
  }
  rebuildMetricSpeeds(*graph, configWidget->nodesMetricComboBox->currentText().toStdString(),
                      configWidget->edgesMetricComboBox->currentText().toStdString(),
                      configWidget->useDiffCheckBox->isChecked(), metricSpeedForNodes,
                      metricSpeedForEdges);
}
