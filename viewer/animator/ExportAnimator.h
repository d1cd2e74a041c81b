#pragma once

#include <memory>

#include <QPointer>
#include <QSize>
#include <QString>

class QImage;
class QObject;
class QTimeLine;
class QWidget;

namespace omx {
class Interactor;
class NodeLinkDiagramComponent;
} // namespace omx

namespace omx::viewer {

class AnimatorControls;
class Timeline;

// An animator of its own on a view of its own, showing the graph of a source
// view as that view shows it (same camera, same background) at a size of its
// own, with the speed settings of a source animator panel, from the start of
// the animation (every element on its first frame). Its timeline is stepped
// by the caller, one tick after another, instead of by the wall clock, so
// the source view and its animator are never touched. The source view and
// panel are borrowed; the view, the animator and its panel made here are
// owned here.
class ExportAnimator {
public:
  ExportAnimator();
  ~ExportAnimator();
  ExportAnimator(const ExportAnimator&) = delete;
  ExportAnimator& operator=(const ExportAnimator&) = delete;

  // Sets up the view and the animator (the registered animator plug-in).
  // False, with the reason in *error, when the plug-in is not registered or
  // does not have the timeline and slots it is driven through.
  bool setUp(NodeLinkDiagramComponent* source, QWidget* sourcePanel, const QSize& size,
             QString* error);

  // Timeline ticks a second (the timeline's frames per second of its duration).
  double ticksPerSecond() const;
  // The ticks that have passed frame / fps seconds after the start: whole
  // ticks, worked out without rounding.
  long long ticksAt(long long frame, int fps) const;
  // Advances the animation tick by tick until ticks ticks have passed since
  // the start. A tick that came before stays; nothing goes back.
  void advanceTo(long long ticks);
  long long ticks() const { return ticks_; }
  // The picture of the current state, at the size given to setUp().
  const QImage& picture();
  // Draws the view again, after something other than a step changed what
  // it shows (the graph's time).
  void redraw();

  // The node metric chosen in metric mode when timeline has values of it
  // over time; empty otherwise.
  QString timedMetric(const Timeline& timeline) const;
  // Writes the values of timed attribute name at timeline's cursor into the
  // graph's property of that name and rebuilds the metric speeds from them.
  void followTimedValues(const Timeline& timeline, const QString& name);

private:
  // The source panel's speed settings onto the animator made here.
  void copySpeedSettings(const AnimatorControls& source);
  void step();

  std::unique_ptr<NodeLinkDiagramComponent> view_;
  std::unique_ptr<Interactor> animator_;
  QPointer<QWidget> panel_; // owned here, deleted after the animator
  QObject* component_ = nullptr; // owned by the animator
  QPointer<QTimeLine> timeLine_; // owned by the component
  long long ticks_ = 0;
};

} // namespace omx::viewer
