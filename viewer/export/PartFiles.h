#pragma once

#include <signal.h>

#include <QString>

class QDir;

namespace omx::viewer {

// The temporary files and folders that saving and exporting write beside
// their target until it is complete ("parts"). Each is named
// .NAME.ormel-PID-XXXXXX.part after the target and the process that makes
// it, so that the viewer tells its own from anything else: a part of a
// process that is gone (killed, or stopped before it could clean up) is
// removed by the next run that writes into the same folder, and a running
// process removes its own when SIGINT, SIGTERM or SIGHUP stops it.
class PartFiles {
public:
  // The name template (for QTemporaryFile or QTemporaryDir) of a part in
  // folder for a target named name.
  static QString templateFor(const QDir& folder, const QString& name);
  // True for a file name of a part's pattern; *pid is then its process.
  static bool isPartName(const QString& fileName, long long* pid);
  // Removes the parts in folder whose process is no longer running. Only
  // names of the exact pattern are touched; the parts of running processes
  // (this one included) stay.
  static void removeStale(const QDir& folder);

  // Records a part file, removed if a stopping signal comes before
  // forget(slot). The slot, or -1 when too many are recorded at once (the
  // stale clean-up of a later run then covers it).
  static int addFile(const QString& path);
  // Records a part folder that holds frames named prefix + a four-digit (or
  // longer) index + ".png": a stopping signal removes the first count of
  // them (setFrameCount()) and the folder.
  static int addFolder(const QString& path, const QString& framePrefix);
  static void setFrameCount(int slot, int count);
  // Stops recording slot (-1 is ignored).
  static void forget(int slot);

  // Installs the handlers that remove the recorded parts on SIGINT,
  // SIGTERM and SIGHUP and then let the signal stop the process as it would
  // have. A signal that is ignored stays ignored.
  static void removeOnStoppingSignals();

  // Holds SIGINT, SIGTERM and SIGHUP back in this thread for its lifetime,
  // so that a group of renames that swaps files in is done whole; a signal
  // that came meanwhile is delivered at the end.
  class SignalHold {
  public:
    SignalHold();
    ~SignalHold();
    SignalHold(const SignalHold&) = delete;
    SignalHold& operator=(const SignalHold&) = delete;

  private:
    sigset_t saved_;
  };
};

} // namespace omx::viewer
