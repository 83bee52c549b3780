#pragma once
// How bound C++ objects live inside Lua values.
//
// Every object a script sees is a full userdata holding a Box. Two lifetimes, one per kind:
//  - owned: a plain object (or a value type) is held by a std::shared_ptr in its box, so the
//    Lua value owns it and it is collected with it; C++ code may share that ownership;
//  - weak: an engine object (a scene object, a component) is reached through its liveness, so
//    a box of a destroyed one reads as nil everywhere.
// A box is told apart from any other value by its address: the runtime keeps the addresses of
// its live boxes in a set (BoxSet), entered when the box is made and left when it is collected,
// so a finalized box, foreign userdata of any size and any light userdata but one holding a live
// box's own address are refused, and no byte of a foreign value is read. Its metatable also
// carries its ClassInfo.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "engine/core/object.h"
#include "engine/lua/lua_api.h"

namespace engine::lua {

class OverloadSet;
class Accessor;

enum class Lifetime { Owned, Weak };

struct ClassInfo;

struct Box {
    const ClassInfo* cls = nullptr;
    void* ptr = nullptr;                   // the object, as a pointer to cls's type
    std::shared_ptr<void> owner;           // owned kind
    std::shared_ptr<const Liveness> life;  // weak kind
    // Not (yet) in the object cache: the box was made as the only owner of a new object.
    bool uncached = false;
    // Its own address, mixed; cleared when the box is finalized. FFI fast paths, which see only
    // a payload pointer and no state, tell a live box by it.
    std::uintptr_t mark = 0;

    bool dead() const { return life && !life->alive; }
    static std::uintptr_t markFor(const Box* b) {
        return reinterpret_cast<std::uintptr_t>(b) ^ std::uintptr_t(0x9e3779b97f4a7c15ull);
    }
    // The object as `target` (cls or one of its bases), or nullptr when dead or unrelated.
    void* as(const ClassInfo* target) const {
        if (cls == target) return dead() ? nullptr : ptr;
        return asBase(target);
    }
    void* asBase(const ClassInfo* target) const;
};

// The addresses of the live boxes of one state: an open-addressing hash set, since it is asked
// on every call (the receiver's check) and must cost less than a question to Lua.
class BoxSet {
  public:
    BoxSet() : slots_(kFirstSize, 0), shift_(64 - kFirstBits) {}

    bool contains(const void* p) const {
        const auto key = reinterpret_cast<std::uintptr_t>(p);
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = home(key);; i = (i + 1) & mask) {
            const std::uintptr_t s = slots_[i];
            if (s == 0) return false;  // null is never entered, so it stops here too
            if (s == key) return true;
        }
    }
    void add(const void* p);
    // Returns whether p was there.
    bool remove(const void* p);
    std::size_t size() const { return count_; }

  private:
    static constexpr unsigned kFirstBits = 6;
    static constexpr std::size_t kFirstSize = std::size_t(1) << kFirstBits;
    // Fibonacci hashing in 64 bits on every platform: the high bits of the product.
    std::size_t home(std::uintptr_t key) const {
        return std::size_t((std::uint64_t(key) * 0x9e3779b97f4a7c15ull) >> shift_);
    }
    void grow();

    std::vector<std::uintptr_t> slots_;  // 0: empty; at most half are used
    unsigned shift_;
    std::size_t count_ = 0;
};

struct ClassInfo {
    std::string fullName;  // "Korvane.socket.ByteArray"
    std::string name;      // "ByteArray"
    const std::type_info* type = nullptr;
    Lifetime lifetime = Lifetime::Owned;
    BoxSet* boxes = nullptr;  // the live boxes of the state the class is registered in
    const ClassInfo* base = nullptr;
    void* (*toBase)(void*) = nullptr;  // pointer to this class -> pointer to base

    // Registry references of the Lua side: the instances' metatable, the class table that
    // scripts reach by module path, and the member tables that both consult.
    int metatable = LUA_NOREF;
    int classTable = LUA_NOREF;
    int methods = LUA_NOREF;
    int getters = LUA_NOREF;
    int setters = LUA_NOREF;
    int staticGetters = LUA_NOREF;
    int staticSetters = LUA_NOREF;
    int constants = LUA_NOREF;     // read through the class table, never assigned
    int extras = LUA_NOREF;        // integer-key indexer and its setter
    int ffiInstances = LUA_NOREF;  // the test of instances kept in FFI memory (ffi_instances.h)

    std::function<std::string(void*)> text;  // __tostring of a live object

    std::map<std::string, std::unique_ptr<OverloadSet>, std::less<>> functions;
    std::vector<std::unique_ptr<Accessor>> accessors;

    bool derivesFrom(const ClassInfo* other) const;
};

// The box at idx, or nullptr when the value there is not a live bound object. On every call
// path, so inline: one question to Lua and a look into the set.
inline Box* toBox(lua_State* L, int idx, const BoxSet& boxes) {
    void* p = lua_touserdata(L, idx);
    return boxes.contains(p) ? static_cast<Box*>(p) : nullptr;
}
// The same where no class is at hand: finds the state's set first.
Box* toBox(lua_State* L, int idx);

// The object of an instance of exactly cls kept in FFI memory (bind/ffi_instances.h) at idx, or
// nullptr for every other value. Asks Lua, so it is for the roads where no box was found.
void* ffiInstanceAt(lua_State* L, int idx, const ClassInfo& cls);
// The class whose FFI instance is at idx, or nullptr.
const ClassInfo* ffiClassAt(lua_State* L, int idx);

// Pushes the object, reusing the Lua value already made for it while that one lives, so the
// same C++ object is the same Lua value. `ptr` is a pointer to cls's type.
//
// An owned object whose only owner is `owner` (a result made for this push: a copy, a byte
// array, a new object) cannot have a Lua value yet, and C++ can push it again only after taking
// a share of it from its box: so its box goes into the cache only then (cacheBox), which spares
// the weak cache an entry for every short-lived byte array.
void pushBox(lua_State* L, const ClassInfo* cls, void* ptr, std::shared_ptr<void> owner,
             std::shared_ptr<const Liveness> life);
// Enters the box at idx in the object cache if it is not there: call before C++ shares the
// object of a box.
void cacheBox(lua_State* L, int idx, Box* b);

// The key under which a metatable keeps its ClassInfo.
void* classKey();

}  // namespace engine::lua
