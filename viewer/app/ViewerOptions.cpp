#include "ViewerOptions.h"

#include <utility>

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QRegularExpression>

#include "VideoWriter.h"

namespace omx::viewer {
namespace {

constexpr int MinimumSide = 64;
constexpr int MaximumSide = 8192;
constexpr int MaximumDelay = 3600 * 1000;
constexpr int MaximumFrames = 100000;
constexpr double MaximumSeconds = 3600.0;
constexpr int MaximumFps = 120;

// A whole number from minimum to maximum, or false.
bool parseCount(const QString& text, int minimum, int maximum, int* value) {
  bool ok = false;
  const int number = text.toInt(&ok);
  if (!ok || number < minimum || number > maximum)
    return false;
  *value = number;
  return true;
}

} // namespace

ViewerOptions::Outcome ViewerOptions::parse(const QStringList& arguments) {
  QCommandLineParser parser;
  parser.setApplicationDescription(
      "Shows a graph with animated node and edge textures: the GraphML file FILE, or an embedded "
      "sample graph. The interactor plug-ins of the plug-in folder are loaded at start, and the "
      "animator is active when it is among them.");
  const QCommandLineOption helpOption = parser.addHelpOption();
  const QCommandLineOption versionOption = parser.addVersionOption();
  const QCommandLineOption sizeOption(
      "size", "Size of the window in pixels, for example 960x720 (the default).", "WIDTHxHEIGHT");
  const QCommandLineOption pluginsOption(
      "plugins",
      "Load the plug-ins of <dir> (default: the build tree's plugins folder next to the "
      "program's folder, else the installed lib/ormel/plugins).",
      "dir");
  const QCommandLineOption pluginsAlsoOption(
      "plugins-also",
      "Load the plug-ins of <dir> too, after those of the plug-in folder; may be given more "
      "than once.",
      "dir");
  const QCommandLineOption metricOption(
      "metric",
      "Animate in metric speed mode, with the numeric property <name> as the node metric (and "
      "as the edge metric).",
      "name");
  const QCommandLineOption playOption("play", "Press the animator's play button at start.");
  const QCommandLineOption screenshotOption(
      "screenshot", "Write the window to <file> (PNG) after --after milliseconds, then exit.",
      "file");
  const QCommandLineOption afterOption(
      "after", "Milliseconds of running before the screenshot (default 0).", "ms");
  const QCommandLineOption recordOption(
      "record",
      "Play, write the next --frames redraws of the view as <dir>/frame-0000.png and on, then "
      "exit.",
      "dir");
  const QCommandLineOption framesOption(
      "frames", QString("Number of frames to record (default %1).").arg(DefaultFrames), "n");
  const QCommandLineOption saveOption(
      "save", "Write the graph, as loaded, to <file> as GraphML, then exit.", "file");
  for (const QCommandLineOption& option :
       {sizeOption, pluginsOption, pluginsAlsoOption, metricOption, playOption, screenshotOption,
        afterOption, recordOption, framesOption, saveOption})
    parser.addOption(option);
  const QCommandLineOption nodeTextureOption(
      "node-texture",
      "Give every node the texture <texture>: an image file, or the name of a sheet of the "
      "default texture folder (for example node_pulse_blue_h10).",
      "texture");
  const QCommandLineOption edgeTextureOption(
      "edge-texture", "Give every edge the texture <texture>, as --node-texture does for nodes.",
      "texture");
  parser.addOption(nodeTextureOption);
  parser.addOption(edgeTextureOption);
  const QCommandLineOption exportOption(
      "export",
      QString("Write --seconds of the animation to <file> at --fps frames a second, at the size "
              "of --size, then exit. The format follows the extension: .%1 (NAME.png writes "
              "NAME-0000.png and on).")
          .arg(VideoWriter::extensions().join(", .")),
      "file");
  const QCommandLineOption secondsOption(
      "seconds", QString("Length of the export in seconds (default %1).").arg(exportSeconds_), "s");
  const QCommandLineOption fpsOption(
      "fps", QString("Frames a second of the export (default %1, the animation's own rate).").arg(exportFps_),
      "n");
  for (const QCommandLineOption& option : {exportOption, secondsOption, fpsOption})
    parser.addOption(option);
  const QCommandLineOption nodesOption(
      "nodes",
      "With an edge table FILE: the node table <file> (an id column, x and y as positions, the other columns "
      "node properties).",
      "file");
  const QCommandLineOption undirectedOption(
      "undirected", "Read an edge table FILE's edges as undirected (they are directed, source to target, by default).");
  parser.addOption(nodesOption);
  parser.addOption(undirectedOption);
  parser.addPositionalArgument("FILE", "A GraphML file to show instead of the sample.", "[FILE]");

  if (!parser.parse(arguments)) {
    message_ = parser.errorText();
    return Outcome::Invalid;
  }
  if (parser.isSet(helpOption) || parser.isSet("help-all")) {
    message_ = parser.helpText();
    return Outcome::Answered;
  }
  if (parser.isSet(versionOption)) {
    message_ = QCoreApplication::applicationName() + ' ' + QCoreApplication::applicationVersion();
    return Outcome::Answered;
  }
  const QStringList positional = parser.positionalArguments();
  if (positional.size() > 1) {
    message_ = QString("Unexpected argument '%1': one graph file at most.").arg(positional.at(1));
    return Outcome::Invalid;
  }
  if (!positional.isEmpty()) {
    graphFile_ = positional.first();
    if (graphFile_.isEmpty()) {
      message_ = "The graph file name is empty.";
      return Outcome::Invalid;
    }
  }
  if (parser.isSet(nodesOption) || parser.isSet(undirectedOption)) {
    nodeFile_ = parser.value(nodesOption);
    undirected_ = parser.isSet(undirectedOption);
    if (graphFile_.isEmpty()) {
      message_ = QString("--%1 goes with an edge table FILE, and none is given.")
                     .arg(parser.isSet(nodesOption) ? "nodes" : "undirected");
      return Outcome::Invalid;
    }
    if (parser.isSet(nodesOption) && nodeFile_.isEmpty()) {
      message_ = "The node table's file name is empty.";
      return Outcome::Invalid;
    }
  }
  if (parser.isSet(sizeOption)) {
    const QString text = parser.value(sizeOption);
    const QRegularExpressionMatch match =
        QRegularExpression("^(\\d{1,5})x(\\d{1,5})$").match(text);
    const QSize size = match.hasMatch()
                           ? QSize(match.captured(1).toInt(), match.captured(2).toInt())
                           : QSize();
    if (!size.isValid() || size.width() < MinimumSide || size.height() < MinimumSide ||
        size.width() > MaximumSide || size.height() > MaximumSide) {
      message_ = QString("Invalid window size '%1': expected WIDTHxHEIGHT, each from %2 to %3.")
                     .arg(text)
                     .arg(MinimumSide)
                     .arg(MaximumSide);
      return Outcome::Invalid;
    }
    windowSize_ = size;
  }
  if (parser.isSet(pluginsOption)) {
    pluginDirectory_ = parser.value(pluginsOption);
    if (pluginDirectory_.isEmpty()) {
      message_ = "The plug-in folder name is empty.";
      return Outcome::Invalid;
    }
  }
  extraPluginDirectories_ = parser.values(pluginsAlsoOption);
  if (extraPluginDirectories_.contains(QString())) {
    message_ = "A --plugins-also folder name is empty.";
    return Outcome::Invalid;
  }
  if (parser.isSet(metricOption)) {
    metric_ = parser.value(metricOption);
    if (metric_.isEmpty()) {
      message_ = "The metric name is empty.";
      return Outcome::Invalid;
    }
  }
  play_ = parser.isSet(playOption);
  if (parser.isSet(screenshotOption)) {
    screenshotPath_ = parser.value(screenshotOption);
    if (screenshotPath_.isEmpty()) {
      message_ = "The screenshot file name is empty.";
      return Outcome::Invalid;
    }
  }
  if (parser.isSet(afterOption)) {
    if (screenshotPath_.isEmpty()) {
      message_ = "--after goes with --screenshot.";
      return Outcome::Invalid;
    }
    if (!parseCount(parser.value(afterOption), 0, MaximumDelay, &screenshotDelay_)) {
      message_ = QString("Invalid delay '%1': expected milliseconds from 0 to %2.")
                     .arg(parser.value(afterOption))
                     .arg(MaximumDelay);
      return Outcome::Invalid;
    }
  }
  if (parser.isSet(recordOption)) {
    recordDirectory_ = parser.value(recordOption);
    if (recordDirectory_.isEmpty()) {
      message_ = "The record folder name is empty.";
      return Outcome::Invalid;
    }
    if (!screenshotPath_.isEmpty()) {
      message_ = "--record and --screenshot cannot be used together.";
      return Outcome::Invalid;
    }
    play_ = true;
  }
  if (parser.isSet(framesOption)) {
    if (recordDirectory_.isEmpty()) {
      message_ = "--frames goes with --record.";
      return Outcome::Invalid;
    }
    if (!parseCount(parser.value(framesOption), 1, MaximumFrames, &recordFrames_)) {
      message_ = QString("Invalid frame count '%1': expected a number from 1 to %2.")
                     .arg(parser.value(framesOption))
                     .arg(MaximumFrames);
      return Outcome::Invalid;
    }
  }
  for (const auto& [option, value] : {std::pair{&nodeTextureOption, &nodeTexture_},
                                      std::pair{&edgeTextureOption, &edgeTexture_}}) {
    if (!parser.isSet(*option))
      continue;
    *value = parser.value(*option);
    if (value->isEmpty()) {
      message_ = QString("The texture of --%1 is empty.").arg(option->names().first());
      return Outcome::Invalid;
    }
  }
  if (parser.isSet(exportOption)) {
    exportPath_ = parser.value(exportOption);
    VideoWriter::Format format;
    if (exportPath_.isEmpty()) {
      message_ = "The export file name is empty.";
      return Outcome::Invalid;
    }
    if (!VideoWriter::formatOf(exportPath_, &format, &message_))
      return Outcome::Invalid;
    if (!screenshotPath_.isEmpty() || !recordDirectory_.isEmpty()) {
      message_ = "--export cannot be used with --screenshot or --record.";
      return Outcome::Invalid;
    }
  }
  for (const QCommandLineOption* option : {&secondsOption, &fpsOption}) {
    if (parser.isSet(*option) && exportPath_.isEmpty()) {
      message_ = QString("--%1 goes with --export.").arg(option->names().first());
      return Outcome::Invalid;
    }
  }
  if (parser.isSet(secondsOption)) {
    bool ok = false;
    const double seconds = parser.value(secondsOption).toDouble(&ok);
    if (!ok || !(seconds > 0.0) || seconds > MaximumSeconds) {
      message_ = QString("Invalid length '%1': expected seconds above 0, up to %2.")
                     .arg(parser.value(secondsOption))
                     .arg(MaximumSeconds);
      return Outcome::Invalid;
    }
    exportSeconds_ = seconds;
  }
  if (parser.isSet(fpsOption) &&
      !parseCount(parser.value(fpsOption), 1, MaximumFps, &exportFps_)) {
    message_ = QString("Invalid frame rate '%1': expected a number from 1 to %2.")
                   .arg(parser.value(fpsOption))
                   .arg(MaximumFps);
    return Outcome::Invalid;
  }
  if (!exportPath_.isEmpty() && exportSeconds_ * exportFps_ < 0.5) {
    message_ = QString("%1 s at %2 frames a second is no frame.").arg(exportSeconds_).arg(exportFps_);
    return Outcome::Invalid;
  }
  if (parser.isSet(saveOption)) {
    saveFile_ = parser.value(saveOption);
    if (saveFile_.isEmpty()) {
      message_ = "The file name to save to is empty.";
      return Outcome::Invalid;
    }
  }
  return Outcome::Run;
}

} // namespace omx::viewer
