#pragma once

#include <ormel/CoreExport.h>

#include <string>
#include <vector>

#include <ormel/Dependency.h>

namespace omx {

// The other plug-ins a plug-in declares it needs, in declaration order.
class ORMEL_CORE_EXPORT WithDependency {
public:
  virtual ~WithDependency();

  const std::vector<Dependency>& getDependencies() const { return dependencies_; }

protected:
  void addDependency(const std::string& pluginName, const std::string& pluginRelease);

private:
  std::vector<Dependency> dependencies_;
};

} // namespace omx
