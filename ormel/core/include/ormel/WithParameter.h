/*
 * Keeps a list of parameter descriptions that derived classes add to and any caller can read.
 */
#pragma once

#include <ormel/CoreExport.h>

#include <string>
#include <vector>

#include <ormel/ParameterDescription.h>

namespace omx {

// The parameters a plug-in declares, in declaration order.
class ORMEL_CORE_EXPORT WithParameter {
public:
  virtual ~WithParameter();

  // Refers to the member itself, so it must not be used after this object is destroyed.
  const std::vector<ParameterDescription>& getParameters() const { return parameters_; }

protected:
  void addParameter(const std::string& name, const std::string& type,
                    const std::string& help = "", const std::string& defaultValue = "");

private:
  std::vector<ParameterDescription> parameters_;
};

} // namespace omx
