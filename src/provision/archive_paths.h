#pragma once
// Whether an archive entry name may be written below the folder it is unpacked into. Archives
// are outside input: a name that is absolute, climbs with "..", or carries a Windows separator
// or drive letter could land anywhere on disk.
#include <string_view>

namespace Ambrel {

bool isSafeEntryName(std::string_view name);

}  // namespace Ambrel
