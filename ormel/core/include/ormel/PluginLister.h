#pragma once

#include <list>
#include <string>
#include <vector>

#include <ormel/PluginDescription.h>

namespace omx {

class FactoryInterface;
class Plugin;
class PluginContext;

// The process-wide registry of plug-in factories, shared by the host and
// every plug-in library (it lives in the core shared library).
class PluginLister {
public:
  // Keeps the factory (not owned) under the name of the objects it makes.
  // Safe to call from a library's static initialisation, before any
  // application object exists. A null factory, one that makes no object, or
  // one whose plug-in name is already registered is not kept; the reason is
  // reported to the library loader that is loading it, if any.
  static void registerPlugin(FactoryInterface* factory);

  // Names of the registered plug-ins, in ascending order.
  static std::list<std::string> availablePlugins();
  static bool pluginExists(const std::string& name);
  // A new object of that plug-in, owned by the caller; null for an unknown name.
  static Plugin* getPluginObject(const std::string& name, PluginContext* context = nullptr);
  // The registered plug-in's metadata; null for an unknown name.
  static const PluginDescription* pluginInformation(const std::string& name);

private:
  friend class PluginLibraryLoader;
  // Registrations between the two calls are attributed to that library.
  static void beginLibrary(const std::string& path);
  // The number of factories kept since beginLibrary, and why others were not.
  static unsigned endLibrary(std::vector<std::string>* rejected);
};

} // namespace omx
