#pragma once

#include <QString>

class QMenu;

namespace omx::viewer {

class MainWindow;

// The window's export commands, File > Export animation... and File > Save
// picture...: their dialogs, the progress with Cancel, and a message box
// naming what went wrong.
class ExportMenu {
public:
  // Adds both commands to menu, working on window (borrowed; it outlives
  // the menu's actions, which it owns through the menu).
  static void addTo(QMenu* menu, MainWindow* window);

  // Asks for the settings, then exports with a progress dialog. True when
  // a file was written.
  static bool exportAnimation(MainWindow* window);
  // Asks for a file name, then writes savePicture().
  static bool savePictureFromDialog(MainWindow* window);
  // Writes what the view shows, at its size, as one PNG file; nothing
  // half-written. False, with the reason in *error, when it cannot.
  static bool savePicture(MainWindow* window, const QString& path, QString* error);
};

} // namespace omx::viewer
