#pragma once

#include <QSize>
#include <QString>
#include <QStringList>

namespace omx::viewer {

// The viewer's command line:
//   ormel-viewer [--size WIDTHxHEIGHT] [--screenshot FILE]
class ViewerOptions {
public:
  enum class Outcome {
    Run,      // the options are valid: start the viewer
    Answered, // --help or --version: the answer is in message()
    Invalid,  // a bad command line: the reason is in message()
  };

  // Reads the arguments, the program name first.
  Outcome parse(const QStringList& arguments);

  // Empty when the viewer should stay open instead.
  const QString& screenshotPath() const { return screenshotPath_; }
  const QSize& windowSize() const { return windowSize_; }
  const QString& message() const { return message_; }

private:
  QString screenshotPath_;
  QSize windowSize_{960, 720};
  QString message_;
};

} // namespace omx::viewer
