#pragma once

namespace omx {

// What a host hands a plug-in object when creating it; plug-ins may define
// their own kinds. Null is a valid context.
class PluginContext {
public:
  virtual ~PluginContext();
};

} // namespace omx
