#pragma once

#include <ormel/CoreExport.h>

#include <string>

#include <ormel/WithDependency.h>
#include <ormel/WithParameter.h>

namespace omx {

// The framework release that plug-ins built against this layer report.
inline constexpr const char* ORMEL_RELEASE = "5.2.0";

// Base of every plug-in object: its metadata. Objects are made by a factory
// registered with the PluginLister.
class ORMEL_CORE_EXPORT Plugin : public WithParameter, public WithDependency {
public:
  ~Plugin() override;

  // The name the plug-in is registered and created by.
  virtual std::string name() const = 0;
  // The kind of plug-in ("Interactor", "View", ...).
  virtual std::string category() const = 0;
  // Path of the plug-in's icon (a file or a ":/" resource); empty by default.
  virtual std::string icon() const;
  virtual std::string author() const = 0;
  virtual std::string date() const = 0;
  virtual std::string info() const = 0;
  virtual std::string release() const = 0;
  // The framework release the plug-in was built for; ORMEL_RELEASE by default.
  virtual std::string ormelRelease() const;
  // A free grouping for menus; empty by default.
  virtual std::string group() const;
};

} // namespace omx
