#include "engine/core/registry.h"

namespace engine {

ObjectDesc ObjectDesc::parse(const nlohmann::json& j, const std::string& where) {
    if (!j.is_object()) throw std::runtime_error(where + ": a scene object must be a JSON object");
    ObjectDesc desc;
    try {
        desc.name = j.at("name").get<std::string>();
        desc.active = j.value("active", true);
        if (auto it = j.find("components"); it != j.end()) {
            for (auto& c : *it) {
                ComponentDesc cs;
                cs.type = c.at("type").get<std::string>();
                for (auto& [k, v] : c.items())
                    if (k != "type") cs.fields[k] = v;
                desc.components.push_back(std::move(cs));
            }
        }
        if (auto it = j.find("children"); it != j.end())
            for (auto& c : *it) desc.children.push_back(parse(c, where + "/" + desc.name));
    } catch (const nlohmann::json::exception& e) {
        throw std::runtime_error(where + ": " + e.what());
    }
    return desc;
}

std::unique_ptr<Component> ComponentRegistry::create(const ComponentDesc& desc,
                                                     const std::string& where) const {
    auto t = types_.find(desc.type);
    if (t == types_.end())
        throw std::runtime_error(where + ": unknown component type '" + desc.type + "'");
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
