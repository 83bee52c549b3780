/*
 * Holds the runtime that belongs to one Lua state. attach() stores the Core's address in the
 * registry, and Core::of finds it again from the state or its coroutines, helped by a per-thread
 * cache that gCoreEpoch invalidates. Classes are recorded by C++ type and by name, and may exist
 * unnamed until they are registered. References let go through drop() wait in a queue until
 * releaseDropped() frees them, and close() puts itself off while calls are in progress.
 */
#include "engine/lua/core.h"

#include <atomic>
#include <stdexcept>

#include "engine/lua/bind/function.h"
#include "engine/lua/errors.h"
#include "engine/lua/tasks.h"

namespace engine::lua {

namespace {

// Only the address matters: as a light userdata key it cannot collide with string keys or with
// luaL_ref's integers.
char gCoreKey;

// The Lua half of every class: member lookup through tables (so LuaJIT compiles it), with
// getters, setters and the integer indexer behind the methods. The tables chain to the base
// class's through their metatables.
constexpr const char* kGlue = R"lua(
local type, tostring, traceback = type, tostring, debug.traceback
local glue = {}

function glue.instance(methods, getters, setters, extras, fail)
  local function index(o, k)
    local v = methods[k]
    if v ~= nil then return v end
    local g = getters[k]
    if g ~= nil then return g(o) end
    if type(k) == "number" then
      local f = extras.index
      if f ~= nil then return f(o, k) end
    end
    return nil
  end
  local function newindex(o, k, v)
    local s = setters[k]
    if s ~= nil then return s(o, v) end
    if type(k) == "number" then
      local f = extras.newindex
      if f ~= nil then return f(o, k, v) end
    end
    return fail(o, k, v)
  end
  return index, newindex
end

function glue.static(constants, getters, setters, base, fail)
  local function index(t, k)
    local c = constants[k]
    if c ~= nil then return c end
    local g = getters[k]
    if g ~= nil then return g() end
    if base ~= nil then return base[k] end
    return nil
  end
  local function newindex(t, k, v)
    local s = setters[k]
    if s ~= nil then return s(v) end
    return fail(k, v)
  end
  return index, newindex
end

function glue.threadTraceback(co, msg)
  if type(msg) ~= "string" then msg = tostring(msg) end
  return traceback(co, msg)
end

return glue
)lua";

}  // namespace

// Bumped whenever a state closes or a runtime goes, so that no thread's last lookup outlives
// them: the allocator's data of a closed state may be reused by a later one.
std::atomic<unsigned> gCoreEpoch{0};

Core::Core() = default;
Core::~Core() {
    gCoreEpoch.fetch_add(1);
}

Core& Core::of(lua_State* L) {
    // Every bound call and every byte array pushed asks for the runtime, and the registry
    // lookup cost as much as the rest of a small call. The allocator's data is one per state
    // (shared by its coroutines), so the last answer serves again for the same state.
    struct Last {
        void* alloc = nullptr;
        unsigned epoch = 0;
        Core* core = nullptr;
    };
    thread_local Last last;
    void* alloc = nullptr;
    lua_getallocf(L, &alloc);
    const unsigned epoch = gCoreEpoch.load(std::memory_order_acquire);
    // If a close moves the epoch from 4 to 5, an entry stored under 4 stops matching, even when a
    // new state gets the same allocator data. A null `alloc` identifies no state, so it goes to
    // the registry each time.
    if (alloc && last.alloc == alloc && last.epoch == epoch) return *last.core;
    lua_pushlightuserdata(L, &gCoreKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    auto* core = static_cast<Core*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    if (!core) throw std::logic_error("this Lua state has no script runtime");
    // Stores the epoch read before the lookup: if another thread bumps it in between, this entry
    // is already stale and the next call looks again.
    last = {alloc, epoch, core};
    return *core;
}

void Core::attach(lua_State* state) {
    L = state;
    // closeWhenIdle has only the gate to go by and reaches the runtime through this pointer.
    gate.core = this;
    lua_pushlightuserdata(L, &gCoreKey);
    lua_pushlightuserdata(L, this);
    lua_rawset(L, LUA_REGISTRYINDEX);

    // The second table is the metatable of the first. Mode "v" makes the cached values weak, so
    // the cache alone keeps no object alive.
    lua_newtable(L);
    lua_newtable(L);
    lua_pushliteral(L, "v");
    lua_setfield(L, -2, "__mode");
    lua_setmetatable(L, -2);
    objectCache = luaL_ref(L, LUA_REGISTRYINDEX);

    // lua_pcall runs only if loading succeeded; whichever step fails leaves its message on top for
    // the throw.
    if (luaL_loadbuffer(L, kGlue, std::char_traits<char>::length(kGlue), "=[binding glue]") ||
        lua_pcall(L, 0, 1, 0))
        throw std::logic_error(std::string("binding glue failed: ") + lua_tostring(L, -1));
    // tracebackHandler expects tostring as upvalue 1 and debug.traceback as upvalue 2, so the
    // debug table between them is removed. The base and debug libraries must be open by now.
    // Capturing the functions here also keeps the handler working if a script replaces the
    // globals.
    lua_getglobal(L, "tostring");
    lua_getglobal(L, "debug");
    lua_getfield(L, -1, "traceback");
    lua_remove(L, -2);
    lua_pushcclosure(L, &tracebackHandler, 2);
    traceback = luaL_ref(L, LUA_REGISTRYINDEX);
    // luaL_ref has popped the closure, so the glue table is on top again. It is referenced last,
    // because that pops it too.
    lua_getfield(L, -1, "threadTraceback");
    threadTraceback = luaL_ref(L, LUA_REGISTRYINDEX);
    glue = luaL_ref(L, LUA_REGISTRYINDEX);
    tasks = std::make_unique<Tasks>(*this);
}

ClassInfo* Core::findAny(const std::type_info& t) const {
    // One type can have several type_info objects, for instance across shared libraries. The
    // address is the quick path; on a miss type_index finds the type by equality, and the new
    // address is remembered.
    if (auto hit = byAddress_.find(&t); hit != byAddress_.end()) return hit->second;
    auto it = byType_.find(std::type_index(t));
    if (it == byType_.end()) return nullptr;
    byAddress_.emplace(&t, it->second);
    return it->second;
}

ClassInfo* Core::find(const std::type_info& t) const {
    ClassInfo* c = findAny(t);
    // An empty name marks an entry that forward() made and add() has not completed; callers of
    // find() do not see it.
    return c && !c->fullName.empty() ? c : nullptr;
}

ClassInfo* Core::findByName(std::string_view fullName) const {
    auto it = byName_.find(fullName);
    return it == byName_.end() ? nullptr : it->second;
}

ClassInfo& Core::add(std::string fullName, const std::type_info& t, Lifetime lifetime) {
    // Repeating a registration returns the existing entry. A second name for one type, or a second
    // type for one name, throws.
    ClassInfo* info = findAny(t);
    if (info && !info->fullName.empty()) {
        if (info->fullName != fullName)
            throw std::logic_error("class " + fullName + " is already registered as " +
                                   info->fullName);
        return *info;
    }
    if (findByName(fullName))
        throw std::logic_error("another class is already registered as " + fullName);
    // Reuses an entry from forward(), so pointers already taken to it stay right once the class
    // gets its name.
    if (!info) info = &forward(t, lifetime);
    if (info->lifetime != lifetime)
        throw std::logic_error("class " + fullName + " has another lifetime kind than its " +
                               "derived classes");
    info->fullName = fullName;
    // "engine.Vector2" gives "Vector2"; a name without a dot is kept whole.
    auto dot = fullName.rfind('.');
    info->name = dot == std::string::npos ? fullName : fullName.substr(dot + 1);
    // Moves fullName away, so every other use of it has to come before this line.
    byName_[std::move(fullName)] = info;
    order_.push_back(info);
    return *info;
}

ClassInfo& Core::forward(const std::type_info& t, Lifetime lifetime) {
    // An existing entry comes back unchanged even if its lifetime differs; add() is where a
    // mismatch throws.
    if (auto* c = findAny(t)) return *c;
    auto info = std::make_unique<ClassInfo>();
    info->type = &t;
    info->lifetime = lifetime;
    info->boxes = &boxes;
    auto* raw = info.get();
    byType_[std::type_index(t)] = raw;
    // Growing the vector moves the unique_ptrs, not the ClassInfo objects, so raw pointers in the
    // maps stay valid.
    owned_.push_back(std::move(info));
    return *raw;
}

const ClassInfo& Core::require(const std::type_info& t) const {
    if (auto* c = find(t)) return *c;
    throw std::logic_error(std::string("no class is registered for the C++ type ") + t.name());
}

void Core::keep(std::unique_ptr<OverloadSet> set) {
    loose_.push_back(std::move(set));
}

void Core::drop(int ref) {
    // These two values stand for "no reference" and nil, and own no registry slot to free.
    if (ref == LUA_NOREF || ref == LUA_REFNIL) return;
    std::lock_guard lock(droppedMutex_);
    dropped_.push_back(ref);
}

void Core::releaseDropped() {
    std::vector<int> refs;
    {
        // The lock covers only the swap, so a thread in drop() does not wait for the Lua calls
        // below.
        std::lock_guard lock(droppedMutex_);
        refs.swap(dropped_);
    }
    // With the state closed its registry is gone, and the collected numbers are simply discarded.
    if (!L) return;
    for (int r : refs) luaL_unref(L, LUA_REGISTRYINDEX, r);
}

void Core::close() {
    if (!L) return;
    // Only notes the wish. When the outermost CallScope brings depth to 0, it calls closeWhenIdle,
    // which enters here again and gets past this test.
    if (gate.depth > 0) {
        gate.closing = true;
        return;
    }
    lua_State* state = L;
    // Tasks stop and queued references are freed while L is still set, since releaseDropped() does
    // no Lua work once it is null.
    tasks->stopAll();
    releaseDropped();
    // Handles see the state closed from here on, also while finalizers run.
    L = nullptr;
    gate.closing = false;
    // Bumped on both sides of lua_close: the first drops lookups made so far, the second those
    // that finalizers cached while closing, before a later state can reuse the address.
    gCoreEpoch.fetch_add(1);
    lua_close(state);
    gCoreEpoch.fetch_add(1);
    // Finalizers may have dropped more references; with L null this only empties the queue.
    releaseDropped();
}

void closeWhenIdle(CallGate& gate) {
    gate.core->close();
}

void nestedTooDeeply() {
    throw std::runtime_error(errors::nestedTooDeeply(CallGate::kMaxDepth));
}

std::size_t Core::droppedCount() const {
    std::lock_guard lock(droppedMutex_);
    return dropped_.size();
}

}  // namespace engine::lua
