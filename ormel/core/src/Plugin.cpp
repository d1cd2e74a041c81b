#include <ormel/FactoryInterface.h>
#include <ormel/Plugin.h>
#include <ormel/PluginContext.h>
#include <ormel/WithDependency.h>
#include <ormel/WithParameter.h>

namespace omx {

// The destructors are defined here so that every library that derives from
// these classes shares one copy of their vtables, the one in the core library.
PluginContext::~PluginContext() = default;

FactoryInterface::~FactoryInterface() = default;

WithParameter::~WithParameter() = default;

void WithParameter::addParameter(const std::string& name, const std::string& type,
                                 const std::string& help, const std::string& defaultValue) {
  parameters_.push_back(ParameterDescription{name, type, help, defaultValue});
}

WithDependency::~WithDependency() = default;

void WithDependency::addDependency(const std::string& pluginName,
                                   const std::string& pluginRelease) {
  dependencies_.push_back(Dependency{pluginName, pluginRelease});
}

Plugin::~Plugin() = default;

std::string Plugin::icon() const {
  return std::string();
}

std::string Plugin::ormelRelease() const {
  return ORMEL_RELEASE;
}

std::string Plugin::group() const {
  return std::string();
}

} // namespace omx
