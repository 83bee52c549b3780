#pragma once
// Where a fetch reads from. A URL is told apart by its scheme; anything without one is a path.
#include <string>
#include <string_view>

namespace engine {

struct FetchSource {
    enum class Kind { File, ZipEntry, Http };
    Kind kind = Kind::File;
    std::string path;   // File: the file; ZipEntry: the zip package
    std::string entry;  // ZipEntry: the entry's name inside the package
    std::string url;    // Http: the URL as given
};

// Throws IoError(BadUrl) for a scheme that is not served (ftp:, data:, ...) or a jar: URL
// that names no entry.
FetchSource parseFetchSource(std::string_view url);

// The path of a file: URL. Any number of slashes after "file:" mean one, so "file:/" + "/a"
// and "file:///a" both name "/a".
std::string pathFromFileUrl(std::string_view url);

}  // namespace engine
