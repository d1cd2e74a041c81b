#pragma once

#include <string>

#include <ormel/AbstractProperty.h>

namespace omx {

// A UTF-8 string per node and per edge (defaults "").
class StringProperty : public AbstractProperty<std::string> {
public:
  explicit StringProperty(Graph* g, const std::string& name = "");

  const std::string& getTypename() const override;
};

} // namespace omx
