/*
 * Checks a name as text alone, without touching the disk, by refusing absolute forms and then
 * testing each piece between slashes.
 */
#include "engine/platform/contained_name.h"

#include <cctype>

namespace engine {

bool isContainedName(std::string_view name) {
    if (name.empty() || name.front() == '/') return false;
    if (name.find('\\') != std::string_view::npos) return false;
    if (name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0])))
        return false;
    std::size_t start = 0;
    while (start <= name.size()) {
        auto end = name.find('/', start);
        if (end == std::string_view::npos) end = name.size();
        // Only a whole piece counts: "a/../b" is refused, "a..b" passes.
        if (name.substr(start, end - start) == "..") return false;
        start = end + 1;
    }
    return true;
}

}  // namespace engine
