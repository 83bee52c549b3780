#pragma once
// Release versions of the hot update: dotted decimal numbers ("1.0.10" is newer than "1.0.9").
// They name folders on disk too, so nothing else is accepted.
#include <string>
#include <string_view>

namespace Ambrel::update {

// The shell's own version, which a manifest's "minShell" is compared with.
inline constexpr const char* kShellVersion = "1.0.0";

// True for one to eight dot-separated numbers of up to nine digits each.
bool isVersion(std::string_view v);
// Negative, zero or positive as a is older than, the same as or newer than b; missing trailing
// parts count as 0 ("1.0" is "1.0.0"). Both must pass isVersion.
int compareVersions(std::string_view a, std::string_view b);

}  // namespace Ambrel::update
