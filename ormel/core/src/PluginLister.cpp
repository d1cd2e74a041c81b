#include <ormel/PluginLister.h>

#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

#include <ormel/FactoryInterface.h>
#include <ormel/Plugin.h>

namespace omx {
namespace {

// One library load in progress: the factories it registered, how many of
// them were kept and why the others were turned away.
struct LibraryLoad {
  std::string path;
  std::vector<FactoryInterface*> factories;
  unsigned kept = 0;
  std::vector<std::string> rejected;
};

struct Registry {
  std::mutex mutex;
  // std::map: descriptions never move, so pointers handed out stay valid, and
  // names come out in ascending order.
  std::map<std::string, PluginDescription> plugins;
  // Loads can nest (a library whose initialisation loads another), so the
  // innermost one is the one a registration belongs to.
  std::vector<LibraryLoad> loads;
  // Factories registered outside any load (by the program or a library it
  // links), not read yet.
  std::vector<FactoryInterface*> unread;
};

// Built on first use, so that it exists whenever a library's static
// initialisation registers, whatever the order in which libraries start up.
// Never destroyed: static destructors of plug-in libraries may still reach it
// after this library's own statics are gone.
Registry& registry() {
  static Registry* const instance = new Registry;
  return *instance;
}

// Called with the registry locked.
void reject(std::vector<std::string>* rejected, const std::string& reason) {
  if (rejected)
    rejected->push_back(reason);
  else
    std::fprintf(stderr, "Ormel plug-in registry: %s\n", reason.c_str());
}

// Reads the metadata of the factories' plug-ins and keeps those that can be
// kept; returns how many. Called without the lock: the objects' constructors
// are the plug-ins' own code and may well ask the registry something.
unsigned readFactories(const std::vector<FactoryInterface*>& factories, const std::string& library,
                       std::vector<std::string>* rejected) {
  Registry& r = registry();
  unsigned kept = 0;
  for (FactoryInterface* factory : factories) {
    PluginDescription description;
    {
      const std::unique_ptr<Plugin> object(factory->createPluginObject(nullptr));
      if (!object) {
        std::lock_guard<std::mutex> lock(r.mutex);
        reject(rejected, "a factory made no plug-in object");
        continue;
      }
      description.name = object->name();
      description.category = object->category();
      description.icon = object->icon();
      description.author = object->author();
      description.date = object->date();
      description.info = object->info();
      description.release = object->release();
      description.ormelRelease = object->ormelRelease();
      description.group = object->group();
    }
    description.factory = factory;
    description.library = library;

    std::lock_guard<std::mutex> lock(r.mutex);
    if (description.name.empty()) {
      reject(rejected, "a plug-in has an empty name");
      continue;
    }
    const auto existing = r.plugins.find(description.name);
    if (existing != r.plugins.end()) {
      const std::string& owner = existing->second.library;
      reject(rejected, "plug-in \"" + description.name + "\" is already registered by " +
                              (owner.empty() ? std::string("the program") : owner));
      continue;
    }
    r.plugins.emplace(description.name, std::move(description));
    ++kept;
  }
  return kept;
}

// Reads the factories registered outside any load, before a query answers.
void readUnread() {
  Registry& r = registry();
  std::vector<FactoryInterface*> factories;
  {
    std::lock_guard<std::mutex> lock(r.mutex);
    factories.swap(r.unread);
  }
  if (!factories.empty())
    readFactories(factories, std::string(), nullptr);
}

} // namespace

void PluginLister::registerPlugin(FactoryInterface* factory) {
  Registry& r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  if (!factory) {
    reject(r.loads.empty() ? nullptr : &r.loads.back().rejected, "a null factory was registered");
    return;
  }
  // Only noted here: reading the metadata means making a plug-in object, which
  // may need the application object that static initialisation comes before.
  if (r.loads.empty())
    r.unread.push_back(factory);
  else
    r.loads.back().factories.push_back(factory);
}

std::list<std::string> PluginLister::availablePlugins() {
  readUnread();
  Registry& r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  std::list<std::string> names;
  for (const auto& entry : r.plugins)
    names.push_back(entry.first);
  return names;
}

bool PluginLister::pluginExists(const std::string& name) {
  readUnread();
  Registry& r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  return r.plugins.count(name) != 0;
}

Plugin* PluginLister::getPluginObject(const std::string& name, PluginContext* context) {
  readUnread();
  FactoryInterface* factory = nullptr;
  {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    const auto it = r.plugins.find(name);
    if (it == r.plugins.end())
      return nullptr;
    factory = it->second.factory;
  }
  return factory->createPluginObject(context);
}

const PluginDescription* PluginLister::pluginInformation(const std::string& name) {
  readUnread();
  Registry& r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  const auto it = r.plugins.find(name);
  return it == r.plugins.end() ? nullptr : &it->second;
}

void PluginLister::beginLibrary(const std::string& path) {
  Registry& r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  r.loads.push_back(LibraryLoad{path, {}, 0, {}});
}

unsigned PluginLister::endLibrary(std::vector<std::string>* rejected) {
  Registry& r = registry();
  LibraryLoad load;
  {
    std::lock_guard<std::mutex> lock(r.mutex);
    if (r.loads.empty())
      return 0;
    load = std::move(r.loads.back());
    r.loads.pop_back();
  }
  load.kept = readFactories(load.factories, load.path, &load.rejected);
  if (rejected)
    *rejected = std::move(load.rejected);
  return load.kept;
}

} // namespace omx
