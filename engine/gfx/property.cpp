/*
 * Interns shader value names: the first request for a name stores a copy and numbers it by its
 * position, and later requests find that number through a hash map. Nothing is ever removed, so
 * ids and the returned name references stay valid.
 */
#include "engine/gfx/property.h"

#include <deque>
#include <functional>
#include <unordered_map>

namespace engine {
namespace {

struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

struct Table {
    // A deque keeps the names in place as it grows, so the map's keys can view them.
    std::deque<std::string> names;
    std::unordered_map<std::string_view, PropertyId, Hash, std::equal_to<>> ids;
};

Table& table() {
    static Table t;
    return t;
}

}  // namespace

PropertyId propertyId(std::string_view name) {
    auto& t = table();
    if (auto it = t.ids.find(name); it != t.ids.end()) return it->second;
    // The map key must view this stored copy, since the caller's characters may not outlive the
    // call.
    const auto& kept = t.names.emplace_back(name);
    PropertyId id = PropertyId(t.names.size() - 1);
    t.ids.emplace(kept, id);
    return id;
}

// An id that was never given out, negative ones included, yields an empty string.
const std::string& propertyName(PropertyId id) {
    static const std::string none;
    auto& t = table();
    return id >= 0 && std::size_t(id) < t.names.size() ? t.names[std::size_t(id)] : none;
}

int propertyCount() {
    return int(table().names.size());
}

}  // namespace engine
