// The window's time: the bar under the view that plays the graph's
// timeline, the Time menu with its keys, the time label over the view, the
// counts of what is shown, and metric speeds that follow a timed attribute.

#include "MainWindow.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QSignalBlocker>
#include <QToolBar>
#include <QVariant>

#include <ormel/DoubleProperty.h>
#include <ormel/GlGraphComposite.h>
#include <ormel/GlGraphInputData.h>
#include <ormel/GlMainWidget.h>
#include <ormel/GlScene.h>
#include <ormel/Graph.h>
#include <ormel/Interactor.h>
#include <ormel/Iterator.h>
#include <ormel/NodeLinkDiagramComponent.h>

#include "AnimatorControls.h"
#include "AnimatorPanel.h"
#include "TimeBar.h"
#include "TimeLabel.h"
#include "Timeline.h"

namespace omx::viewer {
namespace {

// The rate and the window are kept per kind of axis: a rate in days a
// second means nothing to a graph timed in plain numbers.
QString settingsKey(const char* name, const TimeAxis& axis) {
  static const char* const kinds[] = {"number", "date", "dateTime"};
  return QString("time/%1/%2").arg(kinds[axis.kind()], name);
}

} // namespace

void MainWindow::addTimeBar() {
  timeBar_ = new TimeBar(this);
  auto* holder = new QToolBar("Time", this);
  holder->setObjectName("timeToolBar");
  holder->setMovable(false);
  holder->setFloatable(false);
  // Shown with the bar, not by the user on its own.
  holder->toggleViewAction()->setVisible(false);
  holder->addWidget(timeBar_);
  addToolBar(Qt::BottomToolBarArea, holder);
  holder->hide();
  timeLabel_ = new TimeLabel(view_->getGlMainWidget());

  QMenu* menu = menuBar()->addMenu("T&ime");
  menu->setObjectName("timeMenu");
  menu->addAction(timeBar_->playAction());
  menu->addAction(timeBar_->stepBackAction());
  menu->addAction(timeBar_->stepForwardAction());
  // The bar's own actions: a key works wherever the window has the focus.
  addActions({timeBar_->playAction(), timeBar_->stepBackAction(), timeBar_->stepForwardAction()});
  menu->addSeparator();
  QAction* shown = menu->addAction("&Show time in view");
  shown->setObjectName("showTimeAction");
  shown->setCheckable(true);
  shown->setChecked(timeBar_->timeShown());
  connect(shown, &QAction::toggled, timeBar_, &TimeBar::setTimeShown);
  connect(timeBar_, &TimeBar::timeShownChanged, shown, &QAction::setChecked);
  connect(timeBar_, &TimeBar::timeShownChanged, this, [this] {
    timeLabel_->setText(timeLabelText());
  });
  connect(timeBar_, &TimeBar::timeChanged, this, &MainWindow::followTime);
  connect(timeBar_, &TimeBar::settingsChanged, this, [this] {
    if (!timeline_)
      return;
    QSettings settings;
    settings.setValue(settingsKey("rate", timeline_->axis()), timeBar_->rate());
    settings.setValue(settingsKey("window", timeline_->axis()), timeBar_->window());
  });
}

void MainWindow::showTimeline() {
  bindOpacity(timeline_ ? timeline_->opacity() : nullptr);
  {
    // The user's rate and window of the last run, not written back as the
    // bar takes them.
    const QSignalBlocker blocker(timeBar_);
    timeBar_->setTimeline(timeline_.get());
  }
  timeBar_->parentWidget()->setVisible(timeline_ != nullptr);
  if (timeline_) {
    const QSettings settings;
    const QVariant rate = settings.value(settingsKey("rate", timeline_->axis()));
    const QVariant window = settings.value(settingsKey("window", timeline_->axis()));
    {
      const QSignalBlocker blocker(timeBar_);
      if (rate.isValid())
        timeBar_->setRate(rate.toDouble());
      if (window.isValid())
        timeBar_->setWindow(window.toDouble());
    }
  }
  timeLabel_->setText(timeLabelText());
  if (timeline_)
    followTime();
}

bool MainWindow::timeLabelShown() const { return timeline_ && timeBar_->timeShown(); }

QString MainWindow::timeLabelText() const { return timeLabelShown() ? timeBar_->timeText() : QString(); }

void MainWindow::followTime() {
  timeLabel_->setText(timeLabelText());
  graphCounts_ = countsText();
  followTimedMetric();
  view_->draw();
}

QString MainWindow::countsText() const {
  if (!graph_)
    return QString();
  if (!timeline_)
    return QString("%1 nodes, %2 edges.").arg(graph_->numberOfNodes()).arg(graph_->numberOfEdges());
  return QString("%1 of %2 nodes, %3 of %4 edges shown.")
      .arg(timeline_->shownNodes())
      .arg(graph_->numberOfNodes())
      .arg(timeline_->shownEdges())
      .arg(graph_->numberOfEdges());
}

void MainWindow::followTimedMetric() {
  if (!timeline_ || !active_ || active_->name() != AnimatorControls::PluginName)
    return;
  const AnimatorControls controls(active_->configurationWidget());
  if (!controls.metricMode() || !controls.metricMode()->isChecked() || !controls.nodeMetrics())
    return;
  const QString name = controls.nodeMetrics()->currentText();
  if (!timeline_->timedAttributes().contains(name))
    return;
  auto* metric = dynamic_cast<DoubleProperty*>(graph_->getProperty(name.toStdString()));
  if (!metric)
    return;
  keepTimedMetric(metric);
  if (!timeline_->writeValues(name, metric))
    return;
  // As a click on "Metric auto speed" would: the panel rebuilds its speeds
  // from the metric's values.
  controls.metricMode()->click();
}

void MainWindow::keepTimedMetric(DoubleProperty* metric) {
  if (metric == timedMetric_)
    return;
  putTimedMetricBack();
  timedMetric_ = metric;
  std::unique_ptr<Iterator<node>> nodes(graph_->getNodeIterator());
  while (nodes->hasNext())
    timedMetricNodes_.push_back(metric->getNodeValue(nodes->next()));
  std::unique_ptr<Iterator<edge>> edges(graph_->getEdgeIterator());
  while (edges->hasNext())
    timedMetricEdges_.push_back(metric->getEdgeValue(edges->next()));
}

void MainWindow::putTimedMetricBack() {
  if (!timedMetric_)
    return;
  std::size_t i = 0;
  std::unique_ptr<Iterator<node>> nodes(graph_->getNodeIterator());
  while (nodes->hasNext() && i < timedMetricNodes_.size())
    timedMetric_->setNodeValue(nodes->next(), timedMetricNodes_[i++]);
  i = 0;
  std::unique_ptr<Iterator<edge>> edges(graph_->getEdgeIterator());
  while (edges->hasNext() && i < timedMetricEdges_.size())
    timedMetric_->setEdgeValue(edges->next(), timedMetricEdges_[i++]);
  timedMetric_ = nullptr;
  timedMetricNodes_.clear();
  timedMetricEdges_.clear();
}

void MainWindow::bindOpacity(DoubleProperty* opacity) {
  view_->getGlMainWidget()->getScene()->getGlGraphComposite()->getInputData()->setElementOpacity(opacity);
}

} // namespace omx::viewer
