#include "NodesAndEdgesAnimatorConfigWidget.h"

#include <QButtonGroup>
#include <QIcon>
#include <QString>

#include <memory>
#include <optional>
#include <string>

#include <ormel/Graph.h>
#include <ormel/PropertyInterface.h>

namespace {

// Empties a list by its first item, so that every change of the current item
// is signalled on the way down.
void removeAllItems(QComboBox* comboBox) {
  while (comboBox->count() > 0)
    comboBox->removeItem(0);
}

// The current name, none when the list has no current item (an empty name
// can be a real property name, so it cannot stand for "none").
std::optional<QString> currentName(const QComboBox* comboBox) {
  if (comboBox->currentIndex() < 0)
    return std::nullopt;
  return comboBox->currentText();
}

// Makes `name` current again when the list still holds it.
void selectAgain(QComboBox* comboBox, const std::optional<QString>& name) {
  if (!name)
    return;
  const int index = comboBox->findText(*name);
  if (index >= 0)
    comboBox->setCurrentIndex(index);
}

} // namespace

NodesAndEdgesAnimatorConfigWidget::NodesAndEdgesAnimatorConfigWidget(QWidget* parent)
    : QWidget(parent) {
  setupUi(this);

  // Nothing keeps a pointer to the play/pause group, but the switch is only
  // exclusive while the group lives: the panel owns it as a child.
  auto* playPauseGroup = new QButtonGroup();
  playPauseGroup->setParent(this);
  playPauseGroup->addButton(playButton, -1);
  playPauseGroup->addButton(pauseButton, -1);

  playButton->setIcon(QIcon(QStringLiteral(":/i_play.png")));
  pauseButton->setIcon(QIcon(QStringLiteral(":/i_pause.png")));

  // The animation starts paused.
  pauseButton->setCheckable(true);
  playButton->setCheckable(true);
  pauseButton->setChecked(true);

  buttonGroup = new QButtonGroup();
  buttonGroup->addButton(manuelRadioButton, -1);
  buttonGroup->addButton(metricRadioButton, -1);
  buttonGroup->setExclusive(true);

  // sliderMoved, not valueChanged: only a drag of the handle sends a new speed;
  // keyboard and wheel changes are picked up when the animator reads the slider.
  connect(speedSlider, SIGNAL(sliderMoved(int)), this, SLOT(speedChangesSlot(int)));
  connect(buttonGroup, SIGNAL(buttonClicked(QAbstractButton*)), this,
          SLOT(buttonGroupClicked(QAbstractButton*)));
  connect(nodesMetricComboBox, SIGNAL(currentIndexChanged(int)), this, SLOT(currentIndexChanged(int)));
  connect(edgesMetricComboBox, SIGNAL(currentIndexChanged(int)), this, SLOT(currentIndexChanged(int)));
  connect(useDiffCheckBox, SIGNAL(clicked()), this, SLOT(checkBoxClicked()));
}

NodesAndEdgesAnimatorConfigWidget::~NodesAndEdgesAnimatorConfigWidget() {
  delete buttonGroup;
}

void NodesAndEdgesAnimatorConfigWidget::initComboBoxs(omx::Graph* graph) {
  const std::optional<QString> previousNodesMetric = currentName(nodesMetricComboBox);
  const std::optional<QString> previousEdgesMetric = currentName(edgesMetricComboBox);

  removeAllItems(nodesMetricComboBox);
  removeAllItems(edgesMetricComboBox);

  if (graph == nullptr)
    return;

  const std::unique_ptr<omx::Iterator<std::string>> names(graph->getPropertyNames());
  while (names->hasNext()) {
    const std::string name = names->next();
    if (graph->getProperty(name)->getTypename() == "double") {
      const QString text = QString::fromStdString(name);
      nodesMetricComboBox->addItem(text);
      edgesMetricComboBox->addItem(text);
    }
  }

  // Re-activating the interactor on the same graph keeps the user's choice.
  selectAgain(nodesMetricComboBox, previousNodesMetric);
  selectAgain(edgesMetricComboBox, previousEdgesMetric);
}

void NodesAndEdgesAnimatorConfigWidget::speedChangesSlot(int speed) {
  emit speedChanges(speed);
}

void NodesAndEdgesAnimatorConfigWidget::buttonGroupClicked(QAbstractButton*) {
  emit changeSpeedProperty();
}

void NodesAndEdgesAnimatorConfigWidget::currentIndexChanged(int) {
  emit changeSpeedProperty();
}

void NodesAndEdgesAnimatorConfigWidget::checkBoxClicked() {
  emit changeSpeedProperty();
}
