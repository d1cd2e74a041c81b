#pragma once

#include <QString>

#include "AnimatorControls.h"

class QWidget;

namespace omx::viewer {

// The animator plug-in's configuration panel as the viewer works it from its
// command line and its keys, the way a user would: through the panel's
// controls (AnimatorControls). The panel is borrowed.
class AnimatorPanel {
public:
  // The name the animator interactor is registered under.
  static constexpr const char* PluginName = AnimatorControls::PluginName;

  explicit AnimatorPanel(QWidget* panel);

  // False when the widget is gone or lacks one of the controls used here.
  bool isValid() const;

  // Clicks the play button, unless it is checked already.
  void pressPlay();
  // Clicks pause when the animation plays, else play. False when the panel
  // has no such buttons.
  bool togglePlay();
  // Clicks "Metric auto speed", then chooses name in the node metric list and
  // in the edge metric list when that holds it too. False, with the reason in
  // *error, when the node list does not hold name; nothing changes then.
  bool chooseMetric(const QString& name, QString* error);
  // What the redraw rate read-out shows.
  QString rateText() const;

private:
  AnimatorControls controls_;
};

} // namespace omx::viewer
