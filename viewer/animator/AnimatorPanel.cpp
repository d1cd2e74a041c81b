/*
 * Drives the animator by clicking its buttons and selecting in its lists, so whatever is connected
 * to those controls runs as it would for a user. isValid() guards pressPlay() and chooseMetric(),
 * while togglePlay() makes its own check because it needs the pause button, which isValid() does
 * not ask for.
 */
#include "AnimatorPanel.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>

namespace omx::viewer {

AnimatorPanel::AnimatorPanel(QWidget* panel) : controls_(panel) {}

bool AnimatorPanel::isValid() const {
  return controls_.hasPanel() && controls_.playButton() && controls_.metricMode() &&
         controls_.nodeMetrics() && controls_.edgeMetrics() && controls_.rateLabel();
}

void AnimatorPanel::pressPlay() {
  if (isValid() && !controls_.playButton()->isChecked())
    controls_.playButton()->click();
}

bool AnimatorPanel::togglePlay() {
  QAbstractButton* play = controls_.playButton();
  QAbstractButton* pause = controls_.pauseButton();
  // hasPanel() comes first, so no button of a destroyed panel is read or clicked.
  if (!controls_.hasPanel() || !play || !pause)
    return false;
  (play->isChecked() ? pause : play)->click();
  return true;
}

bool AnimatorPanel::chooseMetric(const QString& name, QString* error) {
  if (!isValid()) {
    *error = "the animator's panel lacks its metric controls";
    return false;
  }
  QComboBox* nodeMetrics = controls_.nodeMetrics();
  const int nodeIndex = nodeMetrics->findText(name, Qt::MatchExactly);
  if (nodeIndex < 0) {
    // With the items degree and weight, asking for size gives a message ending in "(it has:
    // degree, weight)". One arg() call fills in both texts, so a %2 inside name is not taken for a
    // place marker.
    QStringList names;
    for (int i = 0; i < nodeMetrics->count(); ++i)
      names << nodeMetrics->itemText(i);
    *error = names.isEmpty()
                 ? QString("the graph has no numeric property, so no metric '%1'").arg(name)
                 : QString("the graph has no numeric property '%1' (it has: %2)")
                       .arg(name, names.join(", "));
    return false;
  }
  // The mode first: the lists are enabled in metric mode only.
  controls_.metricMode()->click();
  nodeMetrics->setCurrentIndex(nodeIndex);
  // A name missing from the edge list is no error: the edges keep their selection and the call
  // still succeeds.
  const int edgeIndex = controls_.edgeMetrics()->findText(name, Qt::MatchExactly);
  if (edgeIndex >= 0)
    controls_.edgeMetrics()->setCurrentIndex(edgeIndex);
  return true;
}

QString AnimatorPanel::rateText() const {
  return controls_.rateLabel() ? controls_.rateLabel()->text() : QString();
}

} // namespace omx::viewer
