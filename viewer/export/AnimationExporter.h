#pragma once

#include <functional>

#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

namespace omx {
class Interactor;
class NodeLinkDiagramComponent;
} // namespace omx

namespace omx::viewer {

class ExportAnimator;
class Timeline;

// Exports the animation of a view into a file (see VideoWriter for the
// formats): seconds × fps frames, frame k showing the animation k / fps
// seconds after its start, at the speed settings of the view's animator.
// The frames are moments, not redraws: the animation is stepped tick by tick
// as fast as it draws, on a view and an animator of the export's own, so the
// file plays at the speed the window shows whatever the slider or the speed
// mode. The source animator is paused while the export runs and left as it
// was (playing or paused, at the same point). View and animator are borrowed.
class AnimationExporter {
public:
  static constexpr int DefaultFps = 25;
  static constexpr double DefaultSeconds = 4.0;

  // Called after each frame with the steps done and the total (the frames,
  // twice each for a format that looks at all of them first: a GIF's
  // palette); returns false to cancel the export.
  using Progress = std::function<bool(int done, int total)>;

  // Drawn over every picture before it is written (the legend).
  using Overlay = std::function<void(QImage& picture)>;

  // animator may be null: the animation then runs at the default settings.
  AnimationExporter(NodeLinkDiagramComponent* view, Interactor* animator);

  void setSeconds(double seconds) { seconds_ = seconds; }
  void setFps(int fps) { fps_ = fps; }
  // The size of the pictures; an empty size means the view's.
  void setSize(const QSize& size) { size_ = size; }
  void setOverlay(Overlay overlay) { overlay_ = std::move(overlay); }
  // Plays the graph's time too: frame k shows the moment from + rate × k /
  // fps of timeline (borrowed; null: none), with the current time painted
  // in a corner when label is set. In metric mode, a metric that has values
  // over time follows them. The cursor goes back where it was at the end.
  void setTime(Timeline* timeline, double from, double rate, bool label);
  // The moment frame k shows; from when there is no timeline.
  double timeOfFrame(int frame) const;
  double seconds() const { return seconds_; }
  int fps() const { return fps_; }
  // The size of the pictures: the one set, else the view's.
  QSize size() const;
  // seconds × fps, rounded to a whole frame.
  int frameCount() const;

  // Writes the file. False, with the reason in *error, when it fails or
  // progress cancels it; nothing is left behind then.
  bool exportTo(const QString& path, const Progress& progress, QString* error);
  bool wasCancelled() const { return cancelled_; }
  // The files the last export put in place.
  const QStringList& writtenFiles() const { return written_; }

private:
  // The cursor to frame's moment, and a timed metric's values there; true
  // when the frame may differ from the last one for it.
  bool moveTime(ExportAnimator& animation, const QString& timedMetric, int frame);

  NodeLinkDiagramComponent* view_;
  Interactor* animator_;
  double seconds_ = DefaultSeconds;
  int fps_ = DefaultFps;
  QSize size_;
  Overlay overlay_;
  Timeline* timeline_ = nullptr;
  double from_ = 0;
  double rate_ = 0;
  bool timeLabel_ = false;
  bool cancelled_ = false;
  QStringList written_;
};

} // namespace omx::viewer
