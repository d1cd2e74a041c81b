#pragma once

#include <string>

namespace omx {

class FactoryInterface;

// What the PluginLister knows of a registered plug-in, read once from an
// object its factory made at registration.
struct PluginDescription {
  std::string name;
  std::string category;
  std::string icon;
  std::string author;
  std::string date;
  std::string info;
  std::string release;
  std::string ormelRelease;
  std::string group;
  // The library being loaded when the factory registered; empty when the
  // factory came from the program itself or a library it links.
  std::string library;
  FactoryInterface* factory = nullptr; // borrowed: valid while its library is loaded
};

} // namespace omx
