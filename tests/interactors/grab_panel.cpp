// Renders a new configuration panel offscreen and saves it as an image, for
// the documentation.

#include <QApplication>
#include <QLayout>
#include <QPixmap>
#include <QTextStream>

#include "NodesAndEdgesAnimatorConfigWidget.h"

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  const QStringList arguments = QApplication::arguments();
  if (arguments.size() != 2) {
    QTextStream(stderr) << "usage: " << arguments.value(0) << " <file.png>\n";
    return 2;
  }
  NodesAndEdgesAnimatorConfigWidget panel(nullptr);
  panel.show();
  QApplication::processEvents();
  // The form's height is too small for its word-wrapped texts at the width the
  // controls need with the platform's font: give the texts their lines.
  const int height = panel.layout()->totalHeightForWidth(panel.width());
  if (height > panel.height()) {
    panel.resize(panel.width(), height);
    QApplication::processEvents();
  }
  if (!panel.grab().save(arguments.at(1))) {
    QTextStream(stderr) << "cannot write " << arguments.at(1) << "\n";
    return 1;
  }
  return 0;
}
