#include "engine/lua/bind/class.h"

#include <cstdio>

namespace engine::lua {

namespace {

// Upvalue 1: the class. Only a box still in the set is destroyed, so a script that calls __gc
// itself (or on something else) neither destroys a box twice nor touches a foreign value.
int gcBox(lua_State* L) {
    auto* info = static_cast<const ClassInfo*>(lua_touserdata(L, lua_upvalueindex(1)));
    void* p = lua_touserdata(L, 1);
    if (info->boxes->remove(p)) {
        auto* box = static_cast<Box*>(p);
        box->mark = 0;  // the FFI fast paths must not take it for a live box any more
        box->~Box();
    }
    return 0;
}

std::string defaultText(const Box& b) {
    char address[32];
    std::snprintf(address, sizeof address, "%p", b.ptr);
    return b.cls->fullName + ": " + address;
}

int tostringBox(lua_State* L) {
    return guarded(L, [&] {
        Box* b = toBox(L, 1);
        if (!b) throw BindingError("bad argument #1 to '__tostring' (object expected)");
        if (b->dead()) {
            lua_pushliteral(L, "null");
            return 1;
        }
        // The nearest class on the base chain that has a text form.
        void* p = b->ptr;
        for (const ClassInfo* c = b->cls; c; c = c->base) {
            if (c->text) {
                auto text = c->text(p);
                lua_pushlstring(L, text.data(), text.size());
                return 1;
            }
            if (c->base) p = c->toBase(p);
        }
        auto text = defaultText(*b);
        lua_pushlstring(L, text.data(), text.size());
        return 1;
    });
}

// Engine objects compare by identity; a destroyed one equals nil (and every other destroyed one).
// Upvalue 1: the class.
int eqObject(lua_State* L) {
    auto* info = static_cast<const ClassInfo*>(lua_touserdata(L, lua_upvalueindex(1)));
    auto identity = [L, info](int idx, bool& comparable) -> const void* {
        if (lua_isnil(L, idx) || lua_isnone(L, idx)) return nullptr;
        Box* b = toBox(L, idx, *info->boxes);
        if (!b) {
            comparable = false;
            return nullptr;
        }
        return b->dead() ? nullptr : (b->life ? b->life.get() : b->ptr);
    };
    bool comparable = true;
    const void* a = identity(1, comparable);
    const void* b = identity(2, comparable);
    lua_pushboolean(L, comparable && a == b);
    return 1;
}

// Looks up key (at idx) in the table behind registry ref, following its base chain.
bool hasMember(lua_State* L, int ref, int idx) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
    lua_pushvalue(L, idx);
    lua_gettable(L, -2);
    bool found = !lua_isnil(L, -1);
    lua_pop(L, 2);
    return found;
}

std::string keyText(lua_State* L, int idx) {
    if (lua_type(L, idx) == LUA_TSTRING || lua_type(L, idx) == LUA_TNUMBER) {
        lua_pushvalue(L, idx);
        std::string s = lua_tostring(L, -1);
        lua_pop(L, 1);
        return s;
    }
    return lua_typename(L, lua_type(L, idx));
}

// Assigning a member that has no setter: (o, k, v) for instances.
int failInstance(lua_State* L) {
    auto* info = static_cast<const ClassInfo*>(lua_touserdata(L, lua_upvalueindex(1)));
    return guarded(L, [&]() -> int {
        auto key = keyText(L, 2);
        if (hasMember(L, info->getters, 2))
            throw BindingError(errors::readOnly(info->fullName, key));
        throw BindingError(errors::unknownMember(info->fullName, key));
    });
}

// (k, v) for class tables.
int failStatic(lua_State* L) {
    auto* info = static_cast<const ClassInfo*>(lua_touserdata(L, lua_upvalueindex(1)));
    return guarded(L, [&]() -> int {
        auto key = keyText(L, 1);
        for (const ClassInfo* c = info; c; c = c->base)
            if (hasMember(L, c->staticGetters, 1) || hasMember(L, c->constants, 1))
                throw BindingError(errors::readOnly(info->fullName, key));
        throw BindingError(errors::unknownMember(info->fullName, key));
    });
}

// t[name] = top of stack, without metamethods (class tables refuse unknown assignments).
void rawSetField(lua_State* L, const std::string& name) {
    lua_pushlstring(L, name.data(), name.size());
    lua_insert(L, -2);
    lua_rawset(L, -3);
}

int newRef(lua_State* L) {
    lua_newtable(L);
    return luaL_ref(L, LUA_REGISTRYINDEX);
}

void pushGlue(lua_State* L, const char* name) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, StateData::of(L).glue);
    lua_getfield(L, -1, name);
    lua_remove(L, -2);
}

// (Re)builds the class table's metatable: static getters and setters, then the base class table.
void buildStatic(lua_State* L, ClassInfo* info) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, info->classTable);
    lua_newtable(L);
    pushGlue(L, "static");
    lua_rawgeti(L, LUA_REGISTRYINDEX, info->constants);
    lua_rawgeti(L, LUA_REGISTRYINDEX, info->staticGetters);
    lua_rawgeti(L, LUA_REGISTRYINDEX, info->staticSetters);
    if (info->base)
        lua_rawgeti(L, LUA_REGISTRYINDEX, info->base->classTable);
    else
        lua_pushnil(L);
    lua_pushlightuserdata(L, info);
    lua_pushcclosure(L, &failStatic, 1);
    lua_call(L, 5, 2);
    lua_setfield(L, -3, "__newindex");
    lua_setfield(L, -2, "__index");
    lua_setmetatable(L, -2);
    lua_pop(L, 1);
}

// setmetatable(registry[ref], {__index = registry[baseRef]})
void chain(lua_State* L, int ref, int baseRef) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
    lua_newtable(L);
    lua_rawgeti(L, LUA_REGISTRYINDEX, baseRef);
    lua_setfield(L, -2, "__index");
    lua_setmetatable(L, -2);
    lua_pop(L, 1);
}

// The member tables and the class table, which derived classes chain to: made when a class is
// first named, as itself or as a base.
void makeTables(lua_State* L, ClassInfo* info) {
    if (info->classTable != LUA_NOREF) return;
    for (int* ref :
         {&info->methods, &info->getters, &info->setters, &info->extras, &info->staticGetters,
          &info->staticSetters, &info->constants, &info->classTable})
        *ref = newRef(L);
}

}  // namespace

ClassBuilder::ClassBuilder(lua_State* L, std::string_view fullName, const std::type_info& type,
                           Lifetime lifetime)
    : L_(L) {
    StateData& core = StateData::of(L);
    info_ = &core.add(std::string(fullName), type, lifetime);
    if (info_->metatable != LUA_NOREF) return;  // reopened to add members

    makeTables(L, info_);

    lua_newtable(L);
    lua_pushlightuserdata(L, classKey());
    lua_pushlightuserdata(L, info_);
    lua_rawset(L, -3);
    lua_pushlightuserdata(L, info_);
    lua_pushcclosure(L, &gcBox, 1);
    lua_setfield(L, -2, "__gc");
    lua_pushcfunction(L, &tostringBox);
    lua_setfield(L, -2, "__tostring");
    if (lifetime == Lifetime::Weak) {
        lua_pushlightuserdata(L, info_);
        lua_pushcclosure(L, &eqObject, 1);
        lua_setfield(L, -2, "__eq");
    }
    pushGlue(L, "instance");
    for (int ref : {info_->methods, info_->getters, info_->setters, info_->extras})
        lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
    lua_pushlightuserdata(L, info_);
    lua_pushcclosure(L, &failInstance, 1);
    lua_call(L, 5, 2);
    lua_setfield(L, -3, "__newindex");
    lua_setfield(L, -2, "__index");
    info_->metatable = luaL_ref(L, LUA_REGISTRYINDEX);

    buildStatic(L, info_);

    auto dot = fullName.rfind('.');
    pushModule(L, dot == std::string_view::npos ? std::string_view{} : fullName.substr(0, dot));
    lua_rawgeti(L, LUA_REGISTRYINDEX, info_->classTable);
    lua_setfield(L, -2, info_->name.c_str());
    lua_pop(L, 1);
}

void ClassBuilder::setBase(const std::type_info& base, void* (*toBase)(void*)) {
    ClassInfo* b = &StateData::of(L_).forward(base, info_->lifetime);
    makeTables(L_, b);
    if (info_->base == b) return;
    if (info_->base) throw std::logic_error(info_->fullName + " already has a base class");
    info_->base = b;
    info_->toBase = toBase;
    chain(L_, info_->methods, b->methods);
    chain(L_, info_->getters, b->getters);
    chain(L_, info_->setters, b->setters);
    chain(L_, info_->extras, b->extras);
    chain(L_, info_->staticSetters, b->staticSetters);
    buildStatic(L_, info_);
}

OverloadSet& ClassBuilder::addOverload(const std::string& name, FunctionKind kind,
                                       std::unique_ptr<Overload> o) {
    auto it = info_->functions.find(name);
    if (it == info_->functions.end()) {
        it = info_->functions
                 .emplace(name, std::make_unique<OverloadSet>(name, qualified(name), kind))
                 .first;
    } else if (it->second->kind() != kind) {
        throw std::logic_error(qualified(name) + " is bound as another kind of member");
    }
    OverloadSet& set = *it->second;
    set.add(std::move(o));
    place(set);
    return set;
}

// Binds the set's name where scripts find it; again after each added overload, since a name
// with one overload is bound to that overload itself.
void ClassBuilder::place(const OverloadSet& set) {
    const std::string& name = set.name();
    switch (set.kind()) {
        case FunctionKind::Method:
            for (int table : {info_->methods, info_->classTable}) {
                lua_rawgeti(L_, LUA_REGISTRYINDEX, table);
                set.pushEntry(L_);
                rawSetField(L_, name);
                lua_pop(L_, 1);
            }
            break;
        case FunctionKind::Static:
        case FunctionKind::Ctor:
            set.pushEntry(L_);
            setClassField(name);
            break;
        case FunctionKind::Meta:
            if (name.starts_with('[')) break;  // an indexer: placed by setIndexer
            lua_rawgeti(L_, LUA_REGISTRYINDEX, info_->metatable);
            set.pushEntry(L_);
            lua_setfield(L_, -2, name.c_str());
            lua_pop(L_, 1);
            break;
    }
}

Accessor& ClassBuilder::addAccessor(std::unique_ptr<Accessor> a, bool instance, bool getter) {
    a->instance = instance;
    a->getter = getter;
    int table = instance ? (getter ? info_->getters : info_->setters)
                         : (getter ? info_->staticGetters : info_->staticSetters);
    lua_rawgeti(L_, LUA_REGISTRYINDEX, table);
    lua_pushlightuserdata(L_, a.get());
    lua_CFunction fallback = getter ? &Accessor::getThunk : &Accessor::setThunk;
    lua_pushcclosure(L_, a->entry ? a->entry : fallback, 1);
    rawSetField(L_, a->name);
    lua_pop(L_, 1);
    info_->accessors.push_back(std::move(a));
    return *info_->accessors.back();
}

void ClassBuilder::setConstant(const std::string& name) {
    lua_rawgeti(L_, LUA_REGISTRYINDEX, info_->constants);
    lua_insert(L_, -2);
    rawSetField(L_, name);
    lua_pop(L_, 1);
}

void ClassBuilder::setClassField(const std::string& name) {
    lua_rawgeti(L_, LUA_REGISTRYINDEX, info_->classTable);
    lua_insert(L_, -2);
    rawSetField(L_, name);
    lua_pop(L_, 1);
}

void ClassBuilder::setIndexer(OverloadSet& get, OverloadSet* set) {
    lua_rawgeti(L_, LUA_REGISTRYINDEX, info_->extras);
    get.pushEntry(L_);
    lua_setfield(L_, -2, "index");
    if (set) {
        set->pushEntry(L_);
        lua_setfield(L_, -2, "newindex");
    }
    lua_pop(L_, 1);
}

}  // namespace engine::lua
