#pragma once

#include <ormel/CoreExport.h>

namespace omx {

// What a host hands a plug-in object when creating it; plug-ins may define
// their own kinds. Null is a valid context.
class ORMEL_CORE_EXPORT PluginContext {
public:
  virtual ~PluginContext();
};

} // namespace omx
