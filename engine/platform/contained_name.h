#pragma once
// Whether a name given by outside input (a template path from a script, a package's entry)
// stays below the folder it is joined to: not absolute, no "..", no Windows separator or
// drive letter, which would each let it reach anywhere on disk.
#include <string_view>

namespace engine {

bool isContainedName(std::string_view name);

}  // namespace engine
