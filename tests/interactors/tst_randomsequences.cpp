// The animator plug-in driven by seeded random action sequences, the way a
// host and a user drive it: the host through the interactor and the
// component's operations in any order, the user through the panel's controls,
// and the graph changing underneath (elements and metrics added and deleted,
// values set to NaN, infinities, huge and negative numbers). After every
// action the component's state is checked against invariants and against a
// small model of the frame stepping.
//
// The event loop is never run while a sequence plays: the timeline may be in
// its running state, but its timer never fires, and every frame comes from a
// direct call of nextFrame(). A sequence therefore replays exactly from its
// seed and number:
//   ORMEL_RANDOM_SEED=<seed>       the seed (default: a fixed one)
//   ORMEL_RANDOM_SEQUENCES=<n>     how many sequences to run
//   ORMEL_RANDOM_SEQUENCE=<i>      run sequence i only (a replay)
//   ORMEL_RANDOM_TRACE=1           print every action as it is applied

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QKeySequence>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTemporaryDir>
#include <QTimeLine>
#include <QtTest>

#include <ormel/DoubleProperty.h>
#include <ormel/GlGraphComposite.h>
#include <ormel/GlGraphInputData.h>
#include <ormel/GlMainWidget.h>
#include <ormel/GlScene.h>
#include <ormel/Graph.h>
#include <ormel/IntegerProperty.h>
#include <ormel/Interactor.h>
#include <ormel/InteractorComposite.h>
#include <ormel/NodeLinkDiagramComponent.h>
#include <ormel/PluginLister.h>
#include <ormel/StringProperty.h>

#include "NodesAndEdgesAnimatorConfigWidget.h"
#include "NodesAndEdgesAnimatorInteractor.h"
#include "IteratorItems.h"
#include "TestSupport.h"

#ifdef ORMEL_SANITIZE
#include <sanitizer/common_interface_defs.h>
#endif

using omx::edge;
using omx::node;

namespace {

constexpr quint64 defaultSeed = 20100208;
// About twenty seconds in either build: under the sanitizers, with full
// stacks recorded for every allocation, an action costs some thirty times as
// much.
#ifdef ORMEL_SANITIZE
constexpr quint64 defaultSequences = 500;
#else
constexpr quint64 defaultSequences = 10000;
#endif

quint64 environmentNumber(const char* name, quint64 fallback) {
  bool ok = false;
  const quint64 value = qEnvironmentVariable(name).toULongLong(&ok);
  return ok ? value : fallback;
}

// What the sequences reached, printed at the end: a run that never steps in
// metric mode, or never meets a metric that is not a number, proves little.
struct Reached {
  quint64 manualSteps = 0;
  quint64 metricSteps = 0;
  quint64 notANumberPositions = 0;
  quint64 clampedValues = 0;
  quint64 ignoredFrames = 0;
};
Reached reached;

// The sequence being played and its actions so far, ready to be written out
// when the program dies in the middle of it: a crash or a sanitizer report
// still says what to replay.
std::string crashReport;

void writeCrashReport() {
  if (!crashReport.empty()) {
    const ssize_t written = write(STDERR_FILENO, crashReport.data(), crashReport.size());
    (void)written;
  }
}

struct sigaction previousActions[NSIG];
const int fatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

void onFatalSignal(int signal) {
  writeCrashReport();
  crashReport.clear();
  // Then whatever handled the signal before, QtTest's own handler included.
  sigaction(signal, &previousActions[signal], nullptr);
  raise(signal);
}

void reportCrashes() {
  struct sigaction action = {};
  action.sa_handler = onFatalSignal;
  sigemptyset(&action.sa_mask);
  for (int signal : fatalSignals)
    sigaction(signal, &action, &previousActions[signal]);
#ifdef ORMEL_SANITIZE
  __sanitizer_set_death_callback(writeCrashReport);
#endif
}

// The real view; its redraws are counted, so that a test sees whether a frame
// signal made a step.
class CountingView : public omx::NodeLinkDiagramComponent {
public:
  int draws = 0;
  void draw() override {
    ++draws;
    omx::NodeLinkDiagramComponent::draw();
  }
};

omx::GlGraphInputData* dataOf(omx::NodeLinkDiagramComponent* view) {
  return view->getGlMainWidget()->getScene()->getGlGraphComposite()->getInputData();
}

// Whether value is a defined frame value of a running position: 0 where the
// position is not finite; the int bound of the position's sign beyond the int
// range; otherwise the position less its fraction: of the same sign (or 0),
// no larger in magnitude, and less than one below it.
bool isFrameValueOf(int value, float position) {
  if (!std::isfinite(position))
    return value == 0;
  const double p = position;
  const double v = value;
  if (p >= 2147483648.0)
    return value == INT_MAX;
  if (p <= -2147483648.0)
    return value == INT_MIN;
  return (value == 0 || (v < 0.0) == (p < 0.0)) && std::fabs(v) <= std::fabs(p) &&
         std::fabs(p) < std::fabs(v) + 1.0;
}

// Whether value is the counter's negation, modulo 2^32 as an int wraps.
bool isNegationOf(int value, int counter) {
  return static_cast<unsigned>(value) + static_cast<unsigned>(counter) == 0u;
}

bool sameFloat(float a, float b) { return (std::isnan(a) && std::isnan(b)) || a == b; }

template <typename Element>
bool sameSpeeds(const MetricSpeeds<Element>& a, const MetricSpeeds<Element>& b) {
  if (a.size() != b.size())
    return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i].first.id != b[i].first.id || !sameFloat(a[i].second.first, b[i].second.first) ||
        !sameFloat(a[i].second.second, b[i].second.second))
      return false;
  return true;
}

// The size of one step for a speed setting, by hand: 1 from 0 frames per
// step up; below 0 it doubles for each unit, up to 2^30 from -30 down.
int stepSize(int framesPerStep) {
  static const int doubled[31] = {1,        2,        4,         8,         16,        32,
                                  64,       128,      256,       512,       1024,      2048,
                                  4096,     8192,     16384,     32768,     65536,     131072,
                                  262144,   524288,   1048576,   2097152,   4194304,   8388608,
                                  16777216, 33554432, 67108864,  134217728, 268435456, 536870912,
                                  1073741824};
  if (framesPerStep >= 0)
    return 1;
  if (framesPerStep <= -30)
    return doubled[30];
  return doubled[-framesPerStep];
}

// Metric names the sequences use. The empty name and a non-ASCII one are
// property names too; "i" is an integer property on the first graph and a
// double one on the other, so a list can name a property of the wrong type.
const char* const metricNames[] = {"a", "b", "c", "", "m\xc3\xa9trique", "i"};

template <typename Element>
std::vector<Element> elementsOf(const omx::Graph* graph);

template <>
std::vector<node> elementsOf<node>(const omx::Graph* graph) {
  std::vector<node> result;
  std::unique_ptr<omx::Iterator<node>> it(graph->getNodeIterator());
  while (it->hasNext())
    result.push_back(it->next());
  return result;
}

template <>
std::vector<edge> elementsOf<edge>(const omx::Graph* graph) {
  std::vector<edge> result;
  std::unique_ptr<omx::Iterator<edge>> it(graph->getEdgeIterator());
  while (it->hasNext())
    result.push_back(it->next());
  return result;
}

using omx::test::clickPoint;

void sendMouse(QWidget* widget, QEvent::Type type, const QPoint& pos, Qt::MouseButtons buttons) {
  QMouseEvent event(type, pos, widget->mapToGlobal(pos), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                    buttons, Qt::NoModifier);
  QCoreApplication::sendEvent(widget, &event);
}

// One sequence's world: two graphs (the first with a subgraph), two views,
// the interactor made as the host makes it, and the panel that the host owns.
struct World {
  std::unique_ptr<omx::Graph> first;
  omx::Graph* sub = nullptr;
  std::unique_ptr<omx::Graph> second;
  std::unique_ptr<CountingView> views[2];
  // What each view's rendering data held for its current graph before any
  // installation: the only property besides the component's own that may
  // ever be in the animation-frame role.
  omx::IntegerProperty* originals[2] = {nullptr, nullptr};
  std::unique_ptr<omx::Interactor> interactor;
  std::unique_ptr<NodesAndEdgesAnimatorConfigWidget> panel;
  NodesAndEdgesAnimatorInteractorComponent* component = nullptr;
  // The panel's signals reach the component once a view was handed to it.
  bool connected = false;
  QString initialRateText;

  int totalDraws() const {
    int n = 0;
    for (const auto& v : views)
      if (v)
        n += v->draws;
    return n;
  }
};

// Everything a frame signal may change, taken before it arrives.
struct StepState {
  omx::IntegerProperty* own = nullptr;
  omx::NodeLinkDiagramComponent* view = nullptr;
  int slider = 0;
  bool play = false;
  int lastFrame = 0;
  int framesPerStep = 0;
  bool metric = false;
  int counter = 0;
  MetricSpeeds<node> nodes;
  MetricSpeeds<edge> edges;
  int draws = 0;
  QString rateText;

  static StepState of(const World& w) {
    StepState s;
    const NodesAndEdgesAnimatorInteractorComponent* c = w.component;
    s.own = c->animationFrameProperty();
    s.view = c->view();
    s.slider = w.panel->speedSlider->value();
    s.play = w.panel->playButton->isChecked();
    s.lastFrame = c->getLastFrame();
    s.framesPerStep = c->getFramesPerStep();
    s.metric = c->isMetricSpeed();
    s.counter = c->getCurrentTextureFrame();
    s.nodes = c->nodeSpeeds();
    s.edges = c->edgeSpeeds();
    s.draws = w.totalDraws();
    s.rateText = w.panel->fpsLabel->text();
    return s;
  }
};

class Sequence {
public:
  Sequence(quint64 seed, quint64 index, QWidget* host, const QString& texture)
      : rng(seed ^ (0x9e3779b97f4a7c15ULL * (index + 1))), host(host), texture(texture) {}

  // Plays the sequence; false with the reason in *failure when an invariant
  // does not hold.
  bool run(QStringList* log, QString* failure);

private:
  std::mt19937_64 rng;
  QWidget* host;
  QString texture;
  World w;
  QStringList* log = nullptr;
  bool trace = qEnvironmentVariableIntValue("ORMEL_RANDOM_TRACE") != 0;

  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }
  int between(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
  bool chance(double p) { return std::bernoulli_distribution(p)(rng); }

  void note(const QString& action) {
    *log << QStringLiteral("%1: %2").arg(log->size()).arg(action);
    crashReport += log->last().toStdString() + '\n';
    if (trace)
      std::fprintf(stderr, "%s\n", qPrintable(log->last()));
  }

  void buildWorld();
  void tearDown(QString* failure);
  std::unique_ptr<CountingView> makeView(omx::Graph* graph, int slot);
  omx::Graph* anyGraph() {
    switch (pick(3)) {
    case 0:
      return w.first.get();
    case 1:
      return w.sub;
    default:
      return w.second.get();
    }
  }
  int anyLiveView() {
    if (!w.views[1])
      return 0;
    return pick(2);
  }
  QString viewName(omx::View* v) const {
    if (!v)
      return QStringLiteral("null");
    for (int i = 0; i < 2; ++i)
      if (w.views[i].get() == v)
        return QStringLiteral("view%1").arg(i + 1);
    return QStringLiteral("another view");
  }
  QString graphName(const omx::Graph* g) const {
    if (g == w.first.get())
      return QStringLiteral("graph1");
    if (g == w.sub)
      return QStringLiteral("graph1's subgraph");
    if (g == w.second.get())
      return QStringLiteral("graph2");
    return QStringLiteral("no graph");
  }
  double anyValue();

  // One random action; *kind says which invariants of its own to check.
  enum class Kind { Other, Step, ViewHanded, Init, Cleared, Restarted, PlayToggled, Dragged, KeyOnSlider };
  Kind act();
  bool check(Kind kind, const StepState& before, QString* failure) const;
  bool checkStep(const StepState& before, int frame, QString* failure) const;
  bool checkInstalledFresh(bool timelineFollowsPlay, QString* failure) const;
  int lastFrameArgument = 0;
  // Set by the actions that add or delete a property themselves.
  bool propertiesEdited = false;
  // Every graph's property names, first, its subgraph, second.
  std::vector<std::vector<std::string>> propertyNames() const;
  bool checkPropertyNames(const std::vector<std::vector<std::string>>& before, QString* failure) const;

  // User actions on the panel.
  void click(QAbstractButton* button) {
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, clickPoint(button));
  }
  void dragSlider(int target);
};

void Sequence::buildWorld() {
  // First graph: a few nodes and edges, a self-loop now and then, metrics
  // "a" (nodes) and "b" (edges), an integer "i", and textures on everything.
  w.first.reset(omx::newGraph());
  const int nodeCount = between(0, 6);
  std::vector<node> nodes;
  for (int i = 0; i < nodeCount; ++i)
    nodes.push_back(w.first->addNode());
  if (!nodes.empty()) {
    const int edgeCount = between(0, 8);
    for (int i = 0; i < edgeCount; ++i)
      w.first->addEdge(nodes[pick(int(nodes.size()))], nodes[pick(int(nodes.size()))]);
  }
  auto* a = w.first->getLocalProperty<omx::DoubleProperty>("a");
  auto* b = w.first->getLocalProperty<omx::DoubleProperty>("b");
  for (node n : nodes)
    a->setNodeValue(n, between(-5, 20));
  for (edge e : elementsOf<edge>(w.first.get()))
    b->setEdgeValue(e, between(0, 9));
  w.first->getLocalProperty<omx::IntegerProperty>("i")->setAllNodeValue(3);
  auto* textures =
      w.first->getLocalProperty<omx::StringProperty>(omx::GlGraphInputData::TEXTURE_PROPERTY);
  textures->setAllNodeValue(texture.toStdString());
  textures->setAllEdgeValue(texture.toStdString());

  // Its subgraph holds some of the nodes with the edges between them, and
  // sees the first graph's metrics as inherited ones.
  w.sub = w.first->addSubGraph("part");
  for (node n : nodes)
    if (chance(0.6))
      w.sub->addNode(n);
  for (edge e : elementsOf<edge>(w.first.get()))
    if (w.sub->isElement(w.first->source(e)) && w.sub->isElement(w.first->target(e)))
      w.sub->addEdge(e);

  // Second graph: another set of names, "i" a double here.
  w.second.reset(omx::newGraph());
  const node x = w.second->addNode();
  const node y = w.second->addNode();
  w.second->addEdge(x, y);
  w.second->getLocalProperty<omx::DoubleProperty>("a")->setNodeValue(x, 1.5);
  w.second->getLocalProperty<omx::DoubleProperty>("c")->setAllNodeValue(-2.0);
  w.second->getLocalProperty<omx::DoubleProperty>("i")->setNodeValue(y, 7.0);

  w.views[0] = makeView(w.first.get(), 0);
  w.views[1] = makeView(w.sub, 1);

  // As the host does: made by name from the registry, constructed once, its
  // panel shown beside the view and owned by the host from then on.
  std::unique_ptr<omx::Plugin> plugin(omx::PluginLister::getPluginObject("NodesAndEdgesAnimatorInteractor"));
  w.interactor.reset(dynamic_cast<omx::Interactor*>(plugin.release()));
  w.interactor->construct();
  w.panel.reset(qobject_cast<NodesAndEdgesAnimatorConfigWidget*>(w.interactor->configurationWidget()));
  w.panel->setParent(host);
  w.panel->move(0, 0);
  w.panel->show();
  w.panel->resize(w.panel->sizeHint());
  for (auto* component : *dynamic_cast<omx::InteractorComposite*>(w.interactor.get()))
    if (auto* animator = qobject_cast<NodesAndEdgesAnimatorInteractorComponent*>(component))
      w.component = animator;
  w.initialRateText = w.panel->fpsLabel->text();
}

std::unique_ptr<CountingView> Sequence::makeView(omx::Graph* graph, int slot) {
  auto view = std::make_unique<CountingView>();
  // Small, so that the real redraws stay cheap.
  view->getGlMainWidget()->resize(24, 16);
  view->setGraph(graph);
  w.originals[slot] = dataOf(view.get())->getElementAnimationFrame();
  return view;
}

double Sequence::anyValue() {
  static const double special[] = {std::numeric_limits<double>::quiet_NaN(),
                                   std::numeric_limits<double>::infinity(),
                                   -std::numeric_limits<double>::infinity(),
                                   DBL_MAX,
                                   -DBL_MAX,
                                   1e300,
                                   -1e300,
                                   std::numeric_limits<double>::denorm_min(),
                                   -0.0,
                                   1e-300};
  if (chance(0.5))
    return special[pick(int(sizeof(special) / sizeof(special[0])))];
  return std::uniform_real_distribution<double>(-1000.0, 1000.0)(rng);
}

void Sequence::dragSlider(int target) {
  QSlider* slider = w.panel->speedSlider;
  const omx::test::SliderGeometry geometry = omx::test::sliderGeometry(slider);
  const QRect handle = geometry.handle;
  const auto pixelOf = [&](int value) { return geometry.pixelOf(value); };
  const QPoint start = handle.center();
  const int distance = pixelOf(target) - pixelOf(slider->value());
  QTest::mousePress(slider, Qt::LeftButton, Qt::NoModifier, start);
  // Pixel by pixel, as a hand moves it: every position on the way is sent.
  const int direction = distance < 0 ? -1 : 1;
  for (int dx = direction; dx * direction <= distance * direction; dx += direction)
    sendMouse(slider, QEvent::MouseMove, start + QPoint(dx, 0), Qt::LeftButton);
  QTest::mouseRelease(slider, Qt::LeftButton, Qt::NoModifier, start + QPoint(distance, 0));
}

Sequence::Kind Sequence::act() {
  NodesAndEdgesAnimatorInteractorComponent* c = w.component;
  NodesAndEdgesAnimatorConfigWidget* p = w.panel.get();
  const int roll = pick(100);

  // Frame signals, the most frequent event of a running animation.
  if (roll < 30) {
    // In 64 bits: lastFrame itself may stand at an extreme of the int range.
    const long long last = c->getLastFrame();
    long long frame = 0;
    QString how;
    switch (pick(7)) {
    case 0:
    case 1:
      frame = last + 1;
      how = QStringLiteral("next");
      break;
    case 2:
      frame = last + between(2, 12);
      how = QStringLiteral("skipping");
      break;
    case 3:
      frame = last;
      how = QStringLiteral("repeated");
      break;
    case 4:
      frame = last - between(1, 6);
      how = QStringLiteral("backwards");
      break;
    case 5:
      frame = between(0, 1500);
      how = QStringLiteral("anywhere");
      break;
    default: {
      const int extremes[] = {INT_MIN, INT_MAX, -1, 1501};
      frame = extremes[pick(4)];
      how = QStringLiteral("out of range");
      break;
    }
    }
    frame = std::clamp<long long>(frame, INT_MIN, INT_MAX);
    note(QStringLiteral("component nextFrame(%1), %2").arg(frame).arg(how));
    lastFrameArgument = static_cast<int>(frame);
    c->nextFrame(lastFrameArgument);
    return Kind::Step;
  }

  switch (roll) {
  // The host, through the interactor.
  case 30:
  case 31: {
    const int which = pick(3);
    omx::View* v = which == 2 || !w.views[which] ? nullptr : w.views[which].get();
    note(QStringLiteral("interactor setView(%1)").arg(viewName(v)));
    w.interactor->setView(v);
    if (v)
      w.connected = true;
    return v ? Kind::ViewHanded : Kind::Other;
  }
  case 32: {
    const int which = anyLiveView();
    note(QStringLiteral("interactor install(widget of view%1)").arg(which + 1));
    w.interactor->install(w.views[which]->widget());
    return Kind::Other;
  }
  case 33:
  case 34:
    note(QStringLiteral("interactor uninstall()"));
    w.interactor->uninstall();
    return Kind::Cleared;
  case 35: {
    // The viewer opens another graph in the first view, following the host's
    // contract: uninstall, setGraph, setView, install.
    omx::Graph* next = w.views[0]->graph() == w.first.get() ? w.second.get() : w.first.get();
    note(QStringLiteral("host shows %1 in view1 (uninstall, setGraph, setView, install)").arg(graphName(next)));
    w.interactor->uninstall();
    w.views[0]->setGraph(next);
    w.originals[0] = dataOf(w.views[0].get())->getElementAnimationFrame();
    w.interactor->setView(w.views[0].get());
    w.interactor->install(w.views[0]->widget());
    w.connected = true;
    return Kind::ViewHanded;
  }
  case 36: {
    if (w.views[1]) {
      // The view goes away: the host hands null first, if it is the one in use.
      note(QStringLiteral("host closes view2"));
      if (w.interactor->view() == w.views[1].get() || c->view() == w.views[1].get())
        w.interactor->setView(nullptr);
      w.views[1].reset();
      w.originals[1] = nullptr;
    } else {
      note(QStringLiteral("host opens view2 on graph1's subgraph"));
      w.views[1] = makeView(w.sub, 1);
    }
    return Kind::Other;
  }

  // The host calling the component directly, in any order.
  case 37:
  case 38:
  case 39: {
    const int which = pick(3);
    omx::View* v = which == 2 || !w.views[which] ? nullptr : w.views[which].get();
    note(QStringLiteral("component viewChanged(%1)").arg(viewName(v)));
    c->viewChanged(v);
    if (v)
      w.connected = true;
    return v ? Kind::ViewHanded : Kind::Other;
  }
  case 40:
  case 41:
    note(QStringLiteral("component init()"));
    c->init();
    return Kind::Init;
  case 42:
  case 43:
  case 44:
    note(QStringLiteral("component clear()"));
    c->clear();
    return Kind::Cleared;
  case 45:
  case 46:
    note(QStringLiteral("component timerFinished()"));
    c->timerFinished();
    return Kind::Restarted;
  case 47: {
    // Beyond what the slider gives, down to the extremes of an int.
    const int speeds[] = {-100, -31, -30, -4, 6, 100, INT_MIN, INT_MAX};
    const int speed = speeds[pick(8)];
    note(QStringLiteral("component speedChanges(%1)").arg(speed));
    c->speedChanges(speed);
    return Kind::Other;
  }

  // The user, on the panel.
  case 48:
  case 49:
  case 50:
  case 51: {
    const int target = between(p->speedSlider->minimum(), p->speedSlider->maximum());
    note(QStringLiteral("user drags the slider from %1 to %2").arg(p->speedSlider->value()).arg(target));
    dragSlider(target);
    return Kind::Dragged;
  }
  case 52:
  case 53: {
    const Qt::Key keys[] = {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down,
                            Qt::Key_Home, Qt::Key_End, Qt::Key_PageUp, Qt::Key_PageDown};
    const Qt::Key key = keys[pick(8)];
    note(QStringLiteral("user presses key %1 on the slider").arg(QKeySequence(key).toString()));
    QTest::keyClick(p->speedSlider, key);
    return Kind::KeyOnSlider;
  }
  case 54:
  case 55:
  case 56:
    note(QStringLiteral("user clicks \"Manual speed\""));
    click(p->manuelRadioButton);
    return Kind::Other;
  case 57:
  case 58:
  case 59:
  case 60:
    note(QStringLiteral("user clicks \"Metric auto speed\""));
    click(p->metricRadioButton);
    return Kind::Other;
  case 61:
  case 62:
    note(QStringLiteral("user clicks the difference box (%1)")
             .arg(p->useDiffCheckBox->isEnabled() ? "enabled" : "disabled"));
    click(p->useDiffCheckBox);
    return Kind::Other;
  case 63:
  case 64:
  case 65:
    note(QStringLiteral("user clicks play"));
    click(p->playButton);
    return Kind::PlayToggled;
  case 66:
  case 67:
    note(QStringLiteral("user clicks pause"));
    click(p->pauseButton);
    return Kind::PlayToggled;
  case 68:
  case 69:
  case 70:
  case 71: {
    QComboBox* list = chance(0.5) ? p->nodesMetricComboBox : p->edgesMetricComboBox;
    const Qt::Key keys[] = {Qt::Key_Down, Qt::Key_Up, Qt::Key_Home, Qt::Key_End};
    const Qt::Key key = keys[pick(4)];
    note(QStringLiteral("user presses key %1 on the %2 list (%3, %4 items)")
             .arg(QKeySequence(key).toString(), list == p->nodesMetricComboBox ? "nodes" : "edges",
                  list->isEnabled() ? "enabled" : "disabled")
             .arg(list->count()));
    QTest::keyClick(list, key);
    return Kind::Other;
  }
  case 72:
  case 73: {
    omx::Graph* g = anyGraph();
    note(QStringLiteral("panel initComboBoxs(%1)").arg(graphName(g)));
    p->initComboBoxs(g);
    return Kind::Other;
  }

  // The graph changing while the animation runs.
  case 74:
  case 75: {
    omx::Graph* g = anyGraph();
    const node n = g->addNode();
    note(QStringLiteral("add node %1 to %2").arg(n.id).arg(graphName(g)));
    return Kind::Other;
  }
  case 76:
  case 77: {
    omx::Graph* g = anyGraph();
    const std::vector<node> nodes = elementsOf<node>(g);
    if (nodes.empty()) {
      note(QStringLiteral("add no edge to %1: it has no node").arg(graphName(g)));
      return Kind::Other;
    }
    const edge e = g->addEdge(nodes[pick(int(nodes.size()))], nodes[pick(int(nodes.size()))]);
    note(QStringLiteral("add edge %1 to %2").arg(e.id).arg(graphName(g)));
    return Kind::Other;
  }
  case 78:
  case 79: {
    omx::Graph* g = anyGraph();
    const std::vector<node> nodes = elementsOf<node>(g);
    if (nodes.empty()) {
      note(QStringLiteral("delete no node of %1: it has none").arg(graphName(g)));
      return Kind::Other;
    }
    const node n = nodes[pick(int(nodes.size()))];
    note(QStringLiteral("delete node %1 from %2").arg(n.id).arg(graphName(g)));
    g->delNode(n);
    return Kind::Other;
  }
  case 80:
  case 81: {
    omx::Graph* g = anyGraph();
    const std::vector<edge> edges = elementsOf<edge>(g);
    if (edges.empty()) {
      note(QStringLiteral("delete no edge of %1: it has none").arg(graphName(g)));
      return Kind::Other;
    }
    const edge e = edges[pick(int(edges.size()))];
    note(QStringLiteral("delete edge %1 from %2").arg(e.id).arg(graphName(g)));
    g->delEdge(e);
    return Kind::Other;
  }
  case 82:
  case 83: {
    omx::Graph* g = anyGraph();
    const std::string name = metricNames[pick(5)];
    propertiesEdited = true;
    if (g->existLocalProperty(name) && dynamic_cast<omx::DoubleProperty*>(g->getProperty(name))) {
      note(QStringLiteral("delete double property \"%1\" of %2").arg(QString::fromStdString(name), graphName(g)));
      g->delLocalProperty(name);
      return Kind::Other;
    }
    auto* metric = g->getLocalProperty<omx::DoubleProperty>(name);
    if (!metric) {
      note(QStringLiteral("add no double property \"%1\" to %2: the name has another type")
               .arg(QString::fromStdString(name), graphName(g)));
      return Kind::Other;
    }
    note(QStringLiteral("add double property \"%1\" to %2").arg(QString::fromStdString(name), graphName(g)));
    for (node n : elementsOf<node>(g))
      if (chance(0.7))
        metric->setNodeValue(n, between(-10, 10));
    for (edge e : elementsOf<edge>(g))
      if (chance(0.7))
        metric->setEdgeValue(e, between(-10, 10));
    return Kind::Other;
  }
  default: {
    // A value of some double property the drawn graphs see.
    omx::Graph* g = anyGraph();
    const std::string name = metricNames[pick(6)];
    auto* metric = dynamic_cast<omx::DoubleProperty*>(g->getProperty(name));
    if (!metric) {
      note(QStringLiteral("set no value: %1 sees no double property \"%2\"")
               .arg(graphName(g), QString::fromStdString(name)));
      return Kind::Other;
    }
    const double value = anyValue();
    const std::vector<node> nodes = elementsOf<node>(g);
    const std::vector<edge> edges = elementsOf<edge>(g);
    const int target = pick(3);
    if (target == 0 && !nodes.empty()) {
      const node n = nodes[pick(int(nodes.size()))];
      note(QStringLiteral("set \"%1\" of node %2 to %3").arg(QString::fromStdString(name)).arg(n.id).arg(value));
      metric->setNodeValue(n, value);
    } else if (target == 1 && !edges.empty()) {
      const edge e = edges[pick(int(edges.size()))];
      note(QStringLiteral("set \"%1\" of edge %2 to %3").arg(QString::fromStdString(name)).arg(e.id).arg(value));
      metric->setEdgeValue(e, value);
    } else {
      note(QStringLiteral("set \"%1\" of every node to %2").arg(QString::fromStdString(name)).arg(value));
      metric->setAllNodeValue(value);
    }
    return Kind::Other;
  }
  }
}

// A component just installed on its view: its own property in the view's
// rendering data with every element at 0, a new timeline at frame 0.
bool Sequence::checkInstalledFresh(bool timelineFollowsPlay, QString* failure) const {
  const NodesAndEdgesAnimatorInteractorComponent* c = w.component;
  omx::IntegerProperty* own = c->animationFrameProperty();
  if (!c->view() || !own) {
    *failure = QStringLiteral("a view was handed, but nothing is installed");
    return false;
  }
  if (dataOf(c->view())->getElementAnimationFrame() != own) {
    *failure = QStringLiteral("the view's rendering data does not hold the own property");
    return false;
  }
  const omx::Graph* drawn = c->view()->graph();
  for (node n : elementsOf<node>(drawn))
    if (own->getNodeValue(n) != 0) {
      *failure = QStringLiteral("node %1 reads %2 after installation").arg(n.id).arg(own->getNodeValue(n));
      return false;
    }
  for (edge e : elementsOf<edge>(drawn))
    if (own->getEdgeValue(e) != 0) {
      *failure = QStringLiteral("edge %1 reads %2 after installation").arg(e.id).arg(own->getEdgeValue(e));
      return false;
    }
  if (c->getLastFrame() != 0 || !c->timeLine()) {
    *failure = QStringLiteral("no new timeline at frame 0");
    return false;
  }
  const bool play = w.panel->playButton->isChecked();
  const QTimeLine::State expected = timelineFollowsPlay && play ? QTimeLine::Running : QTimeLine::Paused;
  if (c->timeLine()->state() != expected) {
    *failure = QStringLiteral("the timeline is in state %1 with play %2")
                   .arg(c->timeLine()->state())
                   .arg(play ? "checked" : "unchecked");
    return false;
  }
  return true;
}

bool Sequence::checkStep(const StepState& before, int frame, QString* failure) const {
  const NodesAndEdgesAnimatorInteractorComponent* c = w.component;
  const long long framesDif = static_cast<long long>(frame) - before.lastFrame;
  const bool expectStep = before.own && before.view && framesDif >= before.framesPerStep;
  const bool stepped = w.totalDraws() != before.draws;
  if (stepped != expectStep) {
    *failure = QStringLiteral("frame %1 with lastFrame %2, framesPerStep %3, %4, %5: %6")
                   .arg(frame)
                   .arg(before.lastFrame)
                   .arg(before.framesPerStep)
                   .arg(before.own ? "installed" : "not installed")
                   .arg(before.view ? "with a view" : "without a view")
                   .arg(stepped ? "stepped" : "did not step");
    return false;
  }
  if (!stepped) {
    ++reached.ignoredFrames;
    if (c->getLastFrame() != before.lastFrame || c->getCurrentTextureFrame() != before.counter ||
        !sameSpeeds(c->nodeSpeeds(), before.nodes) || !sameSpeeds(c->edgeSpeeds(), before.edges) ||
        w.panel->fpsLabel->text() != before.rateText) {
      *failure = QStringLiteral("a frame signal that made no step changed the state");
      return false;
    }
    return true;
  }
  if (w.totalDraws() != before.draws + 1) {
    *failure = QStringLiteral("a step redrew %1 times").arg(w.totalDraws() - before.draws);
    return false;
  }

  const int expectedLast =
      before.framesPerStep >= 1
          ? static_cast<int>(before.lastFrame + before.framesPerStep * (framesDif / before.framesPerStep))
          : frame;
  if (c->getLastFrame() != expectedLast) {
    *failure = QStringLiteral("lastFrame is %1 after a step to frame %2, expected %3")
                   .arg(c->getLastFrame())
                   .arg(frame)
                   .arg(expectedLast);
    return false;
  }

  bool ok = false;
  const int rate = w.panel->fpsLabel->text().toInt(&ok);
  if (!ok || rate < 0 || QString::number(rate, 10) != w.panel->fpsLabel->text()) {
    *failure = QStringLiteral("the rate read-out shows \"%1\"").arg(w.panel->fpsLabel->text());
    return false;
  }

  const int add = stepSize(before.framesPerStep);
  omx::IntegerProperty* shown = dataOf(before.view)->getElementAnimationFrame();
  if (shown != c->animationFrameProperty()) {
    *failure = QStringLiteral("a step on a view whose rendering data does not hold the own property");
    return false;
  }
  const omx::Graph* drawn = before.view->graph();
  ++(before.metric ? reached.metricSteps : reached.manualSteps);
  if (!before.metric) {
    // Manual speed: one common value, the counter's negation, everywhere.
    const int counter = static_cast<int>(static_cast<unsigned>(before.counter) + static_cast<unsigned>(add));
    if (c->getCurrentTextureFrame() != counter) {
      *failure = QStringLiteral("the counter went from %1 to %2 in a step of %3")
                     .arg(before.counter)
                     .arg(c->getCurrentTextureFrame())
                     .arg(add);
      return false;
    }
    for (node n : elementsOf<node>(drawn))
      if (!isNegationOf(shown->getNodeValue(n), counter)) {
        *failure = QStringLiteral("manual mode: node %1 reads %2 with the counter at %3").arg(n.id).arg(shown->getNodeValue(n)).arg(counter);
        return false;
      }
    for (edge e : elementsOf<edge>(drawn))
      if (!isNegationOf(shown->getEdgeValue(e), counter)) {
        *failure = QStringLiteral("manual mode: edge %1 reads %2 with the counter at %3").arg(e.id).arg(shown->getEdgeValue(e)).arg(counter);
        return false;
      }
    return true;
  }

  // Metric speed: every entry's position moved by its factor times the step,
  // and the element reads the position's defined integer value.
  if (c->getCurrentTextureFrame() != before.counter) {
    *failure = QStringLiteral("a metric step changed the manual counter");
    return false;
  }
  const auto checkEntries = [&](const auto& old, const auto& now, const char* kind, auto valueOf,
                                auto inGraph) -> bool {
    if (old.size() != now.size()) {
      *failure = QStringLiteral("a step changed the number of %1 entries").arg(kind);
      return false;
    }
    for (std::size_t i = 0; i < now.size(); ++i) {
      const float factor = old[i].second.first;
      const float position = old[i].second.second - factor * static_cast<float>(add);
      if (now[i].first != old[i].first || !sameFloat(now[i].second.first, factor) ||
          !sameFloat(now[i].second.second, position)) {
        *failure = QStringLiteral("%1 %2: position %3 with factor %4 became %5 in a step of %6, expected %7")
                       .arg(kind)
                       .arg(now[i].first.id)
                       .arg(double(old[i].second.second))
                       .arg(double(factor))
                       .arg(double(now[i].second.second))
                       .arg(add)
                       .arg(double(position));
        return false;
      }
      reached.notANumberPositions += std::isnan(position) ? 1 : 0;
      reached.clampedValues += std::fabs(position) >= 2147483648.0f ? 1 : 0;
      if (inGraph(now[i].first) && !isFrameValueOf(valueOf(now[i].first), position)) {
        *failure = QStringLiteral("%1 %2 reads %3 at position %4")
                       .arg(kind)
                       .arg(now[i].first.id)
                       .arg(valueOf(now[i].first))
                       .arg(double(position));
        return false;
      }
    }
    return true;
  };
  return checkEntries(
             before.nodes, c->nodeSpeeds(), "node", [&](node n) { return shown->getNodeValue(n); },
             [&](node n) { return drawn->isElement(n); }) &&
         checkEntries(
             before.edges, c->edgeSpeeds(), "edge", [&](edge e) { return shown->getEdgeValue(e); },
             [&](edge e) { return drawn->isElement(e); });
}

template <typename Element>
bool speedsAreSound(const MetricSpeeds<Element>& speeds, const char* kind, QString* failure) {
  for (std::size_t i = 0; i < speeds.size(); ++i) {
    if (i > 0 && !(speeds[i - 1].first < speeds[i].first)) {
      *failure = QStringLiteral("%1 entries are not in ascending id order").arg(kind);
      return false;
    }
    const float factor = speeds[i].second.first;
    const float position = speeds[i].second.second;
    // Scaled into [0.1, 1.0], or no number at all when the metric's bounds or
    // values are not finite; positions only ever fall.
    if (!std::isnan(factor) && !(factor >= 0.1f && factor <= 1.0f)) {
      *failure = QStringLiteral("%1 %2 has speed factor %3").arg(kind).arg(speeds[i].first.id).arg(double(factor));
      return false;
    }
    if (std::isnan(factor) ? !(std::isnan(position) || position == 0.0f)
                           : !(std::isfinite(position) && position <= 0.0f)) {
      *failure = QStringLiteral("%1 %2 has position %3 with factor %4")
                     .arg(kind)
                     .arg(speeds[i].first.id)
                     .arg(double(position))
                     .arg(double(factor));
      return false;
    }
  }
  return true;
}

template <typename Element>
bool speedsCoverGraph(const MetricSpeeds<Element>& speeds, const omx::Graph* drawn, const char* kind,
                      QString* failure) {
  const std::vector<Element> elements = elementsOf<Element>(drawn);
  bool same = elements.size() == speeds.size();
  for (std::size_t i = 0; same && i < elements.size(); ++i)
    same = speeds[i].first == elements[i] && speeds[i].second.second == 0.0f;
  if (!same)
    *failure = QStringLiteral("after a rebuild the %1 entries are not the drawn graph's %1s at position 0").arg(kind);
  return same;
}

bool Sequence::check(Kind kind, const StepState& before, QString* failure) const {
  const NodesAndEdgesAnimatorInteractorComponent* c = w.component;
  omx::IntegerProperty* own = c->animationFrameProperty();

  // The animation-frame role holds the view's original property or the
  // component's live own one, and the own one is in at most one view.
  int holding = 0;
  for (int i = 0; i < 2; ++i) {
    if (!w.views[i])
      continue;
    omx::IntegerProperty* shown = dataOf(w.views[i].get())->getElementAnimationFrame();
    if (own && shown == own) {
      ++holding;
    } else if (shown != w.originals[i]) {
      *failure = QStringLiteral("view%1's rendering data holds neither its own original property "
                                "nor the component's").arg(i + 1);
      return false;
    }
  }
  if (holding > 1) {
    *failure = QStringLiteral("the own property is installed in two views");
    return false;
  }
  if (!speedsAreSound(c->nodeSpeeds(), "node", failure) || !speedsAreSound(c->edgeSpeeds(), "edge", failure))
    return false;
  const QString rate = w.panel->fpsLabel->text();
  if (rate != w.initialRateText && QString::number(rate.toInt(), 10) != rate) {
    *failure = QStringLiteral("the rate read-out shows \"%1\"").arg(rate);
    return false;
  }

  switch (kind) {
  case Kind::Step:
    return checkStep(before, lastFrameArgument, failure);
  case Kind::Cleared:
    // Nothing of the component's is left in any view.
    if (own || holding != 0) {
      *failure = QStringLiteral("after clear() the own property is still there");
      return false;
    }
    return true;
  case Kind::ViewHanded: {
    if (!checkInstalledFresh(true, failure))
      return false;
    const int slider = w.panel->speedSlider->value();
    if (c->getFramesPerStep() != (slider > 0 ? slider + 1 : slider)) {
      *failure = QStringLiteral("framesPerStep %1 with the slider at %2").arg(c->getFramesPerStep()).arg(slider);
      return false;
    }
    if (c->isMetricSpeed() != w.panel->metricRadioButton->isChecked()) {
      *failure = QStringLiteral("the speed mode is not the panel's");
      return false;
    }
    if (c->isMetricSpeed()) {
      const omx::Graph* drawn = dataOf(c->view())->getGraph();
      return speedsCoverGraph(c->nodeSpeeds(), drawn, "node", failure) &&
             speedsCoverGraph(c->edgeSpeeds(), drawn, "edge", failure);
    }
    return true;
  }
  case Kind::Init:
    if (!before.view) {
      // Without a view there is nothing to install on: nothing changes.
      if (own != before.own) {
        *failure = QStringLiteral("init() without a view installed something");
        return false;
      }
      return true;
    }
    return checkInstalledFresh(false, failure);
  case Kind::Restarted:
    if (c->timeLine() && (c->getLastFrame() != 0 || c->timeLine()->state() != QTimeLine::Running)) {
      *failure = QStringLiteral("timerFinished() did not restart the timeline from frame 0");
      return false;
    }
    return true;
  case Kind::PlayToggled:
    // Only a click that toggles play reaches the component.
    if (w.connected && w.panel->playButton->isChecked() != before.play && c->timeLine() && c->timeLine()->state() != QTimeLine::NotRunning &&
        (c->timeLine()->state() == QTimeLine::Paused) == w.panel->playButton->isChecked()) {
      *failure = QStringLiteral("the timeline is %1 with play %2")
                     .arg(c->timeLine()->state() == QTimeLine::Paused ? "paused" : "running")
                     .arg(w.panel->playButton->isChecked() ? "checked" : "unchecked");
      return false;
    }
    return true;
  case Kind::Dragged:
  case Kind::KeyOnSlider: {
    // A drag sends every position on the way, the last one being where the
    // handle stops; a key moves the slider without a word to the component.
    const int slider = w.panel->speedSlider->value();
    const bool moved = kind == Kind::Dragged && w.connected && slider != before.slider;
    const int expected = moved ? (slider > 0 ? slider + 1 : slider) : before.framesPerStep;
    if (c->getFramesPerStep() != expected) {
      *failure = QStringLiteral("framesPerStep %1 with the slider at %2, expected %3")
                     .arg(c->getFramesPerStep())
                     .arg(slider)
                     .arg(expected);
      return false;
    }
    return true;
  }
  case Kind::Other:
    return true;
  }
  return true;
}

std::vector<std::vector<std::string>> Sequence::propertyNames() const {
  std::vector<std::vector<std::string>> names;
  for (const omx::Graph* g : {static_cast<const omx::Graph*>(w.first.get()),
                              static_cast<const omx::Graph*>(w.sub),
                              static_cast<const omx::Graph*>(w.second.get())})
    names.push_back(omx::test::items(g->getPropertyNames()));
  return names;
}

// Nothing but the sequence's own property actions changes the graphs'
// property names: no name goes, and the only names that come are the
// rendering properties that a view adds to a graph it is first given.
bool Sequence::checkPropertyNames(const std::vector<std::vector<std::string>>& before,
                                  QString* failure) const {
  static const char* const rendering[] = {
      omx::GlGraphInputData::LAYOUT_PROPERTY,  omx::GlGraphInputData::SIZE_PROPERTY,
      omx::GlGraphInputData::COLOR_PROPERTY,   omx::GlGraphInputData::TEXTURE_PROPERTY,
      omx::GlGraphInputData::ANIMATION_FRAME_PROPERTY, omx::GlGraphInputData::LABEL_PROPERTY,
      omx::GlGraphInputData::ARROW_PROPERTY};
  const std::vector<std::vector<std::string>> after = propertyNames();
  const QString graphs[] = {QStringLiteral("graph1"), QStringLiteral("graph1's subgraph"),
                            QStringLiteral("graph2")};
  for (std::size_t g = 0; g < after.size(); ++g) {
    for (const std::string& name : before[g])
      if (std::find(after[g].begin(), after[g].end(), name) == after[g].end()) {
        *failure = QStringLiteral("property \"%1\" of %2 is gone")
                       .arg(QString::fromStdString(name), graphs[g]);
        return false;
      }
    for (const std::string& name : after[g])
      if (std::find(before[g].begin(), before[g].end(), name) == before[g].end() &&
          std::find(std::begin(rendering), std::end(rendering), name) == std::end(rendering)) {
        *failure = QStringLiteral("property \"%1\" was added to %2")
                       .arg(QString::fromStdString(name), graphs[g]);
        return false;
      }
  }
  return true;
}

void Sequence::tearDown(QString* failure) {
  // The host closes: the interactor comes off its view, every view has its
  // own property back, and the interactor goes before the panel it lent out.
  if (w.interactor) {
    note(QStringLiteral("host closes: uninstall(), setView(null)"));
    w.interactor->uninstall();
    w.interactor->setView(nullptr);
    for (int i = 0; i < 2 && failure->isEmpty(); ++i)
      if (w.views[i] && dataOf(w.views[i].get())->getElementAnimationFrame() != w.originals[i])
        *failure = QStringLiteral("after closing, view%1 does not hold its original property").arg(i + 1);
  }
  w.interactor.reset();
  w.panel.reset();
  for (auto& view : w.views)
    view.reset();
  w.first.reset();
  w.second.reset();
}

bool Sequence::run(QStringList* sequenceLog, QString* failure) {
  log = sequenceLog;
  buildWorld();
  // Mostly, the host has activated the interactor on the first view before
  // anything else happens, as the viewer does at start.
  if (chance(0.75)) {
    note(QStringLiteral("host activates the interactor: setView(view1), install(widget of view1)"));
    w.interactor->setView(w.views[0].get());
    w.interactor->install(w.views[0]->widget());
    w.connected = true;
    if (chance(0.5)) {
      note(QStringLiteral("user clicks \"Metric auto speed\""));
      click(w.panel->metricRadioButton);
    }
  }
  const int length = between(5, 40);
  for (int i = 0; i < length; ++i) {
    const StepState before = StepState::of(w);
    const std::vector<std::vector<std::string>> namesBefore = propertyNames();
    propertiesEdited = false;
    const Kind kind = act();
    if (QTest::currentTestFailed()) {
      *failure = QStringLiteral("the action made an unexpected Qt message");
      break;
    }
    if (!check(kind, before, failure))
      break;
    if (!propertiesEdited && !checkPropertyNames(namesBefore, failure))
      break;
  }
  QString teardownFailure;
  tearDown(failure->isEmpty() ? failure : &teardownFailure);
  return failure->isEmpty();
}

} // namespace

class TestRandomSequences : public QObject {
  Q_OBJECT

private slots:
  void initTestCase();
  void cleanupTestCase();
  void randomSequences();

private:
  QTemporaryDir dir;
  QString texture;
  std::unique_ptr<QWidget> host;
};

void TestRandomSequences::initTestCase() {
  omx::test::failOnUnexpectedMessages();
  QVERIFY(dir.isValid());
  // A sprite sheet of four frames, so that the redraws cut frames from it.
  QImage sheet(32, 8, QImage::Format_ARGB32);
  for (int frame = 0; frame < 4; ++frame)
    for (int x = 0; x < 8; ++x)
      for (int y = 0; y < 8; ++y)
        sheet.setPixel(frame * 8 + x, y, qRgb(60 * frame, 255 - 60 * frame, 128));
  texture = dir.filePath("sheet.png");
  QVERIFY(sheet.save(texture));
  QVERIFY(omx::PluginLister::pluginExists("NodesAndEdgesAnimatorInteractor"));

  // Where the host shows the panels: a window, shown once, before any
  // sequence, since showing a window runs the event loop.
  host = std::make_unique<QWidget>();
  host->resize(600, 400);
  host->show();
  QVERIFY(QTest::qWaitForWindowExposed(host.get()));
  reportCrashes();
}

void TestRandomSequences::cleanupTestCase() {
  crashReport.clear();
  host.reset();
}

void TestRandomSequences::randomSequences() {
  const quint64 seed = environmentNumber("ORMEL_RANDOM_SEED", defaultSeed);
  const bool replay = qEnvironmentVariableIsSet("ORMEL_RANDOM_SEQUENCE");
  const quint64 first = replay ? environmentNumber("ORMEL_RANDOM_SEQUENCE", 0) : 0;
  const quint64 count = replay ? 1 : environmentNumber("ORMEL_RANDOM_SEQUENCES", defaultSequences);

  quint64 actions = 0;
  for (quint64 index = first; index < first + count; ++index) {
    QStringList log;
    crashReport = QStringLiteral("The program died in random sequence %1 of seed %2; replay with "
                                 "ORMEL_RANDOM_SEED=%2 ORMEL_RANDOM_SEQUENCE=%1. The actions so far:\n")
                      .arg(index)
                      .arg(seed)
                      .toStdString();
    QString failure;
    Sequence sequence(seed, index, host.get(), texture);
    const bool ok = sequence.run(&log, &failure);
    crashReport.clear();
    if (!ok) {
      const QString report = QStringLiteral("sequence %1 of seed %2: %3\nreplay with ORMEL_RANDOM_SEED=%2 "
                                            "ORMEL_RANDOM_SEQUENCE=%1; the actions:\n%4")
                                 .arg(index)
                                 .arg(seed)
                                 .arg(failure, log.join('\n'));
      QFAIL(qPrintable(report));
    }
    actions += quint64(log.size());
  }
  qInfo("%llu sequences of seed %llu, %llu actions: %llu frame signals stepped in manual mode, %llu in "
        "metric mode (%llu positions not a number, %llu beyond the int range), %llu made no step",
        static_cast<unsigned long long>(count), static_cast<unsigned long long>(seed),
        static_cast<unsigned long long>(actions), static_cast<unsigned long long>(reached.manualSteps),
        static_cast<unsigned long long>(reached.metricSteps),
        static_cast<unsigned long long>(reached.notANumberPositions),
        static_cast<unsigned long long>(reached.clampedValues),
        static_cast<unsigned long long>(reached.ignoredFrames));
}

QTEST_MAIN(TestRandomSequences)
#include "tst_randomsequences.moc"
