#pragma once

#include <QString>
#include <QWidget>

class QAction;
class QCheckBox;
class QDoubleSpinBox;
class QLabel;
class QSlider;
class QTimer;
class QToolButton;

namespace omx::viewer {

class Timeline;

// The bar under the view that plays a graph's time: the current time in the
// axis' own text, play and pause at a rate (axis units a second), steps back
// and forward, a slider to scrub, the window [t - width, t] of what is shown,
// ageing with its fade time, and whether the view shows the time. It moves
// the timeline's cursor and says so with timeChanged(); what is drawn follows
// from the timeline's opacity property. The timeline is borrowed; without
// one the controls do nothing (the window hides the bar then).
class TimeBar : public QWidget {
  Q_OBJECT

public:
  // Each tick of playing moves the time by rate × TickMilliseconds / 1000.
  static constexpr int TickMilliseconds = 40;
  // Positions of the slider from the first moment to the last.
  static constexpr int SliderSteps = 1000;

  explicit TimeBar(QWidget* parent = nullptr);
  ~TimeBar() override;

  // Works on timeline from its first moment, paused, at a rate that plays
  // it all in DefaultPlaySeconds (null: none; playing stops).
  void setTimeline(Timeline* timeline);
  Timeline* timeline() const { return timeline_; }
  static constexpr double DefaultPlaySeconds = 10.0;
  // The rate that plays timeline's whole time in DefaultPlaySeconds (1 when
  // it lasts no time).
  static double defaultRate(const Timeline& timeline);
  // How long playing from from to to takes at rate: the seconds of an
  // export, at least one frame at fps.
  static double playSeconds(double from, double to, double rate, int fps);

  double time() const;
  // Moves the cursor to t, kept within the timeline's first and last moments.
  void setTime(double t);
  // The current time as the axis writes it; empty without a timeline.
  QString timeText() const;

  double rate() const;
  // Ignored unless above 0.
  void setRate(double rate);
  double window() const;
  void setWindow(double width);
  bool isPlaying() const;
  void setPlaying(bool playing);
  bool ageing() const;
  double fadeTime() const;
  void setAgeing(bool on, double fadeTime);
  bool timeShown() const;
  void setTimeShown(bool shown);

  // For the menus, with their shortcuts; owned by the bar.
  QAction* playAction() const { return playAction_; }
  QAction* stepBackAction() const { return stepBackAction_; }
  QAction* stepForwardAction() const { return stepForwardAction_; }

public slots:
  void togglePlaying();
  // One step is a second of playing: rate axis units.
  void stepBack();
  void stepForward();
  // One tick of playing; at the last moment playing stops there.
  void advance();

signals:
  // After the cursor moved (the opacity property is written by then).
  void timeChanged(double time);
  void playingChanged(bool playing);
  void timeShownChanged(bool shown);
  // The rate or the window width changed (for the settings to keep them).
  void settingsChanged();

private:
  void buildControls();
  void showTime();
  void applyAgeing();
  int sliderPosition(double t) const;
  double sliderTime(int position) const;

  Timeline* timeline_ = nullptr; // borrowed
  // Playing: from where and at what rate it went, how many ticks since, and
  // the moment the last tick reached.
  double playedFrom_ = 0;
  double playedRate_ = 0;
  long long ticks_ = 0;
  double playedTo_ = 0;
  QTimer* timer_;                // child
  QAction* playAction_;          // child
  QAction* stepBackAction_;      // child
  QAction* stepForwardAction_;   // child
  QToolButton* playButton_ = nullptr;
  QSlider* slider_ = nullptr;
  QLabel* timeLabel_ = nullptr;
  QDoubleSpinBox* rate_ = nullptr;
  QDoubleSpinBox* window_ = nullptr;
  QCheckBox* ageing_ = nullptr;
  QDoubleSpinBox* fade_ = nullptr;
  QCheckBox* showTime_ = nullptr;
};

} // namespace omx::viewer
