/*
 * Keeps one last-error text behind a mutex, fed by FFmpeg's log callback and by error lines
 * captured from standard error. takeLibraryLog() installs the callback and empties the text, and
 * libavReason() then adds whatever has arrived to the library's own description of a status code.
 * Reading does not clear the text.
 */
#include "LibavMessages.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <mutex>

#include <QByteArray>
#include <QList>

extern "C" {
#include <libavutil/error.h>
#include <libavutil/log.h>
}

namespace omx::viewer::video {
namespace {

// The last error that FFmpeg's libraries logged since clearLogged(): an
// encoder often tells only there why it failed (libx264: "malloc of size
// ... failed") and returns a generic code. Encoders log from their own
// threads too.
std::mutex logMutex;
QString lastLogged;

void logCallback(void* object, int level, const char* format, va_list arguments) {
  // Lower levels are more severe, and FFmpeg leaves this filtering to a custom callback.
  if (level > AV_LOG_ERROR)
    return;
  char text[1024];
  std::vsnprintf(text, sizeof text, format, arguments);
  // By FFmpeg's convention, a logging object begins with a pointer to its AVClass.
  const AVClass* kind = object ? *static_cast<AVClass**>(object) : nullptr;
  QString line = QString::fromUtf8(text).trimmed();
  if (kind && kind->item_name)
    line = QString("%1: %2").arg(QString::fromUtf8(kind->item_name(object)), line);
  const std::lock_guard<std::mutex> lock(logMutex);
  lastLogged = line;
}

void clearLogged() {
  const std::lock_guard<std::mutex> lock(logMutex);
  lastLogged.clear();
}

} // namespace

QString avError(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return QString::fromLocal8Bit(text);
}

void takeLibraryLog() {
  av_log_set_level(AV_LOG_ERROR);
  av_log_set_callback(logCallback);
  clearLogged();
}

QString libavReason(int status) {
  QString reason = avError(status);
  const std::lock_guard<std::mutex> lock(logMutex);
  // Text already part of the reason is not repeated in brackets.
  if (!lastLogged.isEmpty() && !reason.contains(lastLogged))
    reason += QString(" (%1)").arg(lastLogged);
  return reason;
}

StandardErrorCapture::StandardErrorCapture() {
  std::fflush(stderr);
  memory_ = memfd_create("ormel-encoder-messages", MFD_CLOEXEC);
  saved_ = memory_ >= 0 ? dup(STDERR_FILENO) : -1;
  // After a failure both descriptors are -1, which tells the destructor that nothing was
  // redirected.
  if (saved_ < 0 || dup2(memory_, STDERR_FILENO) < 0) {
    closeAll();
    return;
  }
}

StandardErrorCapture::~StandardErrorCapture() {
  if (saved_ < 0)
    return;
  // Flushed before the switch back, so that pending text still lands in the memory file.
  std::fflush(stderr);
  dup2(saved_, STDERR_FILENO);
  QByteArray text;
  char chunk[4096];
  // Writing left the shared offset at the end.
  lseek(memory_, 0, SEEK_SET);
  for (ssize_t n; (n = read(memory_, chunk, sizeof chunk)) > 0;)
    text.append(chunk, static_cast<int>(n));
  closeAll();
  QByteArray rest;
  for (const QByteArray& line : text.split('\n')) {
    if (line.contains("[error]")) {
      const std::lock_guard<std::mutex> lock(logMutex);
      lastLogged = QString::fromLocal8Bit(line).trimmed();
    } else if (!line.isEmpty()) {
      // Splitting "a\n" also yields an empty piece, which would otherwise add a blank line.
      rest += line + '\n';
    }
  }
  if (!rest.isEmpty() && write(STDERR_FILENO, rest.constData(), static_cast<std::size_t>(rest.size())) < 0)
    return;
}

void StandardErrorCapture::closeAll() {
  if (memory_ >= 0)
    close(memory_);
  if (saved_ >= 0)
    close(saved_);
  memory_ = saved_ = -1;
}

} // namespace omx::viewer::video
