#pragma once

#include <QString>

// FFmpeg's messages as the video writer reports them: a failure's reason
// with what the libraries logged about it, nothing of theirs on standard
// error.
namespace omx::viewer::video {

// Routes the libraries' log into the last-logged error and clears it; call
// before a file is opened.
void takeLibraryLog();
// The library's reason for status, and what it logged with it.
QString libavReason(int status);
// The library's text for an error code alone.
QString avError(int code);

// Takes what is written on standard error (by any thread) for its lifetime,
// into a memory file; at the end the lines that report errors ("x264
// [error]: ...") become the last logged error, and the rest is written on
// standard error as it would have been.
class StandardErrorCapture {
public:
  StandardErrorCapture();
  ~StandardErrorCapture();
  StandardErrorCapture(const StandardErrorCapture&) = delete;
  StandardErrorCapture& operator=(const StandardErrorCapture&) = delete;

private:
  void closeAll();

  int memory_ = -1;
  int saved_ = -1;
};

} // namespace omx::viewer::video
