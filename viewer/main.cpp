#include <cstdio>

#include <QApplication>
#include <QFileInfo>

#include "MainWindow.h"
#include "SampleGraph.h"
#include "ViewerOptions.h"

#include <ormel/Graph.h>
#include <ormel/Plugin.h>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("ormel-viewer");
  QApplication::setApplicationVersion(omx::ORMEL_RELEASE);

  omx::viewer::ViewerOptions options;
  switch (options.parse(QApplication::arguments())) {
  case omx::viewer::ViewerOptions::Outcome::Answered:
    std::printf("%s\n", qPrintable(options.message()));
    return 0;
  case omx::viewer::ViewerOptions::Outcome::Invalid:
    std::fprintf(stderr, "ormel-viewer: %s\nTry 'ormel-viewer --help'.\n",
                 qPrintable(options.message()));
    return 2;
  case omx::viewer::ViewerOptions::Outcome::Run:
    break;
  }

  omx::viewer::MainWindow window;
  window.setGraph(omx::viewer::SampleGraph::create());
  window.resize(options.windowSize());
  window.show();
  if (options.screenshotPath().isEmpty())
    return QApplication::exec();

  // Let the window lay itself out and settle at its size before the picture.
  QApplication::processEvents();
  QString error;
  if (!window.saveScreenshot(options.screenshotPath(), &error)) {
    std::fprintf(stderr, "ormel-viewer: %s\n", qPrintable(error));
    return 1;
  }
  std::printf("Screenshot written to %s\n",
              qPrintable(QFileInfo(options.screenshotPath()).absoluteFilePath()));
  return 0;
}
