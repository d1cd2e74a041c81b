#pragma once

#include <ormel/CoreExport.h>

#include <string>

#include <ormel/AbstractProperty.h>

namespace omx {

// An int per node and per edge (defaults 0).
class ORMEL_CORE_EXPORT IntegerProperty : public AbstractProperty<int> {
public:
  explicit IntegerProperty(Graph* g, const std::string& name = "");

  const std::string& getTypename() const override;
};

} // namespace omx
