/*
 * Turns the argument list into checked settings plus a verdict on what the program does next.
 * parse() declares the options, lets QCommandLineParser split the arguments, answers help and
 * version, takes the graph file, and then hands the parsed line to one reader per group of
 * options. The readers store what they accept straight into the object's fields, and some of them
 * test fields that an earlier reader filled, so their order matters. The first failure ends the
 * run with its reason in message_; fields stored before it keep their new values, so the settings
 * are complete once the outcome is Run.
 */
#include "ViewerOptions.h"

#include <ormel/RendererChoice.h>

#include <cmath>
#include <utility>

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <QRegularExpression>

#include "VideoWriter.h"

namespace omx::viewer {
namespace {

// One hour in milliseconds, 3,600,000, the upper bound of --after.
constexpr int MaximumDelay = 3600 * 1000;
constexpr int MaximumFrames = 100000;

// The bounds of the view options: past them a picture shows nothing
// useful (nodes over the whole view, labels larger than a node's row).
constexpr double MaximumScale = 100.0;
constexpr double MaximumNodePixels = 200.0;
constexpr double MinimumLabelPixels = 6.0;
constexpr double MaximumLabelPixels = 96.0;

// A finite number within [minimum, maximum] (above minimum when
// aboveMinimum), or false.
bool parseNumber(const QString& text, double minimum, double maximum, bool aboveMinimum, double* value) {
  bool ok = false;
  const double number = text.toDouble(&ok);
  if (!ok || !std::isfinite(number) || number < minimum || (aboveMinimum && number == minimum) || number > maximum)
    return false;
  *value = number;
  return true;
}

// A whole number from minimum to maximum, or false.
bool parseCount(const QString& text, int minimum, int maximum, int* value) {
  // toInt clears ok for a fraction such as "2.5", for trailing letters and for a number too large
  // for int, so the range test sees real whole numbers only. Both bounds are allowed values, and
  // *value stays untouched on failure.
  bool ok = false;
  const int number = text.toInt(&ok);
  if (!ok || number < minimum || number > maximum)
    return false;
  *value = number;
  return true;
}

} // namespace

// Every option of the command line, declared with its help text; the
// defaults in the texts are those of a fresh ViewerOptions.
struct ViewerOptions::Declared {
  // An option built with a third argument, the value's name in the help, takes a value; one
  // without it, such as --play, is a flag that the readers query with isSet() alone. The defaults
  // quoted in the texts are read from the object passed in, so for a fresh one the help says 4
  // seconds and 25 frames a second, and changing an initial value in the header changes the help
  // too.
  explicit Declared(const ViewerOptions& defaults)
      : sizeOption(
          "size", "Size of the window in pixels, for example 960x720 (the default).", "WIDTHxHEIGHT"),
      pluginsOption(
          "plugins",
          "Load the plug-ins of <dir> (default: the build tree's plugins folder next to the "
          "program's folder, else the installed lib/ormel/plugins).",
          "dir"),
      pluginsAlsoOption(
          "plugins-also",
          "Load the plug-ins of <dir> too, after those of the plug-in folder; may be given more "
          "than once.",
          "dir"),
      metricOption(
          "metric",
          "Animate in metric speed mode, with the numeric property <name> as the node metric (and "
          "as the edge metric).",
          "name"),
      playOption("play", "Press the animator's play button at start."),
      rendererOption(
          "renderer",
          "Draw the view with the GPU (OpenGL 3.3), the CPU, or auto: the GPU when it is not a software "
          "one (the default; the ORMEL_RENDERER environment variable gives it too). --screenshot, "
          "--record and --export draw on the CPU.",
          "cpu|gpu|auto"),
      screenshotOption(
          "screenshot", "Write the window to <file> (PNG) after --after milliseconds, then exit.",
          "file"),
      afterOption(
          "after", "Milliseconds of running before the screenshot (default 0).", "ms"),
      recordOption(
          "record",
          "Play, write the next --frames redraws of the view as <dir>/frame-0000.png and on, then "
          "exit.",
          "dir"),
      framesOption(
          "frames", QString("Number of frames to record (default %1).").arg(DefaultFrames), "n"),
      saveOption(
          "save", "Write the graph, as loaded, to <file> as GraphML (GEXF for a .gexf name), then exit.", "file"),
      nodeTextureOption(
          "node-texture",
          "Give every node the texture <texture>: an image file, or the name of a sheet of the "
          "default texture folder (for example node_pulse_blue_h10).",
          "texture"),
      edgeTextureOption(
          "edge-texture", "Give every edge the texture <texture>, as --node-texture does for nodes.",
          "texture"),
      noDefaultTexturesOption(
          "no-default-textures",
          "Show a graph whose file gives no texture without the default ones (this run only; "
          "View > Default textures keeps the choice)."),
      exportOption(
          "export",
          QString("Write --seconds of the animation to <file> at --fps frames a second, at the size "
                  "of --size, then exit. The format follows the extension: .%1 (NAME.png writes "
                  "NAME-0000.png and on).")
              .arg(VideoWriter::extensions().join(", .")),
          "file"),
      secondsOption(
          "seconds", QString("Length of the export in seconds (default %1).").arg(defaults.exportSeconds_), "s"),
      fpsOption(
          "fps", QString("Frames a second of the export (default %1, the animation's own rate).").arg(defaults.exportFps_),
          "n"),
      nodeScaleOption(
          "node-scale", "Draw the nodes <f> times their size (default 1).", "f"),
      minNodePixelsOption(
          "min-node-pixels",
          QString("Draw no node smaller than <n> pixels when the graph fits the view (default %1; 0 for no "
                  "minimum).")
              .arg(defaults.viewSettings_.minNodePixels),
          "n"),
      maxNodeShareOption(
          "max-node-share",
          QString("Draw no node larger than the share <f> of the view's shorter side when the graph fits the "
                  "view (default %1; 0 for no maximum).")
              .arg(defaults.viewSettings_.maxNodeShare),
          "f"),
      edgeScaleOption(
          "edge-scale", "Draw the edges <f> times their width (default 1).", "f"),
      labelsOption("labels", "Show the nodes' labels: on (the default) or off.", "on|off"),
      labelSizeOption(
          "label-size",
          QString("Largest label font, in pixels, from %1 to %2 (default %3).")
              .arg(MinimumLabelPixels)
              .arg(MaximumLabelPixels)
              .arg(defaults.viewSettings_.labelPixels),
          "n"),
      colourByOption(
          "colour-by",
          "Colour the nodes by the node property <name>, with a legend in the view and in what "
          "--screenshot, --record and --export write (for display only: --save and File > Save keep "
          "the file's colours).",
          "name"),
      colourEdgesByOption(
          "colour-edges-by", "Colour the edges by the edge property <name>, as --colour-by does the nodes.",
          "name"),
      nodesOption(
          "nodes",
          "With an edge table FILE: the node table <file> (an id column, x and y as positions, the other "
          "columns node properties).",
          "file"),
      undirectedOption(
          "undirected",
          "Read an edge table FILE's edges as undirected (they are directed, source to target, by default)."),
      timeStartOption(
          "time-start",
          "With a table: the column <col> says when each element starts to exist (without any of "
          "--time-start, --time-end and --time-at, columns named start/end, begin/from/to, time, "
          "timestamp or date are taken; a GEXF file gives its own times).",
          "col"),
      timeEndOption("time-end", "With --time-start: the column <col> says when each element ends (empty: never).",
                    "col"),
      timeAtOption("time-at", "With a table: the column <col> holds a moment for each element.", "col"),
      timeDurationOption(
          "time-duration", "With --time-at: each element lasts <d> time units from its moment (default 0).", "d"),
      timeValuesOption(
          "time-values",
          "Read values over time from <file>, a table of time, id and value (header time,id,value, or "
          "the first three columns), as the timed attribute <name> (default: the file's base name); "
          "metric mode can follow it.",
          "file[:name]"),
      timeOption(
          "time",
          "Show the graph at the moment <t>, in the axis' own text (a number, 2024-03-01, "
          "2024-03-01T12:00:00Z); with --screenshot, the picture shows that moment.",
          "t"),
      timeWindowOption(
          "time-window", "Show what exists from <w> time units before the current time up to it (default 0: at it).",
          "w"),
      timeAgeingOption("time-ageing",
                       "Fade elements in over <f> time units after they appear and out over <f> after they "
                       "leave, instead of showing and hiding them at once.",
                       "f"),
      timeRateOption(
          "time-rate",
          "Play time at <r> time units a second (days for dates, seconds for date-times; default: "
          "the whole time in 10 s); with --export, the rate of the exported time.",
          "r"),
      timePlayOption("time-play", "Play time at start."),
      timeFromOption(
          "time-from",
          "With --export: the exported time starts at <a> (default --time, else the first moment); frame k "
          "at F fps shows a + r * k / F. Without --seconds the length follows from --time-from, --time-to "
          "and --time-rate.",
          "a"),
      timeToOption("time-to", "With --export: the exported time ends at <b> (default the last moment).", "b"),
      noTimeLabelOption("no-time-label", "Show no time label in the view and in exported frames.") {}

  // Adds every option to parser.
  void addTo(QCommandLineParser& parser) const {
    // The list is kept by hand: a new option needs its member, its initializer and an entry here.
    // Without the entry the parser does not know the name and refuses a command line that uses it.
    for (const QCommandLineOption* option :
         {&sizeOption, &pluginsOption, &pluginsAlsoOption, &metricOption, &playOption, &rendererOption, &screenshotOption,
          &afterOption, &recordOption, &framesOption, &saveOption, &nodeTextureOption, &edgeTextureOption,
          &noDefaultTexturesOption, &exportOption, &secondsOption, &fpsOption, &nodeScaleOption,
          &minNodePixelsOption, &maxNodeShareOption, &edgeScaleOption, &labelsOption, &labelSizeOption,
          &colourByOption, &colourEdgesByOption, &nodesOption, &undirectedOption, &timeStartOption,
          &timeEndOption, &timeAtOption, &timeDurationOption, &timeValuesOption, &timeOption, &timeWindowOption,
          &timeAgeingOption, &timeRateOption, &timePlayOption, &timeFromOption, &timeToOption, &noTimeLabelOption})
      parser.addOption(*option);
  }

  // The readers query the parser with these objects instead of name strings, so a renamed option
  // is still found by its reader. The members are built in this declaration order, whatever the
  // order of the initializer list.
  const QCommandLineOption sizeOption;
  const QCommandLineOption pluginsOption;
  const QCommandLineOption pluginsAlsoOption;
  const QCommandLineOption metricOption;
  const QCommandLineOption playOption;
  const QCommandLineOption rendererOption;
  const QCommandLineOption screenshotOption;
  const QCommandLineOption afterOption;
  const QCommandLineOption recordOption;
  const QCommandLineOption framesOption;
  const QCommandLineOption saveOption;
  const QCommandLineOption nodeTextureOption;
  const QCommandLineOption edgeTextureOption;
  const QCommandLineOption noDefaultTexturesOption;
  const QCommandLineOption exportOption;
  const QCommandLineOption secondsOption;
  const QCommandLineOption fpsOption;
  const QCommandLineOption nodeScaleOption;
  const QCommandLineOption minNodePixelsOption;
  const QCommandLineOption maxNodeShareOption;
  const QCommandLineOption edgeScaleOption;
  const QCommandLineOption labelsOption;
  const QCommandLineOption labelSizeOption;
  const QCommandLineOption colourByOption;
  const QCommandLineOption colourEdgesByOption;
  const QCommandLineOption nodesOption;
  const QCommandLineOption undirectedOption;
  const QCommandLineOption timeStartOption;
  const QCommandLineOption timeEndOption;
  const QCommandLineOption timeAtOption;
  const QCommandLineOption timeDurationOption;
  const QCommandLineOption timeValuesOption;
  const QCommandLineOption timeOption;
  const QCommandLineOption timeWindowOption;
  const QCommandLineOption timeAgeingOption;
  const QCommandLineOption timeRateOption;
  const QCommandLineOption timePlayOption;
  const QCommandLineOption timeFromOption;
  const QCommandLineOption timeToOption;
  const QCommandLineOption noTimeLabelOption;
};

// Every path out of here that is not Run has set message_ first, either directly or through the
// reader that failed.
ViewerOptions::Outcome ViewerOptions::parse(const QStringList& arguments) {
  QCommandLineParser parser;
  parser.setApplicationDescription(
      "Shows a graph with animated node and edge textures: the GraphML file FILE, or an embedded "
      "sample graph. The interactor plug-ins of the plug-in folder are loaded at start, and the "
      "animator is active when it is among them.");
  // The returned option stands for the short and long help names only. Qt registers --help-all
  // beside it as a separate option, which is why it is asked for by name further down.
  const QCommandLineOption helpOption = parser.addHelpOption();
  const QCommandLineOption versionOption = parser.addVersionOption();
  // Built from this object before any reader changes it, so that the help shows the defaults and
  // not values from the command line being read.
  const Declared options(*this);
  options.addTo(parser);
  parser.addPositionalArgument(
      "FILE", "A graph file to show instead of the sample: GraphML, GEXF, GML, DOT, Pajek, an edge table "
      "or node-link or Cytoscape JSON.",
      "[FILE]");

  // parse() reports a failure to the caller, where Qt's process() would print the text and end the
  // program itself. An unknown option or a missing value fails here, before help is looked at, so
  // --help next to a misspelt option gives the error.
  if (!parser.parse(arguments)) {
    message_ = parser.errorText();
    return Outcome::Invalid;
  }
  // Answered before the values are checked: --help --size 1x1 shows the help and does not complain
  // about the size.
  if (parser.isSet(helpOption) || parser.isSet("help-all")) {
    message_ = parser.helpText();
    return Outcome::Answered;
  }
  if (parser.isSet(versionOption)) {
    message_ = QCoreApplication::applicationName() + ' ' + QCoreApplication::applicationVersion();
    return Outcome::Answered;
  }
  const QStringList positional = parser.positionalArguments();
  // The parser has already dropped the program name, so index 0 is FILE and index 1 is the first
  // argument too many, the one the message quotes.
  if (positional.size() > 1) {
    message_ = QString("Unexpected argument '%1': one graph file at most.").arg(positional.at(1));
    return Outcome::Invalid;
  }
  if (!positional.isEmpty()) {
    graphFile_ = positional.first();
    // An empty graphFile_ stands for the embedded sample, so an empty argument, as from an unset
    // shell variable in quotes, has to be refused or it would silently show the sample.
    if (graphFile_.isEmpty()) {
      message_ = "The graph file name is empty.";
      return Outcome::Invalid;
    }
  }
  // This needs graphFile_, so it follows the positional argument. Whether FILE really is an edge
  // table is not tested at this point, only that one is named.
  if (parser.isSet(options.nodesOption) || parser.isSet(options.undirectedOption)) {
    nodeFile_ = parser.value(options.nodesOption);
    undirected_ = parser.isSet(options.undirectedOption);
    if (graphFile_.isEmpty()) {
      // When both options are given without a FILE, the message names --nodes.
      message_ = QString("--%1 goes with an edge table FILE, and none is given.")
                     .arg(parser.isSet(options.nodesOption) ? "nodes" : "undirected");
      return Outcome::Invalid;
    }
    // value() is empty both for an option left out and for one given as --nodes=, so isSet() is
    // what tells the two apart.
    if (parser.isSet(options.nodesOption) && nodeFile_.isEmpty()) {
      message_ = "The node table's file name is empty.";
      return Outcome::Invalid;
    }
  }
  // The || chain stops at the first reader that fails, so message_ holds a single reason. Capture
  // has to come before export, which tests screenshotPath_ and recordDirectory_, and export before
  // time, which tests exportPath_. With time read first, a valid --export with --time-from would
  // be refused because exportPath_ would still be empty.
  if (!readWindowOptions(parser, options) || !readCaptureOptions(parser, options) ||
      !readTextureOptions(parser, options) || !readExportOptions(parser, options) ||
      !readDrawingOptions(parser, options) || !readTimeOptions(parser, options))
    return Outcome::Invalid;
  if (parser.isSet(options.saveOption)) {
    saveFile_ = parser.value(options.saveOption);
    if (saveFile_.isEmpty()) {
      message_ = "The file name to save to is empty.";
      return Outcome::Invalid;
    }
  }
  return Outcome::Run;
}

bool ViewerOptions::readWindowOptions(const QCommandLineParser& parser, const Declared& options) {
  if (parser.isSet(options.sizeOption)) {
    const QString text = parser.value(options.sizeOption);
    // At most five digits a side keep toInt() far from overflow. The anchors refuse extra text, so
    // "960x720" gives 960 and 720 while "960x720px" does not match.
    const QRegularExpressionMatch match =
        QRegularExpression("^(\\d{1,5})x(\\d{1,5})$").match(text);
    // Without a match the size is a default QSize, which is invalid, so one test below covers both
    // bad syntax and bad range. "50x720" matches but fails because 50 is under MinimumSide, 64.
    const QSize size = match.hasMatch()
                           ? QSize(match.captured(1).toInt(), match.captured(2).toInt())
                           : QSize();
    if (!size.isValid() || size.width() < MinimumSide || size.height() < MinimumSide ||
        size.width() > MaximumSide || size.height() > MaximumSide) {
      message_ = QString("Invalid window size '%1': expected WIDTHxHEIGHT, each from %2 to %3.")
                     .arg(text)
                     .arg(MinimumSide)
                     .arg(MaximumSide);
      return false;
    }
    windowSize_ = size;
  }
  if (parser.isSet(options.pluginsOption)) {
    pluginDirectory_ = parser.value(options.pluginsOption);
    if (pluginDirectory_.isEmpty()) {
      message_ = "The plug-in folder name is empty.";
      return false;
    }
  }
  // values() returns every occurrence in the order typed, which is the order promised for loading,
  // and an empty list when the option is absent.
  extraPluginDirectories_ = parser.values(options.pluginsAlsoOption);
  // A null QString compares equal to an empty one, so this finds an empty folder name anywhere in
  // the list.
  if (extraPluginDirectories_.contains(QString())) {
    message_ = "A --plugins-also folder name is empty.";
    return false;
  }
  if (parser.isSet(options.metricOption)) {
    metric_ = parser.value(options.metricOption);
    if (metric_.isEmpty()) {
      message_ = "The metric name is empty.";
      return false;
    }
  }
  // A plain assignment, so it has to run before readCaptureOptions(), which turns play_ on for
  // --record; run afterwards, it would switch that off again unless --play was given too.
  play_ = parser.isSet(options.playOption);
  // Without the option the && skips the parse and renderer_ keeps Auto.
  if (parser.isSet(options.rendererOption) &&
      !RendererChoice::parse(parser.value(options.rendererOption), &renderer_)) {
    message_ = QString("Invalid --renderer '%1': expected cpu, gpu or auto.").arg(parser.value(options.rendererOption));
    return false;
  }
  return true;
}

// Each dependent option is tested against the path stored just before it, so --screenshot is read
// before --after and --record before --frames. The order in which the user typed them does not
// matter, since the whole line is parsed by now.
bool ViewerOptions::readCaptureOptions(const QCommandLineParser& parser, const Declared& options) {
  if (parser.isSet(options.screenshotOption)) {
    screenshotPath_ = parser.value(options.screenshotOption);
    if (screenshotPath_.isEmpty()) {
      message_ = "The screenshot file name is empty.";
      return false;
    }
  }
  if (parser.isSet(options.afterOption)) {
    if (screenshotPath_.isEmpty()) {
      message_ = "--after goes with --screenshot.";
      return false;
    }
    // Zero is allowed and is also the default. A refused text leaves screenshotDelay_ as it was.
    if (!parseCount(parser.value(options.afterOption), 0, MaximumDelay, &screenshotDelay_)) {
      message_ = QString("Invalid delay '%1': expected milliseconds from 0 to %2.")
                     .arg(parser.value(options.afterOption))
                     .arg(MaximumDelay);
      return false;
    }
  }
  if (parser.isSet(options.recordOption)) {
    recordDirectory_ = parser.value(options.recordOption);
    if (recordDirectory_.isEmpty()) {
      message_ = "The record folder name is empty.";
      return false;
    }
    if (!screenshotPath_.isEmpty()) {
      message_ = "--record and --screenshot cannot be used together.";
      return false;
    }
    // What gets recorded is the view's next redraws, so the animation has to run even when --play
    // is not given.
    play_ = true;
  }
  if (parser.isSet(options.framesOption)) {
    if (recordDirectory_.isEmpty()) {
      message_ = "--frames goes with --record.";
      return false;
    }
    // At least one frame is required; without --frames the count stays at DefaultFrames, 50.
    if (!parseCount(parser.value(options.framesOption), 1, MaximumFrames, &recordFrames_)) {
      message_ = QString("Invalid frame count '%1': expected a number from 1 to %2.")
                     .arg(parser.value(options.framesOption))
                     .arg(MaximumFrames);
      return false;
    }
  }
  return true;
}

bool ViewerOptions::readTextureOptions(const QCommandLineParser& parser, const Declared& options) {
  // Each pair ties an option to the field it fills, so both textures share one check. The text is
  // stored as typed: whether it names a file or a sheet is not decided here, only that it is not
  // empty.
  for (const auto& [option, value] : {std::pair{&options.nodeTextureOption, &nodeTexture_},
                                      std::pair{&options.edgeTextureOption, &edgeTexture_}}) {
    if (!parser.isSet(*option))
      continue;
    *value = parser.value(*option);
    if (value->isEmpty()) {
      message_ = QString("The texture of --%1 is empty.").arg(option->names().first());
      return false;
    }
  }
  // The option is a negative one, so its absence gives true.
  defaultTextures_ = !parser.isSet(options.noDefaultTexturesOption);
  return true;
}

bool ViewerOptions::readExportOptions(const QCommandLineParser& parser, const Declared& options) {
  if (parser.isSet(options.exportOption)) {
    exportPath_ = parser.value(options.exportOption);
    // Needed only as the place formatOf() writes to; the call is made to check the extension, and
    // the result is dropped.
    VideoWriter::Format format;
    if (exportPath_.isEmpty()) {
      message_ = "The export file name is empty.";
      return false;
    }
    // formatOf() is handed message_ for its reason, so nothing is set here before returning. The
    // empty name is caught earlier to get a message of its own.
    if (!VideoWriter::formatOf(exportPath_, &format, &message_))
      return false;
    if (!screenshotPath_.isEmpty() || !recordDirectory_.isEmpty()) {
      message_ = "--export cannot be used with --screenshot or --record.";
      return false;
    }
  }
  // Checked before the values are read: --fps abc without --export is told about the missing
  // --export, not about the bad number.
  for (const QCommandLineOption* option : {&options.secondsOption, &options.fpsOption}) {
    if (parser.isSet(*option) && exportPath_.isEmpty()) {
      message_ = QString("--%1 goes with --export.").arg(option->names().first());
      return false;
    }
  }
  if (parser.isSet(options.secondsOption)) {
    bool ok = false;
    const double seconds = parser.value(options.secondsOption).toDouble(&ok);
    if (!ok || !(seconds > 0.0) || seconds > MaximumSeconds) {
      message_ = QString("Invalid length '%1': expected seconds above 0, up to %2.")
                     .arg(parser.value(options.secondsOption))
                     .arg(MaximumSeconds);
      return false;
    }
    exportSeconds_ = seconds;
    // Separates a typed --seconds 4 from the default of 4.0, which exportSeconds_ alone cannot do.
    exportSecondsGiven_ = true;
  }
  if (parser.isSet(options.fpsOption) &&
      !parseCount(parser.value(options.fpsOption), 1, MaximumFps, &exportFps_)) {
    message_ = QString("Invalid frame rate '%1': expected a number from 1 to %2.")
                   .arg(parser.value(options.fpsOption))
                   .arg(MaximumFps);
    return false;
  }
  // Has to follow both options, since either one changes the product. At 25 frames a second, 0.01
  // s makes 0.25 of a frame and is refused, while 0.03 s makes 0.75 and passes; the defaults give
  // 4.0 * 25 = 100.
  if (!exportPath_.isEmpty() && exportSeconds_ * exportFps_ < 0.5) {
    message_ = QString("%1 s at %2 frames a second is no frame.").arg(exportSeconds_).arg(exportFps_);
    return false;
  }
  return true;
}

bool ViewerOptions::readDrawingOptions(const QCommandLineParser& parser, const Declared& options) {
  // One row for each numeric drawing option, so that a new one needs a row and no new code. The
  // scales exclude 0, as a factor of 0 would leave nothing to draw; for --min-node-pixels and
  // --max-node-share 0 is a valid value that means no limit.
  const struct {
    const QCommandLineOption* option;
    double minimum, maximum;
    bool aboveMinimum;
    // Points into viewSettings_, so parseNumber() stores an accepted number directly and an absent
    // or refused one leaves the default.
    double* value;
    // Here %1 and %2 stand for the row's minimum and maximum, not for the arguments of the message
    // that the text ends up in.
    const char* expected;
  } numbers[] = {
      {&options.nodeScaleOption, 0.0, MaximumScale, true, &viewSettings_.nodeScale, "a factor above 0, up to %2"},
      {&options.minNodePixelsOption, 0.0, MaximumNodePixels, false, &viewSettings_.minNodePixels, "pixels from 0 to %2"},
      {&options.maxNodeShareOption, 0.0, 1.0, false, &viewSettings_.maxNodeShare, "a share from 0 to %2"},
      {&options.edgeScaleOption, 0.0, MaximumScale, true, &viewSettings_.edgeScale, "a factor above 0, up to %2"},
      {&options.labelSizeOption, MinimumLabelPixels, MaximumLabelPixels, false, &viewSettings_.labelPixels,
       "pixels from %1 to %2"},
  };
  for (const auto& number : numbers) {
    if (!parser.isSet(*number.option))
      continue;
    const QString text = parser.value(*number.option);
    if (!parseNumber(text, number.minimum, number.maximum, number.aboveMinimum, number.value)) {
      // The bounds are put into the expected text first, then arg() with three strings fills the
      // message in one pass, so a percent sign in what the user typed is not taken for a
      // placeholder. --label-size 5 gives "Invalid --label-size '5': expected pixels from 6 to
      // 96."
      message_ = QString("Invalid --%1 '%2': expected %3.")
                     .arg(number.option->names().first(), text,
                          QString(number.expected)
                              .replace("%1", QString::number(number.minimum))
                              .replace("%2", QString::number(number.maximum)));
      return false;
    }
  }
  if (parser.isSet(options.labelsOption)) {
    const QString text = parser.value(options.labelsOption);
    // The comparison is exact, so "On" or "1" is refused.
    if (text != "on" && text != "off") {
      message_ = QString("Invalid --labels '%1': expected on or off.").arg(text);
      return false;
    }
    viewSettings_.labels = text == "on";
  }
  // Only emptiness is checked: the graph has not been read yet, so whether it has such a property
  // cannot be known here.
  for (const auto& [option, value] : {std::pair{&options.colourByOption, &colourBy_},
                                      std::pair{&options.colourEdgesByOption, &colourEdgesBy_}}) {
    if (!parser.isSet(*option))
      continue;
    *value = parser.value(*option);
    if (value->isEmpty()) {
      message_ = QString("The property of --%1 is empty.").arg(option->names().first());
      return false;
    }
  }
  return true;
}

bool ViewerOptions::readTimeOptions(const QCommandLineParser& parser, const Declared& options) {
  // These values stay text because their meaning depends on the graph's time axis: the same option
  // may hold a plain number or a date.
  const std::pair<const QCommandLineOption*, QString*> texts[] = {
      {&options.timeStartOption, &time_.columns.start}, {&options.timeEndOption, &time_.columns.end},
      {&options.timeAtOption, &time_.columns.at},       {&options.timeDurationOption, &time_.duration},
      {&options.timeOption, &time_.at},                 {&options.timeWindowOption, &time_.window},
      {&options.timeAgeingOption, &time_.ageing},       {&options.timeRateOption, &time_.rate},
      {&options.timeFromOption, &time_.from},
      {&options.timeToOption, &time_.to}};
  for (const auto& [option, value] : texts) {
    if (!parser.isSet(*option))
      continue;
    *value = parser.value(*option).trimmed();
    // Tested after trimming, so a value of blanks counts as empty. Once the loop is through, a
    // non-empty field means that its option was given, and the combination tests below rely on
    // that.
    if (value->isEmpty()) {
      message_ = QString("The value of --%1 is empty.").arg(option->names().first());
      return false;
    }
  }
  // Comes before the --time-end test, so --time-at with --time-end is reported as a conflict and
  // not as a missing --time-start.
  if (!time_.columns.at.isEmpty() && (!time_.columns.start.isEmpty() || !time_.columns.end.isEmpty())) {
    message_ = "--time-at cannot be used with --time-start or --time-end: an element has a moment or an interval.";
    return false;
  }
  if (!time_.columns.end.isEmpty() && time_.columns.start.isEmpty()) {
    message_ = "--time-end goes with --time-start.";
    return false;
  }
  if (!time_.duration.isEmpty() && time_.columns.at.isEmpty()) {
    message_ = "--time-duration goes with --time-at.";
    return false;
  }
  if (parser.isSet(options.timeValuesOption)) {
    const QString text = parser.value(options.timeValuesOption);
    // FILE:NAME, unless what follows the last colon is a path's part.
    const int colon = text.lastIndexOf(':');
    // "values.csv:load" splits into the file values.csv and the name load. In "data:v2/values.csv"
    // a slash follows the last colon, so the whole text is the file and the name is its base name,
    // values. Without a colon lastIndexOf() gives -1 and the text is taken whole as well.
    const bool named = colon >= 0 && !text.mid(colon + 1).contains('/');
    time_.valuesFile = named ? text.left(colon) : text;
    time_.valuesName = named ? text.mid(colon + 1) : QFileInfo(text).completeBaseName();
    // Catches a missing half on either side of the colon: ":load" leaves no file and "values.csv:"
    // no name.
    if (time_.valuesFile.isEmpty() || time_.valuesName.isEmpty()) {
      message_ = QString("Invalid --time-values '%1': expected FILE or FILE:NAME.").arg(text);
      return false;
    }
  }
  // exportPath_ was filled by readExportOptions(). The two moments are already stored in time_ by
  // now, but the Invalid outcome that follows keeps the viewer from starting with them.
  for (const QCommandLineOption* option : {&options.timeFromOption, &options.timeToOption}) {
    if (parser.isSet(*option) && exportPath_.isEmpty()) {
      message_ = QString("--%1 goes with --export.").arg(option->names().first());
      return false;
    }
  }
  // Separate from play_: this one plays the graph's time, while --play presses the animator's
  // button, and neither sets the other.
  time_.play = parser.isSet(options.timePlayOption);
  time_.label = !parser.isSet(options.noTimeLabelOption);
  return true;
}

} // namespace omx::viewer
