#pragma once

#include <ormel/CoreExport.h>

#include <string>

#include <ormel/AbstractProperty.h>
#include <ormel/Size.h>

namespace omx {

// Node sizes (default 1 x 1 x 1) and edge sizes, whose width is the drawn
// thickness of the edge (default 0.125 wide).
class ORMEL_CORE_EXPORT SizeProperty : public AbstractProperty<Size> {
public:
  explicit SizeProperty(Graph* g, const std::string& name = "");

  const std::string& getTypename() const override;
};

} // namespace omx
