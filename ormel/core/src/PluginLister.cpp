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

// One library load in progress: what it registered and what was turned away.
struct LibraryLoad {
  std::string path;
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
void reject(Registry& r, const std::string& reason) {
  if (r.loads.empty())
    std::fprintf(stderr, "Ormel plug-in registry: %s\n", reason.c_str());
  else
    r.loads.back().rejected.push_back(reason);
}

} // namespace

void PluginLister::registerPlugin(FactoryInterface* factory) {
  Registry& r = registry();
  if (!factory) {
    std::lock_guard<std::mutex> lock(r.mutex);
    reject(r, "a null factory was registered");
    return;
  }

  // The object is made and read without the lock held: its constructor is the
  // plug-in's own code and may well ask the registry something.
  PluginDescription description;
  {
    const std::unique_ptr<Plugin> object(factory->createPluginObject(nullptr));
    if (!object) {
      std::lock_guard<std::mutex> lock(r.mutex);
      reject(r, "a factory made no plug-in object");
      return;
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

  std::lock_guard<std::mutex> lock(r.mutex);
  if (description.name.empty()) {
    reject(r, "a plug-in has an empty name");
    return;
  }
  const auto existing = r.plugins.find(description.name);
  if (existing != r.plugins.end()) {
    const std::string& owner = existing->second.library;
    reject(r, "plug-in \"" + description.name + "\" is already registered by " +
                  (owner.empty() ? std::string("the program") : owner));
    return;
  }
  if (!r.loads.empty()) {
    description.library = r.loads.back().path;
    ++r.loads.back().kept;
  }
  r.plugins.emplace(description.name, std::move(description));
}

std::list<std::string> PluginLister::availablePlugins() {
  Registry& r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  std::list<std::string> names;
  for (const auto& entry : r.plugins)
    names.push_back(entry.first);
  return names;
}

bool PluginLister::pluginExists(const std::string& name) {
  Registry& r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  return r.plugins.count(name) != 0;
}

Plugin* PluginLister::getPluginObject(const std::string& name, PluginContext* context) {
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
  Registry& r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  const auto it = r.plugins.find(name);
  return it == r.plugins.end() ? nullptr : &it->second;
}

void PluginLister::beginLibrary(const std::string& path) {
  Registry& r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  r.loads.push_back(LibraryLoad{path, 0, {}});
}

unsigned PluginLister::endLibrary(std::vector<std::string>* rejected) {
  Registry& r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  if (r.loads.empty())
    return 0;
  LibraryLoad load = std::move(r.loads.back());
  r.loads.pop_back();
  if (rejected)
    *rejected = std::move(load.rejected);
  return load.kept;
}

} // namespace omx
