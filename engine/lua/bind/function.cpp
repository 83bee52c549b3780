/*
 * Chooses and runs the C++ callable behind a script call, and fills in parameter names from
 * registration help. Closures carry their set, overload or accessor as a light userdata upvalue,
 * which keeps nothing alive, so that object has to outlive them. The thunks recover it and work
 * inside guarded, because failures are thrown as C++ exceptions.
 */
#include "engine/lua/bind/function.h"

namespace engine::lua {

void OverloadSet::invalid() const {
    if (kind_ == FunctionKind::Ctor) {
        // Only the length is cut, so a constructor's full name has to end in ".New":
        // "engine.Point.New" gives "engine.Point".
        constexpr std::string_view suffix = ".New";
        throw BindingError(errors::invalidCtorArguments(
            std::string_view(fullName_).substr(0, fullName_.size() - suffix.size())));
    }
    throw BindingError(errors::invalidArguments(fullName_));
}

int OverloadSet::call(lua_State* L) const {
    const int n = lua_gettop(L);
    const CallContext& ctx = ctx_;
    if (single_) {
        if (n < single_->minArgs || n > single_->maxArgs) invalid();
        return single_->call(L, n, ctx);
    }
    const Overload* fitting = nullptr;
    int counted = 0;
    // The first overload whose types fit wins, so the order of add matters when several accept the
    // same arguments.
    for (auto& o : overloads_) {
        if (n < o->minArgs || n > o->maxArgs) continue;
        if (o->matches(L, n)) return o->call(L, n, ctx);
        fitting = o.get();
        ++counted;
    }
    // One overload takes this many arguments: its own check names the bad one.
    if (counted == 1) return fitting->call(L, n, ctx);
    // Several overloads took the count but none the types, so a nil or dead receiver is reported
    // before the general error.
    if (counted > 1 && kind_ == FunctionKind::Method) {
        Box* b = toBox(L, 1);
        if (lua_isnil(L, 1) || (b && b->dead())) throw BindingError(errors::nilReceiver(name_));
    }
    invalid();
}

// The upvalue has to match the function: alone reads an Overload, thunk an OverloadSet.
void OverloadSet::pushEntry(lua_State* L) const {
    if (single_ && single_->alone) {
        lua_pushlightuserdata(L, const_cast<Overload*>(single_));
        lua_pushcclosure(L, single_->alone, 1);
        return;
    }
    lua_pushlightuserdata(L, const_cast<OverloadSet*>(this));
    lua_pushcclosure(L, &OverloadSet::thunk, 1);
}

int OverloadSet::thunk(lua_State* L) {
    auto* set = static_cast<const OverloadSet*>(lua_touserdata(L, lua_upvalueindex(1)));
    return guarded(L, [&] { return set->call(L); });
}

int Accessor::getThunk(lua_State* L) {
    auto* a = static_cast<const Accessor*>(lua_touserdata(L, lua_upvalueindex(1)));
    return guarded(L, [&] { return a->get(L); });
}

int Accessor::setThunk(lua_State* L) {
    auto* a = static_cast<const Accessor*>(lua_touserdata(L, lua_upvalueindex(1)));
    return guarded(L, [&] {
        a->set(L);
        return 0;
    });
}

void Overload::describeWith(const Help& h, std::string_view fullName) {
    help = std::string(h.text);
    if (h.params.empty()) return;
    if (h.params.size() != params.size())
        throw std::logic_error(std::string(fullName) + ": help names " +
                               std::to_string(h.params.size()) +
                               " parameters, the function takes " + std::to_string(params.size()));
    for (std::size_t i = 0; i < params.size(); ++i) {
        std::string_view p = h.params[i];
        auto open = p.find('(');
        // "done(ok, err)" gives callbackArgs "ok, err" and the name "done"; the arguments are
        // copied before p is shortened.
        if (open != std::string_view::npos && p.ends_with(')')) {
            params[i].callbackArgs = std::string(p.substr(open + 1, p.size() - open - 2));
            p = p.substr(0, open);
        }
        params[i].name = std::string(p);
    }
}

}  // namespace engine::lua
