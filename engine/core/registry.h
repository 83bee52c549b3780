#pragma once
// Scenes and templates are JSON descriptions of scene objects. Components in them are created by
// type name through this registry, and their fields are set from the JSON before the creation
// step runs, so a component's creation step sees its configured values. The fields come from the
// component's declared properties (declare.h: fields()), the same table its script properties
// come from.
//
//   {"name": "Driver", "active": true,
//    "components": [{"type": "Heartbeat", "interval": 1.0}],
//    "children": [ ... ]}
//
// A scene file is {"objects": [ ... ]}; a template file is one object.
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/component.h"
#include "engine/core/declare.h"
#include "engine/core/enum_json.h"

namespace engine {

struct ComponentDesc {
    std::string type;
    nlohmann::json fields = nlohmann::json::object();
};

// How deep scene objects may nest in one scene or template. Far deeper than a screen is built,
// and far from what the walks over the tree (building, waking, destroying) can take on a
// thread's stack.
inline constexpr int kMaxObjectDepth = 256;
// How deep the arrays and objects of one component field may nest: a colour, a list of names or
// a table of settings takes a few levels.
inline constexpr int kMaxFieldDepth = 64;

struct ObjectDesc {
    std::string name;
    bool active = true;
    std::vector<ComponentDesc> components;
    std::vector<ObjectDesc> children;

    // Throws std::runtime_error naming `where` and the faulty piece, also for objects nested
    // more than kMaxObjectDepth deep.
    static ObjectDesc parse(const nlohmann::json& j, const std::string& where);
};

class ComponentRegistry {
  public:
    using Factory = std::function<std::unique_ptr<Component>()>;
    using Setter = std::function<void(Component&, const nlohmann::json&)>;

    template <class T>
    class Entry {
      public:
        explicit Entry(std::map<std::string, Setter>& fields) : fields_(fields) {}
        template <class F>
        Entry& field(const std::string& name, F T::*member) {
            // Read into the field, not into a fresh value: a member that the file leaves out
            // keeps the component's default ({"y": 4} for a scale of one is (1, 4, 1)).
            fields_[name] = [member](Component& c, const nlohmann::json& v) {
                v.get_to(static_cast<T&>(c).*member);
            };
            return *this;
        }
        // Every declared property that files set (declare.h), under its file name.
        template <class B, class... P>
        Entry& fields(const Properties<B, P...>& declared) {
            static_assert(std::is_base_of_v<B, T>, "declarations of another class");
            declared.forEach([this](const auto& p) {
                if constexpr (std::remove_cvref_t<decltype(p)>::kFile) {
                    auto [at, added] = fields_.try_emplace(std::string(p.fileName()));
                    // Two declarations of one file name: the second would quietly win.
                    if (!added)
                        throw std::logic_error("the file field '" + at->first +
                                               "' is declared twice");
                    at->second = [road = p.file](Component& c, const nlohmann::json& v) {
                        // Into the field itself, as above.
                        v.get_to(std::invoke(road, static_cast<T&>(c)));
                    };
                }
            });
            return *this;
        }

      private:
        std::map<std::string, Setter>& fields_;
    };

    template <class T>
    Entry<T> add(const std::string& name) {
        auto& t = types_[name];
        t.factory = [] { return std::make_unique<T>(); };
        t.isKind = [](const Component& c) { return dynamic_cast<const T*>(&c) != nullptr; };
        return Entry<T>(t.fields);
    }
    bool has(const std::string& name) const { return types_.count(name) != 0; }
    // Whether `c` is of the type registered as `name` or of one derived from it; false for a
    // name not registered.
    bool isKind(const Component& c, const std::string& name) const;

    // A new component with its fields set; throws for an unknown type or field.
    std::unique_ptr<Component> create(const ComponentDesc& desc, const std::string& where) const;

  private:
    struct Type {
        Factory factory;
        std::map<std::string, Setter> fields;
        std::function<bool(const Component&)> isKind;
    };
    std::map<std::string, Type> types_;
};

}  // namespace engine
