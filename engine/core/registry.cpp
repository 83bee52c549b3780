#include "engine/core/registry.h"

namespace engine {

ObjectSpec ObjectSpec::parse(const nlohmann::json& j, const std::string& where) {
    if (!j.is_object()) throw std::runtime_error(where + ": a scene object must be a JSON object");
    ObjectSpec spec;
    try {
        spec.name = j.at("name").get<std::string>();
        spec.active = j.value("active", true);
        if (auto it = j.find("components"); it != j.end()) {
            for (auto& c : *it) {
                ComponentSpec cs;
                cs.type = c.at("type").get<std::string>();
                for (auto& [k, v] : c.items())
                    if (k != "type") cs.fields[k] = v;
                spec.components.push_back(std::move(cs));
            }
        }
        if (auto it = j.find("children"); it != j.end())
            for (auto& c : *it) spec.children.push_back(parse(c, where + "/" + spec.name));
    } catch (const nlohmann::json::exception& e) {
        throw std::runtime_error(where + ": " + e.what());
    }
    return spec;
}

std::unique_ptr<Component> ComponentRegistry::create(const ComponentSpec& spec,
                                                     const std::string& where) const {
    auto t = types_.find(spec.type);
    if (t == types_.end())
        throw std::runtime_error(where + ": unknown component type '" + spec.type + "'");
    auto c = t->second.factory();
    for (auto& [name, value] : spec.fields.items()) {
        auto f = t->second.fields.find(name);
        if (f == t->second.fields.end())
            throw std::runtime_error(where + ": " + spec.type + " has no field '" + name + "'");
        try {
            f->second(*c, value);
        } catch (const nlohmann::json::exception& e) {
            throw std::runtime_error(where + ": " + spec.type + "." + name + ": " + e.what());
        }
    }
    return c;
}

}  // namespace engine
