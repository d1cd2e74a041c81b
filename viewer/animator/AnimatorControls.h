#pragma once

#include <QPointer>
#include <QString>

class QAbstractButton;
class QAbstractSlider;
class QComboBox;
class QLabel;
class QObject;
class QTimeLine;
class QWidget;

namespace omx {
class Interactor;
}

namespace omx::viewer {

// The animator plug-in as the host reaches it: the viewer does not link the
// plug-in, so it finds the controls of the plug-in's configuration panel by
// their object names, and the animator component and its timeline among the
// interactor's components by the component's frame slot. Everything is
// borrowed; a control the panel lacks is null.
class AnimatorControls {
public:
  // The name the animator interactor is registered under.
  static constexpr const char* PluginName = "NodesAndEdgesAnimatorInteractor";
  // The animator component's slots, as its timeline and panel reach them.
  static constexpr const char* FrameSlot = "nextFrame(int)";
  static constexpr const char* SpeedSlot = "speedChanges";
  static constexpr const char* SpeedPropertySlot = "changeSpeedProperty";
  static constexpr const char* RestartSlot = "timerFinished";

  // "the animator plug-in (NAME) is not loaded", for messages.
  static QString notLoadedMessage();

  // The controls of panel (null: none).
  explicit AnimatorControls(QWidget* panel);

  // False once the panel is gone (or when there was none).
  bool hasPanel() const { return !panel_.isNull(); }
  QWidget* panel() const { return panel_; }
  QAbstractButton* playButton() const { return play_; }
  QAbstractButton* pauseButton() const { return pause_; }
  // "Manual speed" and "Metric auto speed".
  QAbstractButton* manualMode() const { return manualMode_; }
  QAbstractButton* metricMode() const { return metricMode_; }
  QComboBox* nodeMetrics() const { return nodeMetrics_; }
  QComboBox* edgeMetrics() const { return edgeMetrics_; }
  QAbstractSlider* speedSlider() const { return speed_; }
  // "Use the difference" of the metric values.
  QAbstractButton* differenceCheck() const { return difference_; }
  // The redraw rate read-out.
  QLabel* rateLabel() const { return rate_; }

  // The animator component of an animator interactor: the component that
  // has the frame slot. Null when there is none.
  static QObject* componentOf(const Interactor* animator);
  // That component's timeline; null when there is none.
  static QTimeLine* timeLineOf(const Interactor* animator);

private:
  QPointer<QWidget> panel_;
  QAbstractButton* play_ = nullptr;
  QAbstractButton* pause_ = nullptr;
  QAbstractButton* manualMode_ = nullptr;
  QAbstractButton* metricMode_ = nullptr;
  QComboBox* nodeMetrics_ = nullptr;
  QComboBox* edgeMetrics_ = nullptr;
  QAbstractSlider* speed_ = nullptr;
  QAbstractButton* difference_ = nullptr;
  QLabel* rate_ = nullptr;
};

} // namespace omx::viewer
