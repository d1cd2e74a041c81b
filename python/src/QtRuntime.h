#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include <QString>
#include <QStringList>

namespace omx::python {

// The Qt application of the module, on a thread of its own: whichever Python
// thread renders, the widgets, the view and the animator live on this one
// thread, which made the application. It draws on Qt's off-screen platform
// whatever the process's display, and at start loads the plug-in folder and
// chooses the default texture folder it is given. Started at the first run(),
// stopped by stop() (at the interpreter's exit).
class QtRuntime {
public:
  static QtRuntime& instance();

  // Where the plug-ins and the default textures are; used at start only.
  void setFolders(const QString& plugins, const QString& textures);

  // Queues job to run on the application's thread, after the jobs queued
  // before it, and returns at once.
  void post(std::function<void()> job);

  // What loading the plug-ins said (a library that did not load, a folder
  // that does not exist); read on the application's thread.
  const QStringList& startProblems() const { return problems_; }
  const QString& pluginFolder() const { return plugins_; }

  // Ends the application and its thread; a later post() starts them again.
  void stop();

private:
  QtRuntime() = default;
  ~QtRuntime();
  void start();
  void main();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  bool stopping_ = false;
  std::thread thread_;
  QString plugins_;
  QString textures_;
  QStringList problems_;
};

} // namespace omx::python
