#include "NodesAndEdgesAnimatorInteractor.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cfloat>
#include <cstddef>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QCheckBox>
#include <QSlider>
#include <QTime>
#include <QTimeLine>

#include <ormel/DoubleProperty.h>
#include <ormel/GlGraphComposite.h>
#include <ormel/GlGraphInputData.h>
#include <ormel/GlMainWidget.h>
#include <ormel/GlScene.h>
#include <ormel/Graph.h>
#include <ormel/IntegerProperty.h>
#include <ormel/NodeLinkDiagramComponent.h>

#include "NodesAndEdgesAnimatorConfigWidget.h"

namespace {

// The frame value of a running position: truncated toward zero, with the
// cases an int cannot hold made defined (non-finite gives 0, the rest clamps).
int frameValue(float position) {
  if (!std::isfinite(position))
    return 0;
  if (position >= 2147483648.0f)
    return INT_MAX;
  if (position < -2147483648.0f)
    return INT_MIN;
  return static_cast<int>(position);
}

// One step of count entries: each running position falls by its factor
// times step, and values gets its frameValue. Four at a time with SSE2, in
// the same single-precision operations (a product, then a difference) and
// with the same results, the out-of-range cases included.
void stepPositions(const float* factors, float* positions, int* values, std::size_t count,
                   float step) {
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128 steps = _mm_set1_ps(step);
  const __m128 magnitudeMask = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
  const __m128 largestFinite = _mm_set1_ps(FLT_MAX);
  const __m128 intLimit = _mm_set1_ps(2147483648.0f);
  for (; i + 4 <= count; i += 4) {
    const __m128 position =
        _mm_sub_ps(_mm_loadu_ps(positions + i), _mm_mul_ps(_mm_loadu_ps(factors + i), steps));
    _mm_storeu_ps(positions + i, position);
    // NaN and infinities become 0; the conversion gives INT_MIN for every
    // value out of the int range, which the flip turns into INT_MAX for
    // those at 2^31 or above.
    const __m128 finite =
        _mm_and_ps(position, _mm_cmple_ps(_mm_and_ps(position, magnitudeMask), largestFinite));
    const __m128i truncated = _mm_cvttps_epi32(finite);
    const __m128i high = _mm_castps_si128(_mm_cmpge_ps(finite, intLimit));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(values + i), _mm_xor_si128(truncated, high));
  }
#endif
  for (; i < count; ++i) {
    positions[i] -= factors[i] * step;
    values[i] = frameValue(positions[i]);
  }
}

// A double rounded to the nearest float; beyond the float range it becomes
// the infinity of its sign rather than an undefined conversion.
float toFloat(double v) {
  if (v > static_cast<double>(FLT_MAX))
    return INFINITY;
  if (v < -static_cast<double>(FLT_MAX))
    return -INFINITY;
  return static_cast<float>(v);
}

// Where the metric lies between lo and hi, scaled to [0.1, 1.0]. Evaluated in
// double in exactly this order, and only then rounded to float.
float speedFactor(double v, double lo, double hi) {
  return toFloat(((v - lo) / (hi - lo)) * 0.9 + 0.1);
}

// Negation without the overflow of -INT_MIN.
int negated(int v) { return static_cast<int>(0u - static_cast<unsigned>(v)); }

void setValue(omx::IntegerProperty& property, omx::node n, int v) { property.setNodeValue(n, v); }
void setValue(omx::IntegerProperty& property, omx::edge e, int v) { property.setEdgeValue(e, v); }

template <typename Fill>
void setConsecutiveValues(omx::IntegerProperty& property, omx::node first, std::size_t count,
                          Fill&& fill) {
  property.setConsecutiveNodeValues(first, count, fill);
}
template <typename Fill>
void setConsecutiveValues(omx::IntegerProperty& property, omx::edge first, std::size_t count,
                          Fill&& fill) {
  property.setConsecutiveEdgeValues(first, count, fill);
}

// One step of every entry, in ascending id order. Consecutive ids (the usual
// case) go to the property in one bulk call, so that the step is a plain
// walk over three arrays; others are set one by one.
template <typename Element>
void advance(MetricSpeeds<Element>& speeds, float step, omx::IntegerProperty& property) {
  const std::size_t count = speeds.size();
  if (count == 0)
    return;
  const float* factors = speeds.factors();
  float* positions = speeds.positions();
  if (speeds.consecutive()) {
    setConsecutiveValues(property, speeds.first(), count, [&](int* values, std::size_t run) {
      stepPositions(factors, positions, values, run, step);
    });
    return;
  }
  for (std::size_t i = 0; i < count; ++i) {
    positions[i] -= factors[i] * step;
    setValue(property, speeds.element(i), frameValue(positions[i]));
  }
}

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

  delete timer;
  timer = new QTimeLine(60000, this);
  timer->setFrameRange(0, 1500);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  timer->setCurveShape(QTimeLine::LinearCurve);
#pragma GCC diagnostic pop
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

  if (metricSpeed) {
    const float step = static_cast<float>(add);
    advance(metricSpeedForNodes, step, *newViewSpriteId);
    advance(metricSpeedForEdges, step, *newViewSpriteId);
  } else {
    // Wraps around instead of overflowing after a very long run.
    currentTextureFrame = static_cast<int>(static_cast<unsigned>(currentTextureFrame) +
                                           static_cast<unsigned>(add));
    newViewSpriteId->setAllEdgeValue(negated(currentTextureFrame));
    newViewSpriteId->setAllNodeValue(negated(currentTextureFrame));
  }

  const QTime start = QTime::currentTime();
  nldc->draw();
  const int elapsed = start.msecsTo(QTime::currentTime());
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
  metricSpeedForNodes.clear();
  metricSpeedForEdges.clear();

  omx::Graph* graph = inputData(nldc)->getGraph();
  if (!graph)
    return;
  const std::string nodesName = configWidget->nodesMetricComboBox->currentText().toUtf8().toStdString();
  const std::string edgesName = configWidget->edgesMetricComboBox->currentText().toUtf8().toStdString();
  omx::DoubleProperty* viewNodesMetric = graph->getProperty<omx::DoubleProperty>(nodesName);
  omx::DoubleProperty* viewEdgesMetric = graph->getProperty<omx::DoubleProperty>(edgesName);
  const bool useDiff = configWidget->useDiffCheckBox->isChecked();

  // A name held by a property of another type yields no metric: the elements
  // that depend on it then run at full speed, as with a metric of equal values.
  double nodesMinMetric = 0.0;
  double nodesMaxMetric = 0.0;
  if (viewNodesMetric) {
    nodesMinMetric = viewNodesMetric->getNodeMin();
    nodesMaxMetric = viewNodesMetric->getNodeMax();
  }
  double edgesMinMetric = 0.0;
  double edgesMaxMetric = 0.0;
  if (useDiff) {
    edgesMaxMetric = nodesMaxMetric - nodesMinMetric;
  } else if (viewEdgesMetric) {
    edgesMinMetric = viewEdgesMetric->getEdgeMin();
    edgesMaxMetric = viewEdgesMetric->getEdgeMax();
  }

  metricSpeedForNodes.reserve(graph->numberOfNodes());
  omx::Iterator<omx::node>* nodes = graph->getNodeIterator();
  while (nodes->hasNext()) {
    const omx::node n = nodes->next();
    float factor = 1.0f;
    if (viewNodesMetric && nodesMinMetric != nodesMaxMetric)
      factor = speedFactor(viewNodesMetric->getNodeValue(n), nodesMinMetric, nodesMaxMetric);
    metricSpeedForNodes.append(n, factor);
  }
  delete nodes;

  const bool edgesHaveMetric = useDiff ? viewNodesMetric != nullptr : viewEdgesMetric != nullptr;
  metricSpeedForEdges.reserve(graph->numberOfEdges());
  omx::Iterator<omx::edge>* edges = graph->getEdgeIterator();
  while (edges->hasNext()) {
    const omx::edge e = edges->next();
    float factor = 1.0f;
    if (edgesHaveMetric && edgesMinMetric != edgesMaxMetric) {
      double metric;
      if (useDiff) {
        const std::pair<omx::node, omx::node>& ends = graph->getEnds(e);
        metric = std::fabs(viewNodesMetric->getNodeValue(ends.first) -
                           viewNodesMetric->getNodeValue(ends.second));
      } else {
        metric = viewEdgesMetric->getEdgeValue(e);
      }
      factor = speedFactor(metric, edgesMinMetric, edgesMaxMetric);
    }
    metricSpeedForEdges.append(e, factor);
  }
  delete edges;
}
