/*
 * Wraps C++ objects in Lua userdata boxes and walks the class chain to test or convert them. A
 * cache keyed by object address lets pushBox return the live box an object already has. A box made
 * for a sole owner skips that cache until cacheBox enters it.
 */
#include "engine/lua/bind/object.h"

#include <new>

#include "engine/lua/core.h"

namespace engine::lua {

namespace {
char gClassKey;
}

void* classKey() {
    return &gClassKey;
}

bool ClassInfo::derivesFrom(const ClassInfo* other) const {
    for (auto* c = this; c; c = c->base)
        if (c == other) return true;
    return false;
}

// Each step up goes through toBase, since a base part may lie at another address than the whole
// object.
void* Box::asBase(const ClassInfo* target) const {
    if (dead()) return nullptr;
    void* p = ptr;
    for (auto* c = cls; c; c = c->base) {
        if (c == target) return p;
        if (!c->base) break;
        p = c->toBase(p);
    }
    return nullptr;
}

void pushBox(lua_State* L, const ClassInfo* cls, void* ptr, std::shared_ptr<void> owner,
             std::shared_ptr<const Liveness> life) {
    // With one owner and no liveness record, the cache lookup is skipped and the box is flagged
    // uncached.
    if (!life && owner && owner.use_count() == 1) {
        void* mem = lua_newuserdata(L, sizeof(Box));
        // The mark is derived from the box's own address, so it starts as 0 and is set once the
        // box exists.
        auto* box = new (mem) Box{0, cls, ptr, std::move(owner), {}, true};
        box->mark = Box::markFor(box);
        lua_rawgeti(L, LUA_REGISTRYINDEX, cls->metatable);
        lua_setmetatable(L, -2);
        return;
    }
    Core& core = Core::of(L);
    lua_rawgeti(L, LUA_REGISTRYINDEX, core.objectCache);
    lua_pushlightuserdata(L, ptr);
    lua_rawget(L, -2);
    if (Box* cached = toBox(L, -1)) {
        // A destroyed object's address may be reused by a new one: only a live box of the same
        // object, of this class or a more derived one, stands for it.
        bool same = cached->ptr == ptr && !cached->dead() && cached->cls->derivesFrom(cls) &&
                    (!life || cached->life == life);
        if (same) {
            lua_remove(L, -2);
            return;
        }
    }
    lua_pop(L, 1);
    void* mem = lua_newuserdata(L, sizeof(Box));
    auto* box = new (mem) Box{0, cls, ptr, std::move(owner), std::move(life), false};
    box->mark = Box::markFor(box);
    lua_rawgeti(L, LUA_REGISTRYINDEX, cls->metatable);
    lua_setmetatable(L, -2);
    // This replaces any stale entry left under a reused address.
    lua_pushlightuserdata(L, ptr);
    lua_pushvalue(L, -2);
    lua_rawset(L, -4);
    lua_remove(L, -2);
}

void cacheBox(lua_State* L, int idx, Box* b) {
    if (!b->uncached) return;
    // A relative index would shift with the pushes below: with five values on the stack, -1
    // becomes 5. Pseudo-indices stay as they are.
    if (idx < 0 && idx > LUA_REGISTRYINDEX) idx = lua_gettop(L) + idx + 1;
    lua_rawgeti(L, LUA_REGISTRYINDEX, Core::of(L).objectCache);
    lua_pushlightuserdata(L, b->ptr);
    lua_pushvalue(L, idx);
    lua_rawset(L, -3);
    lua_pop(L, 1);
    b->uncached = false;
}

}  // namespace engine::lua
