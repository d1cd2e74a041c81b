#include "QtRuntime.h"

#include <memory>

#include <QApplication>

#include "PluginFolder.h"
#include "TextureLibrary.h"

namespace omx::python {

QtRuntime& QtRuntime::instance() {
  static QtRuntime runtime;
  return runtime;
}

QtRuntime::~QtRuntime() {
  // At exit without stop() (the interpreter gone first): the thread cannot
  // be joined safely any more, so it is left to end with the process.
  if (thread_.joinable())
    thread_.detach();
}

void QtRuntime::setFolders(const QString& plugins, const QString& textures) {
  const std::lock_guard<std::mutex> lock(mutex_);
  plugins_ = plugins;
  textures_ = textures;
}

void QtRuntime::post(std::function<void()> job) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!thread_.joinable()) {
    stopping_ = false;
    thread_ = std::thread([this] { main(); });
  }
  jobs_.push_back(std::move(job));
  wake_.notify_one();
}

void QtRuntime::stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!thread_.joinable())
      return;
    stopping_ = true;
    wake_.notify_one();
  }
  thread_.join();
}

void QtRuntime::main() {
  // The off-screen platform whatever DISPLAY or QT_QPA_PLATFORM say: a
  // script or a notebook renders files, and no window may show.
  static int argc = 3;
  static char name[] = "ormel";
  static char platformOption[] = "-platform";
  static char platform[] = "offscreen";
  static char* argv[] = {name, platformOption, platform, nullptr};
  auto app = std::make_unique<QApplication>(argc, argv);
  QCoreApplication::setOrganizationName("Ormel");
  QCoreApplication::setApplicationName("ormel-python");
  viewer::TextureLibrary::setDefaultFolder(textures_);
  problems_.clear();
  viewer::PluginFolder::load(plugins_, &problems_);

  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      if (jobs_.empty())
        break;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    job();
    // Deletions the job's widgets asked for (deleteLater) happen here, not
    // at the next job.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
  }
  app.reset();
}

} // namespace omx::python
