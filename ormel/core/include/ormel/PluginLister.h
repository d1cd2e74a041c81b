#pragma once

#include <ormel/CoreExport.h>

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
class ORMEL_CORE_EXPORT PluginLister {
public:
  // Keeps the factory (not owned) under the name of the objects it makes.
  // Safe to call from a library's static initialisation, before any
  // application object exists: the factory is only noted then, and asked for
  // an object to read the metadata from when the library loader finishes
  // loading its library, or, outside a load, when the registry is next asked
  // anything. A null factory, one that makes no object, or one whose plug-in
  // name is already registered is not kept; the reason goes to the library
  // loader that is loading it, or to standard error outside a load.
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
  // Reads the factories registered since beginLibrary; the number kept, and
  // why others were not.
  static unsigned endLibrary(std::vector<std::string>* rejected);
};

} // namespace omx
