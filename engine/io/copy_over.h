#pragma once
// A file copied over another that may already exist. The copy goes to a name beside the target
// first and is renamed over it, so that a reader never sees half a file and a copy that fails
// (a full disk, an unreadable source) leaves the old file whole. It also works where the C++
// library's own overwriting copy refuses an existing target (the Windows build's takes any file
// already there for the source itself and reports "File exists").
#include <filesystem>
#include <system_error>

namespace engine {

// Throws std::filesystem::filesystem_error naming source and target; the temporary copy is gone
// then. Copying a file onto itself is refused, as the library's copy does.
void copyFileOver(const std::filesystem::path& source, const std::filesystem::path& target);
// The same, with the failure in `ec` instead.
void copyFileOver(const std::filesystem::path& source, const std::filesystem::path& target,
                  std::error_code& ec);

}  // namespace engine
