#include "engine/core/registry.h"

#include <utility>
#include <vector>

namespace engine {

namespace {

// Whether `v` has arrays or objects nested more than `limit` deep, found without recursion: a
// value nested a hundred thousand deep would overflow the stack of any recursive walk, the
// copy into the description included.
bool nestsDeeperThan(const nlohmann::json& v, int limit) {
    std::vector<std::pair<const nlohmann::json*, int>> todo{{&v, 0}};
    while (!todo.empty()) {
        auto [at, depth] = todo.back();
        todo.pop_back();
        if (!at->is_structured()) continue;
        if (depth >= limit) return true;
        for (const auto& child : *at) todo.push_back({&child, depth + 1});
    }
    return false;
}

// `path` is the object's own path below the file ("file/root/child"), one string for the whole
// walk: a copy per level would cost the square of the depth times the names' length.
ObjectDesc parseAt(const nlohmann::json& j, std::string& path, int depth) {
    if (!j.is_object()) throw std::runtime_error(path + ": a scene object must be a JSON object");
    if (depth > kMaxObjectDepth)
        throw std::runtime_error(path + ": objects nest more than " +
                                 std::to_string(kMaxObjectDepth) + " levels deep");
    ObjectDesc desc;
    try {
        desc.name = j.at("name").get<std::string>();
        desc.active = j.value("active", true);
        if (auto it = j.find("components"); it != j.end()) {
            for (auto& c : *it) {
                ComponentDesc cs;
                cs.type = c.at("type").get<std::string>();
                for (auto& [k, v] : c.items()) {
                    if (k == "type") continue;
                    if (nestsDeeperThan(v, kMaxFieldDepth))
                        throw std::runtime_error(path + ": " + cs.type + "." + k +
                                                 ": the value nests more than " +
                                                 std::to_string(kMaxFieldDepth) + " levels deep");
                    cs.fields[k] = v;
                }
                desc.components.push_back(std::move(cs));
            }
        }
    } catch (const nlohmann::json::exception& e) {
        throw std::runtime_error(path + ": " + e.what());
    }
    if (auto it = j.find("children"); it != j.end()) {
        const std::size_t mark = path.size();
        path += "/";
        path += desc.name;
        for (auto& c : *it) desc.children.push_back(parseAt(c, path, depth + 1));
        path.resize(mark);
    }
    return desc;
}

}  // namespace

ObjectDesc ObjectDesc::parse(const nlohmann::json& j, const std::string& where) {
    std::string path = where;
    return parseAt(j, path, 1);
}

std::unique_ptr<Component> ComponentRegistry::create(const ComponentDesc& desc,
                                                     const std::string& where) const {
    auto t = types_.find(desc.type);
    if (t == types_.end())
        throw std::runtime_error(where + ": unknown component type '" + desc.type + "'");
    // Factory and setters come from the same entry, which keeps the setters' unchecked cast to the
    // concrete type valid.
    auto c = t->second.factory();
    for (auto& [name, value] : desc.fields.items()) {
        auto f = t->second.fields.find(name);
        if (f == t->second.fields.end())
            throw std::runtime_error(where + ": " + desc.type + " has no field '" + name + "'");
        try {
            f->second(*c, value);
        } catch (const std::exception& e) {
            // JSON type errors and the value types' own form errors alike.
            throw std::runtime_error(where + ": " + desc.type + "." + name + ": " + e.what());
        }
    }
    return c;
}

bool ComponentRegistry::isKind(const Component& c, const std::string& name) const {
    auto t = types_.find(name);
    return t != types_.end() && t->second.isKind(c);
}

}  // namespace engine
