#include "src/provision/archive_paths.h"

#include "engine/platform/contained_name.h"

namespace Ambrel {

bool isSafeEntryName(std::string_view name) {
    return engine::isContainedName(name);
}

}  // namespace Ambrel
