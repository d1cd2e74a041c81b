/*
 * Runs the playback controls for moving through a timeline held elsewhere. Clicks, shortcuts,
 * slider drags and timer ticks all end in setTime(), which clamps the moment, stores it in the
 * Timeline, refreshes the label and slider and then announces it. The current time lives in the
 * Timeline alone, while rate, window and fade live in their spin boxes and are read back from
 * there. setTimeline() has to supply a timeline before any of this moves, since without one
 * setTime() and setPlaying(true) do nothing lasting.
 */
#include "TimeBar.h"

#include <algorithm>
#include <cmath>

#include <QAction>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>
#include <QStyle>
#include <QTimer>
#include <QToolButton>

#include "Timeline.h"

namespace omx::viewer {
namespace {

// The unit a width or a fade time is given in, after the number.
QString unitSuffix(const TimeAxis& axis) {
  switch (axis.kind()) {
  case TimeAxis::Date:
    return " days";
  case TimeAxis::DateTime:
    return " s";
  // A plain number has no unit, so it falls through to the empty suffix.
  case TimeAxis::Number:
    break;
  }
  return QString();
}

QDoubleSpinBox* axisSpinBox(const QString& name, double minimum, QWidget* parent) {
  auto* box = new QDoubleSpinBox(parent);
  box->setObjectName(name);
  box->setDecimals(6);
  box->setRange(minimum, 1e12);
  // Without keyboard tracking, valueChanged comes when an entry is finished rather than at each
  // typed digit, so typing 250 does not apply 2 and 25 on the way.
  box->setKeyboardTracking(false);
  box->setAccelerated(true);
  return box;
}

} // namespace

TimeBar::TimeBar(QWidget* parent)
    : QWidget(parent), timer_(new QTimer(this)), playAction_(new QAction("&Play time", this)),
      stepBackAction_(new QAction("Step time &back", this)),
      stepForwardAction_(new QAction("Step time &forward", this)) {
  setObjectName("timeBar");
  timer_->setInterval(TickMilliseconds);
  connect(timer_, &QTimer::timeout, this, &TimeBar::advance);
  playAction_->setObjectName("playTime");
  playAction_->setCheckable(true);
  playAction_->setShortcut(Qt::Key_T);
  stepBackAction_->setObjectName("stepTimeBack");
  stepBackAction_->setShortcut(Qt::Key_Comma);
  stepForwardAction_->setObjectName("stepTimeForward");
  stepForwardAction_->setShortcut(Qt::Key_Period);
  // The window's menus hold the actions too; the shortcuts work wherever
  // the focus is in the window.
  for (QAction* action : {playAction_, stepBackAction_, stepForwardAction_})
    action->setShortcutContext(Qt::WindowShortcut);
  // Connected to triggered, not toggled: setPlaying() calls setChecked() itself, which emits
  // toggled but not triggered, so it does not call itself again.
  connect(playAction_, &QAction::triggered, this, [this](bool checked) { setPlaying(checked); });
  connect(stepBackAction_, &QAction::triggered, this, &TimeBar::stepBack);
  connect(stepForwardAction_, &QAction::triggered, this, &TimeBar::stepForward);
  buildControls();
}

TimeBar::~TimeBar() = default;

void TimeBar::buildControls() {
  // The buttons, the time and the slider on one row, the settings below.
  auto* rows = new QVBoxLayout(this);
  rows->setContentsMargins(6, 2, 6, 2);
  rows->setSpacing(2);
  auto* layout = new QHBoxLayout;
  rows->addLayout(layout);
  const auto button = [this, layout](QAction* action, QStyle::StandardPixmap icon, const QString& name) {
    auto* tool = new QToolButton(this);
    tool->setObjectName(name);
    // The icon goes on the action, and the button follows its default action. That is how
    // setPlaying() changes the button's look by touching playAction_ alone.
    action->setIcon(style()->standardIcon(icon));
    tool->setDefaultAction(action);
    tool->setAutoRaise(true);
    layout->addWidget(tool);
    return tool;
  };
  button(stepBackAction_, QStyle::SP_MediaSeekBackward, "stepBackButton");
  playButton_ = button(playAction_, QStyle::SP_MediaPlay, "playTimeButton");
  button(stepForwardAction_, QStyle::SP_MediaSeekForward, "stepForwardButton");

  timeLabel_ = new QLabel(this);
  timeLabel_->setObjectName("timeText");
  timeLabel_->setMinimumWidth(fontMetrics().horizontalAdvance("2000-00-00T00:00:00Z") + 8);
  timeLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(timeLabel_);

  slider_ = new QSlider(Qt::Horizontal, this);
  slider_->setObjectName("timeSlider");
  slider_->setRange(0, SliderSteps);
  slider_->setMinimumWidth(120);
  slider_->setToolTip("Drag to move through time");
  layout->addWidget(slider_, 1);
  // Reached when the user moves the slider; showTime() blocks this signal when it sets the
  // position itself.
  connect(slider_, &QSlider::valueChanged, this, [this](int position) { setTime(sliderTime(position)); });

  layout = new QHBoxLayout;
  rows->addLayout(layout);
  layout->addWidget(new QLabel("Rate", this));
  rate_ = axisSpinBox("timeRate", 1e-6, this);
  rate_->setToolTip("How far time moves in a second of playing");
  layout->addWidget(rate_);
  // Nothing is pushed to the timeline here: advance() notices a changed rate at its next tick.
  connect(rate_, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this, &TimeBar::settingsChanged);

  layout->addWidget(new QLabel("Window", this));
  window_ = axisSpinBox("timeWindow", 0.0, this);
  window_->setToolTip("Show what exists from this long before the current time up to it (0: at it)");
  layout->addWidget(window_);
  connect(window_, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this, [this](double width) {
    if (!timeline_)
      return;
    timeline_->setWindow(width);
    // The same moment with another window shows other elements.
    setTime(time());
    emit settingsChanged();
  });

  ageing_ = new QCheckBox("Ageing", this);
  ageing_->setObjectName("timeAgeing");
  ageing_->setToolTip("Fade elements in as they appear and out as they leave");
  layout->addWidget(ageing_);
  fade_ = axisSpinBox("timeFade", 0.0, this);
  fade_->setToolTip("How long the fading takes, in time units");
  fade_->setEnabled(false);
  layout->addWidget(fade_);
  connect(ageing_, &QCheckBox::toggled, this, [this](bool on) {
    fade_->setEnabled(on);
    applyAgeing();
  });
  connect(fade_, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this, &TimeBar::applyAgeing);

  showTime_ = new QCheckBox("Show time in view", this);
  showTime_->setObjectName("showTimeInView");
  showTime_->setChecked(true);
  layout->addWidget(showTime_);
  connect(showTime_, &QCheckBox::toggled, this, &TimeBar::timeShownChanged);
  layout->addStretch(1);
}

void TimeBar::setTimeline(Timeline* timeline) {
  // Playing stops before the pointer is swapped, so no tick carries on into the new timeline with
  // the old one's start and rate.
  setPlaying(false);
  timeline_ = timeline;
  for (QAction* action : {playAction_, stepBackAction_, stepForwardAction_})
    action->setEnabled(timeline_ != nullptr);
  if (!timeline_)
    return;
  const double span = timeline_->last() - timeline_->first();
  const QString suffix = unitSuffix(timeline_->axis());
  {
    // The boxes are filled with their signals blocked, because their handlers would write
    // half-prepared settings into the new timeline, such as a window rounded to the box's
    // decimals, and move its time.
    const QSignalBlocker rateBlocker(rate_);
    const QSignalBlocker windowBlocker(window_);
    const QSignalBlocker fadeBlocker(fade_);
    const QSignalBlocker ageingBlocker(ageing_);
    // As many decimals as a hundredth of the whole time needs.
    const int decimals = span > 0 ? std::clamp(2 - static_cast<int>(std::floor(std::log10(span))) + 2, 0, 6) : 2;
    // A span of 100 gives 2 decimals, 3000 gives 1 and 0.5 gives 5. They are set before the
    // values, since a spin box rounds a value to the decimals it has at that moment.
    for (QDoubleSpinBox* box : {rate_, window_, fade_})
      box->setDecimals(decimals);
    rate_->setSuffix(suffix + "/s");
    window_->setSuffix(suffix);
    fade_->setSuffix(suffix);
    rate_->setValue(defaultRate(*timeline_));
    rate_->setSingleStep(std::max(rate_->value() / 10, rate_->minimum()));
    window_->setValue(timeline_->window());
    window_->setSingleStep(span > 0 ? span / 100 : 1.0);
    fade_->setValue(span > 0 ? span / 50 : 1.0);
    fade_->setSingleStep(span > 0 ? span / 100 : 1.0);
    ageing_->setChecked(false);
  }
  // The ageing box was cleared with its signal blocked, so the timeline is told directly.
  timeline_->setAgeing(0, 0);
  setTime(timeline_->first());
}

// The rate that plays the whole span in DefaultPlaySeconds; 1 when the span is zero, negative or
// not finite, so the rate stays positive.
double TimeBar::defaultRate(const Timeline& timeline) {
  const double span = timeline.last() - timeline.first();
  return span > 0 && std::isfinite(span) ? span / DefaultPlaySeconds : 1.0;
}

// How long playing from one moment to another lasts, but at least one frame: 0 to 100 at rate 20
// takes 5 s, while an empty stretch at 25 fps still takes 0.04 s. A rate of zero or less counts as
// an empty stretch.
double TimeBar::playSeconds(double from, double to, double rate, int fps) {
  const double seconds = rate > 0 ? (to - from) / rate : 0.0;
  return std::max(seconds, fps > 0 ? 1.0 / fps : 0.0);
}

double TimeBar::time() const { return timeline_ ? timeline_->time() : 0.0; }

void TimeBar::setTime(double t) {
  if (!timeline_ || !std::isfinite(t))
    return;
  // std::clamp needs its upper bound no lower than its lower one; the inner max ensures that,
  // pinning the time to first() if last() lies before it.
  timeline_->setTime(std::clamp(t, timeline_->first(), std::max(timeline_->first(), timeline_->last())));
  showTime();
  emit timeChanged(timeline_->time());
}

QString TimeBar::timeText() const { return timeline_ ? timeline_->axis().format(timeline_->time()) : QString(); }

void TimeBar::showTime() {
  timeLabel_->setText(timeText());
  // Unblocked, the slider would send its whole-number position back through setTime() and snap the
  // exact time to the nearest slider step.
  const QSignalBlocker blocker(slider_);
  slider_->setValue(sliderPosition(timeline_->time()));
}

int TimeBar::sliderPosition(double t) const {
  const double span = timeline_->last() - timeline_->first();
  // Written as a negation so that a NaN span also ends here, before the division.
  if (!(span > 0))
    return 0;
  return static_cast<int>(std::lround((t - timeline_->first()) / span * SliderSteps));
}

double TimeBar::sliderTime(int position) const {
  if (!timeline_)
    return 0.0;
  // The right end returns last() itself, not a computed value that rounding could leave just short
  // of it.
  if (position >= SliderSteps)
    return timeline_->last();
  return timeline_->first() + (timeline_->last() - timeline_->first()) * position / SliderSteps;
}

double TimeBar::rate() const { return rate_->value(); }

void TimeBar::setRate(double rate) {
  if (rate > 0 && std::isfinite(rate))
    rate_->setValue(rate);
}

double TimeBar::window() const { return window_->value(); }

void TimeBar::setWindow(double width) {
  if (width >= 0 && std::isfinite(width))
    window_->setValue(width);
}

bool TimeBar::isPlaying() const { return timer_->isActive(); }

void TimeBar::setPlaying(bool playing) {
  // Without a timeline a request to play becomes a request to stop.
  playing = playing && timeline_;
  if (playing == isPlaying()) {
    // A click has already toggled the checkable action, so a refused request must set its mark
    // back to the real state.
    playAction_->setChecked(playing);
    return;
  }
  // Played to its end, time starts again from the first moment.
  if (playing && timeline_->time() >= timeline_->last())
    setTime(timeline_->first());
  if (playing) {
    // Zero ticks make the next advance() take the current time and rate as its starting point.
    ticks_ = 0;
    timer_->start();
  }
  else
    timer_->stop();
  playAction_->setChecked(playing);
  playAction_->setText(playing ? "&Pause time" : "&Play time");
  playAction_->setIcon(style()->standardIcon(playing ? QStyle::SP_MediaPause : QStyle::SP_MediaPlay));
  emit playingChanged(playing);
}

void TimeBar::togglePlaying() { setPlaying(!isPlaying()); }

// One step is what a second of playing covers; setTime() stops it at the ends.
void TimeBar::stepBack() { setTime(time() - rate()); }

void TimeBar::stepForward() { setTime(time() + rate()); }

void TimeBar::advance() {
  if (!timeline_)
    return;
  // Counted from where playing started rather than added up tick by tick,
  // so that no rounding gathers (40 + 30 a second for 5 s is 190, not
  // 189.99999999999997). A move of the time or of the rate meanwhile
  // starts the count again from there.
  if (time() != playedTo_ || rate() != playedRate_ || ticks_ == 0) {
    playedFrom_ = time();
    playedRate_ = rate();
    ticks_ = 0;
  }
  ++ticks_;
  setTime(playedFrom_ + playedRate_ * static_cast<double>(ticks_ * TickMilliseconds) / 1000.0);
  // Read back after clamping, so that the next tick compares with the time really set and can tell
  // a move made by someone else.
  playedTo_ = time();
  if (timeline_->time() >= timeline_->last())
    setPlaying(false);
}

bool TimeBar::ageing() const { return ageing_->isChecked(); }

double TimeBar::fadeTime() const { return fade_->value(); }

void TimeBar::setAgeing(bool on, double fadeTime) {
  if (fadeTime >= 0 && std::isfinite(fadeTime))
    fade_->setValue(fadeTime);
  ageing_->setChecked(on);
  // Called outright because the setters above emit nothing when their values stay the same. The
  // fade time is set first, so switching ageing on already uses it; an invalid one keeps the
  // previous value.
  applyAgeing();
}

void TimeBar::applyAgeing() {
  if (!timeline_)
    return;
  // Switched off, ageing is a fade of zero length; the box keeps its value for the next time.
  const double fade = ageing_->isChecked() ? fade_->value() : 0.0;
  timeline_->setAgeing(fade, fade);
  // Setting the same moment again announces it through timeChanged, so listeners can pick up the
  // new fading.
  setTime(time());
}

bool TimeBar::timeShown() const { return showTime_->isChecked(); }

void TimeBar::setTimeShown(bool shown) { showTime_->setChecked(shown); }

} // namespace omx::viewer
