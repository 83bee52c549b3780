#pragma once
// Unpacks a zip archive into a folder. Entries whose names would land outside the folder are
// skipped with a warning. A damaged entry throws with the archive's and the entry's names; the
// entries before it stay written and the damaged one is removed, so no truncated file passes
// for an unpacked one, and nothing after it is written. The files are written in stored order
// (a name stored twice ends with its later entry); for archives of many files, up to three
// more threads inflate the upcoming entries meanwhile.
#include <string>

namespace Ambrel {

void unpackArchive(const std::string& zipFilePath, const std::string& unZipDir);

}  // namespace Ambrel
