#pragma once
// Where the log files lie and what they are called: one folder per platform, one file per day
// and sequence number, "log_yyyyMMdd_N.log".
#include <string>
#include <string_view>

#include "engine/platform/platform.h"

namespace Ambrel {

// The log folder of the platform `p` runs as, ending in "/":
// - Windows desktop: "RunResource/Log/" in the folder that holds the packaged asset folder
//   (written after that folder's path and a "/", so two slashes stand before RunResource),
//   unless the run was given its data folder: then "<writable data dir>/Log/";
// - editor: "<writable data dir>/<project folder name>/RunResource/Log/", the project folder
//   being the one that holds the packaged asset folder;
// - everywhere else (the phones): "<writable data dir>/Log/".
std::string logDirectoryFor(const engine::Platform& p);

// "log_" + day + "_" + fileNo + ".log"
std::string logFileName(std::string_view day, int fileNo);

// The highest sequence number that a file directly in `dir` carries for `day`, or `start` when
// none is higher. A name counts when, cut before its last ".", it splits at "_" into exactly
// three pieces, the middle one equal to `day` and the third a decimal number. A folder that is
// missing or cannot be read counts as empty.
int highestFileNo(const std::string& dir, std::string_view day, int start);

// True for the platforms whose text files end their lines with CR LF.
bool usesCrLf(engine::RuntimePlatform p);

}  // namespace Ambrel
