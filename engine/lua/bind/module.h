#pragma once
// Module tables by dot path ("Korvane.socket"), created on first use; the empty path is the
// global table. Module-level functions and constants:
//
//   Module(L, "engine.util").function("clamp", &clamp).constant("Version", 3);
#include <string>
#include <string_view>

#include "engine/core/enum_names.h"
#include "engine/lua/bind/function.h"

namespace engine::lua {

// Pushes the module table of `path`, making the missing ones. Throws std::logic_error when a
// name on the way holds something that is not a table.
void pushModule(lua_State* L, std::string_view path);

void keepFunction(lua_State* L, std::unique_ptr<OverloadSet> set);

// Bound functions placed in no table: the set of overloads fs under fullName (its error texts)
// is pushed onto the stack, for a support script to keep, and lives as long as the state.
template <class... F>
void pushFunction(lua_State* L, std::string name, std::string fullName, FunctionKind kind,
                  F... fs) {
    auto set = std::make_unique<OverloadSet>(std::move(name), std::move(fullName), kind);
    (set->add(std::make_unique<BoundFunction<void, F, false, Defaults<>>>(std::move(fs),
                                                                          Defaults<>{}, nullptr)),
     ...);
    set->pushEntry(L);
    keepFunction(L, std::move(set));
}

class Module {
  public:
    Module(lua_State* L, std::string path) : L_(L), path_(std::move(path)) {}

    template <class F, class... D>
    Module& function(const std::string& name, F f, Defaults<D...> d = {}, const Help& h = {}) {
        auto set = std::make_unique<OverloadSet>(name, qualified(name), FunctionKind::Static);
        auto o = std::make_unique<BoundFunction<void, F, false, Defaults<D...>>>(
            std::move(f), std::move(d), nullptr);
        o->describeWith(h, qualified(name));
        set->add(std::move(o));
        place(name, std::move(set));
        return *this;
    }
    template <class F>
    Module& function(const std::string& name, F f, const Help& h) {
        return function(name, std::move(f), Defaults<>{}, h);
    }
    template <class V>
    Module& constant(const std::string& name, const V& v) {
        pushModule(L_, path_);
        pushResult<const V&>(L_, v);
        lua_setfield(L_, -2, name.c_str());
        lua_pop(L_, 1);
        return *this;
    }

    // The names of an enumeration (core/enum_names.h) as the constants of the table of its
    // name inside this module: engine.FitMode.MinSize.
    template <NamedEnum E>
    Module& enumeration() {
        constexpr auto table = namesOf<E>();
        Module inner(L_, qualified(std::string(table.type)));
        for (const auto& n : table.names)
            inner.constant(std::string(n.name), static_cast<long long>(n.value));
        return *this;
    }

  private:
    std::string qualified(const std::string& name) const {
        return path_.empty() ? name : path_ + "." + name;
    }
    void place(const std::string& name, std::unique_ptr<OverloadSet> set);

    lua_State* L_;
    std::string path_;
};

}  // namespace engine::lua
