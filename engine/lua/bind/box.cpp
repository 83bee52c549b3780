/*
 * Makes or reuses the Lua userdata that stands for a C++ object, and tells live boxes from other
 * values. pushBox enters each box it makes in the state's BoxSet, and toBox accepts a pointer only
 * if that set holds it. The object cache maps an object's address to its Lua value; pushBox
 * consults it except for a solely owned object, whose box cacheBox enters later.
 */
#include "engine/lua/bind/box.h"

#include <new>

#include "engine/lua/state_data.h"

namespace engine::lua {

namespace {
// Only its address matters, as a key unique in the process.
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

void BoxSet::add(const void* p) {
    if (!p) return;
    // Half the slots stay empty, so every probe loop meets a 0 and ends. With 64 slots the 33rd
    // entry grows the table: 33 * 2 > 64.
    if ((count_ + 1) * 2 > slots_.size()) grow();
    const auto key = reinterpret_cast<std::uintptr_t>(p);
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = home(key);
    while (slots_[i] != 0) {
        if (slots_[i] == key) return;
        i = (i + 1) & mask;
    }
    slots_[i] = key;
    ++count_;
}

bool BoxSet::remove(const void* p) {
    const auto key = reinterpret_cast<std::uintptr_t>(p);
    // 0 marks an empty slot, so a null key would match one and lower count_ wrongly.
    if (key == 0) return false;
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = home(key);
    while (slots_[i] != key) {
        if (slots_[i] == 0) return false;
        i = (i + 1) & mask;
    }
    // Linear probing without tombstones: later members of the run move back into the gap when
    // their home does not lie cyclically in (gap, their slot].
    std::size_t gap = i;
    for (std::size_t j = (i + 1) & mask; slots_[j] != 0; j = (j + 1) & mask) {
        const std::size_t h = home(slots_[j]);
        // With gap 5 and j 7, home 6 stays but home 5 moves. Wrapped, with gap 62 and j 1, homes
        // 63 and 0 stay but 62 moves.
        const bool stays = gap <= j ? (gap < h && h <= j) : (gap < h || h <= j);
        if (!stays) {
            slots_[gap] = slots_[j];
            gap = j;
        }
    }
    slots_[gap] = 0;
    --count_;
    return true;
}

void BoxSet::grow() {
    std::vector<std::uintptr_t> old(slots_.size() * 2, 0);
    old.swap(slots_);
    // Must precede the re-adding, since home() uses it: 58 becomes 57, giving 7 bits for 128
    // slots.
    --shift_;
    count_ = 0;
    for (std::uintptr_t key : old)
        if (key != 0) add(reinterpret_cast<const void*>(key));
}

Box* toBox(lua_State* L, int idx) {
    return toBox(L, idx, StateData::of(L).boxes);
}

void* Box::asBase(const ClassInfo* target) const {
    if (dead()) return nullptr;
    void* p = ptr;
    for (auto* c = cls; c; c = c->base) {
        if (c == target) return p;
        if (!c->base) break;
        // A base subobject may lie at another address, so the pointer is converted at each step.
        p = c->toBase(p);
    }
    return nullptr;
}

void pushBox(lua_State* L, const ClassInfo* cls, void* ptr, std::shared_ptr<void> owner,
             std::shared_ptr<const Liveness> life) {
    StateData& stateData = StateData::of(L);
    if (!life && owner && owner.use_count() == 1) {
        void* mem = lua_newuserdata(L, sizeof(Box));
        auto* box = new (mem) Box{cls, ptr, std::move(owner), {}, true};
        box->mark = Box::markFor(box);
        lua_rawgeti(L, LUA_REGISTRYINDEX, cls->metatable);
        lua_setmetatable(L, -2);
        stateData.boxes.add(box);
        return;
    }
    lua_rawgeti(L, LUA_REGISTRYINDEX, stateData.objectCache);
    lua_pushlightuserdata(L, ptr);
    lua_rawget(L, -2);
    if (Box* cached = toBox(L, -1, stateData.boxes)) {
        // A destroyed object's address may be reused by a new one: only a live box of the same
        // object, of this class or a more derived one, stands for it.
        bool same = cached->ptr == ptr && !cached->dead() && cached->cls->derivesFrom(cls) &&
                    (!life || cached->life == life);
        if (same) {
            lua_remove(L, -2);
            return;
        }
    }
    // Drops the unusable value but keeps the cache table, which the rawset below finds at -4.
    lua_pop(L, 1);
    void* mem = lua_newuserdata(L, sizeof(Box));
    auto* box = new (mem) Box{cls, ptr, std::move(owner), std::move(life)};
    box->mark = Box::markFor(box);
    lua_rawgeti(L, LUA_REGISTRYINDEX, cls->metatable);
    lua_setmetatable(L, -2);
    stateData.boxes.add(box);
    lua_pushlightuserdata(L, ptr);
    lua_pushvalue(L, -2);
    lua_rawset(L, -4);
    lua_remove(L, -2);
}

void cacheBox(lua_State* L, int idx, Box* b) {
    if (!b->uncached) return;
    // The pushes below would shift a relative index; pseudo-indices stay as they are.
    if (idx < 0 && idx > LUA_REGISTRYINDEX) idx = lua_gettop(L) + idx + 1;
    lua_rawgeti(L, LUA_REGISTRYINDEX, StateData::of(L).objectCache);
    lua_pushlightuserdata(L, b->ptr);
    lua_pushvalue(L, idx);
    lua_rawset(L, -3);
    lua_pop(L, 1);
    b->uncached = false;
}

}  // namespace engine::lua
