#pragma once

#include <string>

namespace omx {

// One parameter that a plug-in declares: its name, the name of its type, a
// help text and its default value written as text.
struct ParameterDescription {
  std::string name;
  std::string type;
  std::string help;
  std::string defaultValue;
};

} // namespace omx
