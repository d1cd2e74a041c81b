#include "PartFiles.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace omx::viewer {
namespace {

// What a signal handler may read: fixed slots in static memory, each
// published by its state only once its text is complete.
enum SlotState : int { Free, Filling, File, Folder };

struct Slot {
  std::atomic<int> state{Free};
  std::atomic<int> frames{0};
  char path[PATH_MAX];
  char prefix[PATH_MAX]; // of a folder's frames: the folder, '/', the name's start
};

constexpr int SlotCount = 32;
Slot parts[SlotCount];

constexpr int StoppingSignals[] = {SIGINT, SIGTERM, SIGHUP};

static_assert(std::atomic<int>::is_always_lock_free, "the signal handler reads the slots' atomics");

bool copyPath(const QString& text, char* target) {
  const QByteArray bytes = QFile::encodeName(text);
  if (bytes.size() >= PATH_MAX)
    return false;
  std::memcpy(target, bytes.constData(), static_cast<std::size_t>(bytes.size()) + 1);
  return true;
}

int claim(const QString& path) {
  for (int i = 0; i < SlotCount; ++i) {
    int expected = Free;
    if (!parts[i].state.compare_exchange_strong(expected, Filling))
      continue;
    if (!copyPath(path, parts[i].path)) {
      parts[i].state.store(Free);
      return -1;
    }
    parts[i].frames.store(0);
    return i;
  }
  return -1;
}

// Async-signal-safe: unlink() and rmdir() only, on names built in a buffer
// of the stack.
void removeFrames(const Slot& slot) {
  char name[PATH_MAX + 32];
  const std::size_t length = std::strlen(slot.prefix);
  if (length + 24 >= sizeof name)
    return;
  std::memcpy(name, slot.prefix, length);
  const int count = slot.frames.load();
  for (int index = 0; index < count; ++index) {
    char digits[16];
    int n = 0;
    for (int value = index; value > 0 || n < 4; value /= 10)
      digits[n++] = static_cast<char>('0' + value % 10);
    std::size_t at = length;
    while (n > 0)
      name[at++] = digits[--n];
    std::memcpy(name + at, ".png", 5);
    unlink(name);
  }
}

// While a SignalHold is alive anywhere, a stopping signal waits in
// heldSignal, whichever thread it reaches, so that a swap is not cut short.
std::atomic<int> holds{0};
std::atomic<int> heldSignal{0};

void removeAndStop(int signal) {
  for (Slot& slot : parts) {
    const int state = slot.state.load();
    if (state == File) {
      unlink(slot.path);
    } else if (state == Folder) {
      removeFrames(slot);
      rmdir(slot.path);
    }
  }
  // Raised again with the default action, the signal stops the process as
  // it would have without the handler.
  struct sigaction standard = {};
  standard.sa_handler = SIG_DFL;
  sigemptyset(&standard.sa_mask);
  sigaction(signal, &standard, nullptr);
  raise(signal);
}

void onStoppingSignal(int signal) {
  const int savedErrno = errno;
  if (holds.load() > 0)
    heldSignal.store(signal);
  else
    removeAndStop(signal);
  errno = savedErrno;
}

} // namespace

QString PartFiles::templateFor(const QDir& folder, const QString& name) {
  return folder.filePath(QString(".%1.ormel-%2-XXXXXX.part").arg(name).arg(static_cast<long long>(getpid())));
}

bool PartFiles::isPartName(const QString& fileName, long long* pid) {
  static const QRegularExpression pattern("^\\..+\\.ormel-([1-9][0-9]{0,9})-[A-Za-z0-9]{6}\\.part$");
  const QRegularExpressionMatch match = pattern.match(fileName);
  if (!match.hasMatch())
    return false;
  *pid = match.captured(1).toLongLong();
  return true;
}

void PartFiles::removeStale(const QDir& folder) {
  const QFileInfoList entries =
      folder.entryInfoList({"*.part"}, QDir::Files | QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  for (const QFileInfo& entry : entries) {
    long long pid = 0;
    if (!isPartName(entry.fileName(), &pid) || pid == getpid())
      continue;
    // Gone only when the system says there is no such process; a process
    // of another user (EPERM) is running.
    if (kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH)
      continue;
    if (entry.isDir() && !entry.isSymLink())
      QDir(entry.filePath()).removeRecursively();
    else
      QFile::remove(entry.filePath());
  }
}

int PartFiles::addFile(const QString& path) {
  const int slot = claim(path);
  if (slot >= 0)
    parts[slot].state.store(File);
  return slot;
}

int PartFiles::addFolder(const QString& path, const QString& framePrefix) {
  const int slot = claim(path);
  if (slot < 0)
    return -1;
  if (!copyPath(QDir(path).filePath(framePrefix), parts[slot].prefix)) {
    parts[slot].state.store(Free);
    return -1;
  }
  parts[slot].state.store(Folder);
  return slot;
}

void PartFiles::setFrameCount(int slot, int count) {
  if (slot >= 0 && slot < SlotCount)
    parts[slot].frames.store(count);
}

void PartFiles::forget(int slot) {
  if (slot >= 0 && slot < SlotCount)
    parts[slot].state.store(Free);
}

void PartFiles::removeOnStoppingSignals() {
  for (const int signal : StoppingSignals) {
    struct sigaction current = {};
    if (sigaction(signal, nullptr, &current) != 0 || current.sa_handler == SIG_IGN)
      continue;
    struct sigaction action = {};
    action.sa_handler = onStoppingSignal;
    sigemptyset(&action.sa_mask);
    for (const int other : StoppingSignals)
      sigaddset(&action.sa_mask, other);
    action.sa_flags = SA_RESTART;
    sigaction(signal, &action, nullptr);
  }
}

PartFiles::SignalHold::SignalHold() {
  sigset_t held;
  sigemptyset(&held);
  for (const int signal : StoppingSignals)
    sigaddset(&held, signal);
  pthread_sigmask(SIG_BLOCK, &held, &saved_);
  holds.fetch_add(1);
}

PartFiles::SignalHold::~SignalHold() {
  if (holds.fetch_sub(1) == 1) {
    const int signal = heldSignal.exchange(0);
    if (signal != 0)
      removeAndStop(signal);
  }
  pthread_sigmask(SIG_SETMASK, &saved_, nullptr);
}

} // namespace omx::viewer
