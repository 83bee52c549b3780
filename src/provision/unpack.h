#pragma once
// Unpacks a zip archive into a folder. Entries whose names would land outside the folder are
// skipped with a warning. A damaged entry throws with the archive's and the entry's names; the
// entries before it stay written and the damaged one is removed, so no truncated file passes
// for an unpacked one, and nothing after it is written. The files are written in stored order
// (a name stored twice ends with its later entry); for archives of many files, up to three
// more threads inflate the upcoming entries meanwhile.
//
// What an archive declares it unpacks to is checked before anything is written: an archive over
// `maxUnpackedBytes` throws, naming it, and writes nothing (a few megabytes can declare
// terabytes). An entry cannot deliver more than it declares, so the declared total holds.
#include <cstdint>
#include <string>

namespace Ambrel {

// Far above a game's scripts and art, far below what a phone's storage can lose to one file.
inline constexpr std::uint64_t kMaxUnpackedBytes = std::uint64_t(512) << 20;

void unpackArchive(const std::string& zipFilePath, const std::string& unZipDir,
                   std::uint64_t maxUnpackedBytes = kMaxUnpackedBytes);

}  // namespace Ambrel
