#pragma once

#include <ormel/CoreExport.h>

#include <string>

#include <ormel/AbstractProperty.h>

namespace omx {

// A UTF-8 string per node and per edge (defaults "").
class ORMEL_CORE_EXPORT StringProperty : public AbstractProperty<std::string> {
public:
  explicit StringProperty(Graph* g, const std::string& name = "");

  const std::string& getTypename() const override;
};

} // namespace omx
