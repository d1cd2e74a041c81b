/*
 * Turns the command line into an outcome for the caller: run, answered or invalid. Nothing is
 * printed here and the program is not ended; text for the user is left in message_. The checks run
 * in a fixed order and the first that applies decides, so a request for help wins over a bad
 * window size.
 */
#include "ViewerOptions.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QRegularExpression>

namespace omx::viewer {
namespace {

constexpr int MinimumSide = 64;
constexpr int MaximumSide = 8192;

} // namespace

ViewerOptions::Outcome ViewerOptions::parse(const QStringList& arguments) {
  QCommandLineParser parser;
  parser.setApplicationDescription("Shows a graph with animated node and edge textures; "
                                   "for now, an embedded sample graph.");
  const QCommandLineOption helpOption = parser.addHelpOption();
  const QCommandLineOption versionOption = parser.addVersionOption();
  const QCommandLineOption screenshotOption(
      "screenshot", "Show the window once, write what it shows to <file> (PNG) and exit.", "file");
  const QCommandLineOption sizeOption(
      "size", "Size of the window in pixels, for example 960x720 (the default).", "WIDTHxHEIGHT");
  parser.addOption(screenshotOption);
  parser.addOption(sizeOption);

  // parse only reports errors, whereas QCommandLineParser::process would print them and exit.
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
  if (!parser.positionalArguments().isEmpty()) {
    message_ = QString("Unexpected argument '%1'.").arg(parser.positionalArguments().first());
    return Outcome::Invalid;
  }
  if (parser.isSet(sizeOption)) {
    const QString text = parser.value(sizeOption);
    // Five digits at most, so toInt cannot overflow. Text that does not match gives a default
    // QSize, which is invalid and is refused below.
    const QRegularExpressionMatch match =
        QRegularExpression("^(\\d{1,5})x(\\d{1,5})$").match(text);
    const QSize size = match.hasMatch()
                           ? QSize(match.captured(1).toInt(), match.captured(2).toInt())
                           : QSize();
    // Both limits are allowed values: 64x8192 passes, 63x720 does not.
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
  if (parser.isSet(screenshotOption)) {
    screenshotPath_ = parser.value(screenshotOption);
    // An option given as "--screenshot=" is set but has no value.
    if (screenshotPath_.isEmpty()) {
      message_ = "The screenshot file name is empty.";
      return Outcome::Invalid;
    }
  }
  return Outcome::Run;
}

} // namespace omx::viewer
