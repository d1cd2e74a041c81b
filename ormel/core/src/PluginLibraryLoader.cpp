#include <ormel/PluginLibraryLoader.h>

#include <dirent.h>
#include <dlfcn.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include <ormel/PluginLister.h>

namespace omx {
namespace {

// One load at a time, so that registrations go to the library that made them.
// Recursive: a library's initialisation may itself load plug-in libraries.
// Never destroyed, since plug-in libraries may load others from their statics.
std::recursive_mutex& loadMutex() {
  static std::recursive_mutex* const instance = new std::recursive_mutex;
  return *instance;
}

bool canonicalPath(const std::string& path, std::string* canonical, std::string* reason) {
  std::unique_ptr<char, decltype(&std::free)> resolved(realpath(path.c_str(), nullptr),
                                                       &std::free);
  if (!resolved) {
    *reason = std::strerror(errno);
    return false;
  }
  *canonical = resolved.get();
  return true;
}

std::string joined(const std::vector<std::string>& parts) {
  std::string text;
  for (const std::string& part : parts) {
    if (!text.empty())
      text += "; ";
    text += part;
  }
  return text;
}

void setError(std::string* error, const std::string& message) {
  if (error)
    *error = message;
}

} // namespace

bool PluginLibraryLoader::loadPluginLibrary(const std::string& path, std::string* error) {
  std::string canonical;
  std::string reason;
  if (!canonicalPath(path, &canonical, &reason)) {
    setError(error, path + ": not a loadable library (" + reason + ")");
    return false;
  }

  std::lock_guard<std::recursive_mutex> lock(loadMutex());
  // Libraries that registered something are never closed, so asking the
  // system loader finds every one loaded before, under whatever name (a link,
  // a path with "..") it came. It also finds one that the process got some
  // other way (linked to the program): its initialisation would not run
  // again, so it could not register anything now.
  if (void* present = dlopen(canonical.c_str(), RTLD_NOW | RTLD_NOLOAD)) {
    dlclose(present);
    setError(error, path + ": already loaded");
    return false;
  }

  PluginLister::beginLibrary(canonical);
  // The canonical path, never the bare name: dlopen would search the system's
  // library folders for a name without a slash.
  void* handle = dlopen(canonical.c_str(), RTLD_NOW | RTLD_LOCAL);
  const char* const dlError = handle ? nullptr : dlerror();
  std::vector<std::string> rejected;
  const unsigned kept = PluginLister::endLibrary(&rejected);

  if (!handle) {
    reason = dlError ? dlError : "unknown error";
    // The loader's text usually starts with the file name, which the message
    // already gives; a text naming another file (a missing dependency) stays whole.
    const std::string self = canonical + ": ";
    if (reason.compare(0, self.size(), self) == 0)
      reason.erase(0, self.size());
    setError(error, path + ": not a loadable library (" + reason + ")");
    return false;
  }
  if (kept == 0) {
    // Nothing of it is referenced, so it can go again.
    dlclose(handle);
    std::string message = path + ": registers no plug-in";
    if (!rejected.empty())
      message += " (" + joined(rejected) + ")";
    setError(error, message);
    return false;
  }

  // The handle is deliberately never closed: the registry keeps the library's
  // factories for the rest of the process. When some of its plug-ins were
  // turned away the load still succeeded, but the user must hear why.
  setError(error, rejected.empty() ? std::string() : path + ": " + joined(rejected));
  return true;
}

unsigned PluginLibraryLoader::loadPlugins(const std::string& directory, std::string* errors) {
  std::vector<std::string> names;
  {
    std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(directory.c_str()), &closedir);
    if (!dir) {
      if (errors)
        *errors += directory + ": not a readable directory\n";
      return 0;
    }
    while (const dirent* entry = readdir(dir.get())) {
      // Hidden files (editor backups, ".", "..") are never plug-ins.
      if (entry->d_name[0] != '.')
        names.emplace_back(entry->d_name);
    }
  }
  std::sort(names.begin(), names.end());

  const std::string prefix =
      (!directory.empty() && directory.back() == '/') ? directory : directory + "/";
  unsigned count = 0;
  for (const std::string& name : names) {
    const std::string path = prefix + name;
    struct stat info;
    // stat, not lstat: a link to a library counts as the library; folders and
    // dangling links are passed over.
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
      continue;
    std::string error;
    if (loadPluginLibrary(path, &error))
      ++count;
    if (errors && !error.empty())
      *errors += error + "\n";
  }
  return count;
}

} // namespace omx
