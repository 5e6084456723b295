#pragma once
// Parameters of an unattended run as "name=value" texts: the name before the first "=",
// letters compared without case, the first occurrence of a name counting.
#include <string>
#include <vector>

namespace CmdLineParams {

// The name part of a parameter (before the first "="), empty when it has none.
std::string Name(const std::string& param);
// The trimmed value of the first parameter with this name (letter case ignored), or
// empty. A parameter without "=" has no name.
std::string Value(const std::vector<std::string>& params, const std::string& name);

}  // namespace CmdLineParams
