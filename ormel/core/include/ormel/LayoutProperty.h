#pragma once

#include <ormel/CoreExport.h>

#include <string>
#include <vector>

#include <ormel/AbstractProperty.h>
#include <ormel/Coord.h>

namespace omx {

// Node positions, and per edge the bends its line passes through between its
// ends (none by default). Default node position (0, 0, 0).
class ORMEL_CORE_EXPORT LayoutProperty : public AbstractProperty<Coord, std::vector<Coord>> {
public:
  explicit LayoutProperty(Graph* g, const std::string& name = "");

  const std::string& getTypename() const override;
};

} // namespace omx
