#pragma once

#include <string>

namespace omx {

// Another plug-in that a plug-in needs, by name and release.
struct Dependency {
  std::string pluginName;
  std::string pluginRelease;
};

} // namespace omx
