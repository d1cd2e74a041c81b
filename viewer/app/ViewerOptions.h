#pragma once

#include <ormel/RendererChoice.h>

#include <QSize>
#include <QString>
#include <QStringList>

#include <ormel/ViewSettings.h>

#include "TimeRequest.h"

class QCommandLineOption;
class QCommandLineParser;

namespace omx::viewer {

// The viewer's command line:
//   ormel-viewer [options] [FILE.graphml]
// with --size, --plugins, --plugins-also, --metric, --play, --screenshot (and
// --after) and --record (and --frames), --node-texture and --edge-texture,
// --no-default-textures, --export (and --seconds, --fps), --save, the view's
// drawing rules --node-scale, --min-node-pixels, --max-node-share,
// --edge-scale, --labels and --label-size, and --colour-by and
// --colour-edges-by, and the time options (--time-start, --time-end,
// --time-at, --time-duration, --time-values, --time, --time-window,
// --time-rate, --time-play, --time-from, --time-to, --no-time-label), kept as
// typed until the graph's time axis reads them. --screenshot, --record, --export
// and --save run the viewer without a user: it does its work and exits.
class ViewerOptions {
public:
  enum class Outcome {
    Run,      // the options are valid: start the viewer
    Answered, // --help or --version: the answer is in message()
    Invalid,  // a bad command line: the reason is in message()
  };

  static constexpr int DefaultFrames = 50;
  // The bounds of --size (each side), --seconds and --fps; the Python
  // module's render takes the same.
  static constexpr int MinimumSide = 64;
  static constexpr int MaximumSide = 8192;
  static constexpr double MaximumSeconds = 3600.0;
  static constexpr int MaximumFps = 120;

  // Reads the arguments, the program name first.
  Outcome parse(const QStringList& arguments);

  // Empty when the viewer shows its embedded sample.
  const QString& graphFile() const { return graphFile_; }
  // The node table that goes with an edge table FILE (--nodes); empty when none.
  const QString& nodeFile() const { return nodeFile_; }
  // Whether an edge table's edges are undirected (--undirected).
  bool undirected() const { return undirected_; }
  // Empty when the viewer looks for its plug-in folder itself.
  const QString& pluginDirectory() const { return pluginDirectory_; }
  // Folders loaded after the plug-in folder, in the order given.
  const QStringList& extraPluginDirectories() const { return extraPluginDirectories_; }
  // Empty when the speed stays manual.
  const QString& metric() const { return metric_; }
  // True with --play and with --record.
  bool play() const { return play_; }
  // --renderer; Auto when not given (the environment then decides).
  RendererChoice::Mode renderer() const { return renderer_; }
  // Empty when no screenshot is asked for.
  const QString& screenshotPath() const { return screenshotPath_; }
  int screenshotDelay() const { return screenshotDelay_; }
  // Empty when no frames are to be recorded.
  const QString& recordDirectory() const { return recordDirectory_; }
  int recordFrames() const { return recordFrames_; }
  // Empty when the graph is not to be saved (and the viewer to exit).
  const QString& saveFile() const { return saveFile_; }
  const QSize& windowSize() const { return windowSize_; }
  // The texture for every node (every edge) as given: a file or the name of
  // a sheet of the default texture folder; empty when none is given.
  const QString& nodeTexture() const { return nodeTexture_; }
  const QString& edgeTexture() const { return edgeTexture_; }
  // False with --no-default-textures: a graph without textures stays still.
  bool defaultTextures() const { return defaultTextures_; }
  // Empty when no export is asked for. The export's pictures have the size
  // of --size (the window's default size without it).
  const QString& exportPath() const { return exportPath_; }
  double exportSeconds() const { return exportSeconds_; }
  // Whether --seconds was given; without it an export of a graph's time
  // lasts as long as its range takes at its rate.
  bool exportSecondsGiven() const { return exportSecondsGiven_; }
  int exportFps() const { return exportFps_; }
  // How the view draws: the defaults, with what the command line changed.
  const ViewSettings& viewSettings() const { return viewSettings_; }
  // The node property to colour the nodes by; empty when none is given.
  const QString& colourBy() const { return colourBy_; }
  // The edge property to colour the edges by; empty when none is given.
  const QString& colourEdgesBy() const { return colourEdgesBy_; }
  // The time options as given; checked against the graph once it is read.
  const TimeRequest& time() const { return time_; }
  const QString& message() const { return message_; }

private:
  // Every option the parser knows (ViewerOptions.cpp).
  struct Declared;
  // Each reads one group of options from a parsed command line; false, with
  // message_, for a bad value or a combination that makes no sense.
  bool readWindowOptions(const QCommandLineParser& parser, const Declared& options);
  bool readCaptureOptions(const QCommandLineParser& parser, const Declared& options);
  bool readTextureOptions(const QCommandLineParser& parser, const Declared& options);
  bool readExportOptions(const QCommandLineParser& parser, const Declared& options);
  // The view options into viewSettings_, and the properties to colour by.
  bool readDrawingOptions(const QCommandLineParser& parser, const Declared& options);
  bool readTimeOptions(const QCommandLineParser& parser, const Declared& options);

  QString graphFile_;
  QString nodeFile_;
  bool undirected_ = false;
  QString pluginDirectory_;
  QStringList extraPluginDirectories_;
  QString metric_;
  bool play_ = false;
  RendererChoice::Mode renderer_ = RendererChoice::Mode::Auto;
  QString screenshotPath_;
  int screenshotDelay_ = 0;
  QString recordDirectory_;
  int recordFrames_ = DefaultFrames;
  QString saveFile_;
  QSize windowSize_{960, 720};
  QString nodeTexture_;
  QString edgeTexture_;
  bool defaultTextures_ = true;
  QString exportPath_;
  double exportSeconds_ = 4.0;
  bool exportSecondsGiven_ = false;
  int exportFps_ = 25;
  ViewSettings viewSettings_ = ViewSettings::readable();
  QString colourBy_;
  QString colourEdgesBy_;
  TimeRequest time_;
  QString message_;
};

} // namespace omx::viewer
