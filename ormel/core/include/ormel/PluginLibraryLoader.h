#pragma once

#include <ormel/CoreExport.h>

#include <string>

namespace omx {

// Loads plug-in libraries; their static factories register with the
// PluginLister while they load. Loaded libraries stay loaded for the life of
// the process, since their factories must stay valid.
class ORMEL_CORE_EXPORT PluginLibraryLoader {
public:
  // Loads one shared library. False, with a message naming the file in
  // *error (when error is not null), when the file is not a loadable library,
  // when it registers no plug-in, or when it was already loaded. On success
  // *error is empty, unless some of the library's plug-ins were refused (a
  // name already registered, say): it then says which and why.
  static bool loadPluginLibrary(const std::string& path, std::string* error);

  // Loads every regular file of the directory, in name order. Returns how many
  // loaded; the messages of those that did not are appended to *errors, one a
  // line. A directory that cannot be read gives 0 and a message.
  static unsigned loadPlugins(const std::string& directory, std::string* errors);
};

} // namespace omx
