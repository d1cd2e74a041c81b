#pragma once

#include <ormel/CoreExport.h>

namespace omx {

class Plugin;
class PluginContext;

// Makes the objects of one plug-in. A plug-in library holds a static factory
// that registers itself with the PluginLister while the library loads.
class ORMEL_CORE_EXPORT FactoryInterface {
public:
  virtual ~FactoryInterface();
  // A new plug-in object, owned by the caller; the context may be null.
  virtual Plugin* createPluginObject(PluginContext* context) = 0;
};

} // namespace omx
