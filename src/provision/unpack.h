#pragma once
// Unpacks a zip archive into a folder, entry by entry in stored order, through one 2048-byte
// buffer. Entries whose names would land outside the folder are skipped with a warning. A
// damaged entry throws with the archive's and the entry's names; the entries before it stay
// written and the damaged one is removed, so no truncated file passes for an unpacked one.
#include <string>

namespace Ambrel {

void unpackArchive(const std::string& zipFilePath, const std::string& unZipDir);

}  // namespace Ambrel
