/*
 * Drives the animator through the widgets of its own panel, found by object name, so a click here
 * has the same effect as one by the user.
 */
#include "AnimatorPanel.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>

namespace omx::viewer {

AnimatorPanel::AnimatorPanel(QWidget* panel) : panel_(panel) {
  if (!panel)
    return;
  play_ = panel->findChild<QAbstractButton*>("playButton");
  pause_ = panel->findChild<QAbstractButton*>("pauseButton");
  metricMode_ = panel->findChild<QAbstractButton*>("metricRadioButton");
  nodeMetrics_ = panel->findChild<QComboBox*>("nodesMetricComboBox");
  edgeMetrics_ = panel->findChild<QComboBox*>("edgesMetricComboBox");
  rate_ = panel->findChild<QLabel*>("fpsLabel");
}

// The pause button is left out, since only togglePlay() uses it and checks for it itself.
bool AnimatorPanel::isValid() const {
  return panel_ && play_ && metricMode_ && nodeMetrics_ && edgeMetrics_ && rate_;
}

// Does nothing when play is already checked, so repeated calls are harmless.
void AnimatorPanel::pressPlay() {
  if (isValid() && !play_->isChecked())
    play_->click();
}

bool AnimatorPanel::togglePlay() {
  if (!panel_ || !play_ || !pause_)
    return false;
  (play_->isChecked() ? pause_ : play_)->click();
  return true;
}

// On failure the reason goes to *error, which must not be null; on success it is left untouched.
// The name is looked up before anything is clicked, so an unknown metric leaves the panel as it
// was.
bool AnimatorPanel::chooseMetric(const QString& name, QString* error) {
  if (!isValid()) {
    *error = "the animator's panel lacks its metric controls";
    return false;
  }
  const int nodeIndex = nodeMetrics_->findText(name, Qt::MatchExactly);
  if (nodeIndex < 0) {
    QStringList names;
    for (int i = 0; i < nodeMetrics_->count(); ++i)
      names << nodeMetrics_->itemText(i);
    *error = names.isEmpty()
                 ? QString("the graph has no numeric property, so no metric '%1'").arg(name)
                 : QString("the graph has no numeric property '%1' (it has: %2)")
                       .arg(name, names.join(", "));
    return false;
  }
  // The mode first: the lists are enabled in metric mode only.
  metricMode_->click();
  nodeMetrics_->setCurrentIndex(nodeIndex);
  // A metric missing from the edge list is no error: the nodes use it and the edge choice stays.
  const int edgeIndex = edgeMetrics_->findText(name, Qt::MatchExactly);
  if (edgeIndex >= 0)
    edgeMetrics_->setCurrentIndex(edgeIndex);
  return true;
}

QString AnimatorPanel::rateText() const {
  return rate_ ? rate_->text() : QString();
}

} // namespace omx::viewer
