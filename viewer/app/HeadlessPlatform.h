#pragma once

namespace omx::viewer {

// Lets a program that draws run where there is no display to draw on: it then
// draws with Qt's off-screen platform instead of failing to open a window.
class HeadlessPlatform {
public:
  // True when neither DISPLAY nor WAYLAND_DISPLAY names a display.
  static bool noDisplay();

  // Call before the application object exists. Without a display, and when
  // the user chose no platform (QT_QPA_PLATFORM), chooses the off-screen one.
  // True when it did.
  static bool chooseWhenNoDisplay();
};

} // namespace omx::viewer
