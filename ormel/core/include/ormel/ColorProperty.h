#pragma once

#include <ormel/CoreExport.h>

#include <string>

#include <ormel/AbstractProperty.h>
#include <ormel/Color.h>

namespace omx {

// Node and edge colours, used where an element has no texture.
// Defaults: nodes a mid red, edges a dark grey, both opaque.
class ORMEL_CORE_EXPORT ColorProperty : public AbstractProperty<Color> {
public:
  explicit ColorProperty(Graph* g, const std::string& name = "");

  const std::string& getTypename() const override;
};

} // namespace omx
