#pragma once

#include <QWidget>

#include "ui_NodesAndEdgesAnimatorConfigWidget.h"

class QAbstractButton;
class QButtonGroup;

namespace omx {
class Graph;
}

// The animator interactor's configuration panel: the form's controls, grouped
// into the speed-mode pair and the play/pause switch, with the two metric lists
// filled from a graph. The user's actions come out as speedChanges(int) and
// changeSpeedProperty(); every setting is the state of a control, read by the
// animator component when it needs it.
class NodesAndEdgesAnimatorConfigWidget : public QWidget, public Ui::NodesAndEdgesAnimatorConfigWidgetData {
  Q_OBJECT

public:
  explicit NodesAndEdgesAnimatorConfigWidget(QWidget* parent = nullptr);
  ~NodesAndEdgesAnimatorConfigWidget() override;

  // Refills both metric lists with the names of the graph's double properties,
  // in the graph's listing order. A name that was current before and is still
  // a double property of the graph stays current; otherwise the first name is.
  // A null graph leaves both lists empty.
  void initComboBoxs(omx::Graph* graph);

  // The exclusive group of manuelRadioButton and metricRadioButton. It has no
  // parent: the panel owns it and deletes it in its destructor.
  QButtonGroup* buttonGroup = nullptr;

signals:
  // The slider's new position, in [-3, 5], while the user drags the handle.
  void speedChanges(int speed);
  // The speed mode, a metric list or the difference box changed: the
  // per-element speeds have to be computed again.
  void changeSpeedProperty();

protected slots:
  void speedChangesSlot(int speed);
  void buttonGroupClicked(QAbstractButton* button);
  void currentIndexChanged(int index);
  void checkBoxClicked();
};
