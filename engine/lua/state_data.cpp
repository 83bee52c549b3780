/*
 * Ties a Lua state to its C++ runtime data: attach() stores the pointer in the registry, and of()
 * gets it back from any lua_State of that state, through a per-thread cache guarded by an epoch
 * counter. Bound classes are kept by C++ type and, once registered, by full name too. Registry
 * references given up by C++ queue in drop() until releaseDropped() frees them. close() tears this
 * down, or only marks the gate while a call is running.
 */
#include "engine/lua/state_data.h"

#include <atomic>
#include <stdexcept>

#include "engine/lua/bind/chunks.h"
#include "engine/lua/bind/function.h"
#include "engine/lua/debug_hooks.h"
#include "engine/lua/errors.h"
#include "engine/lua/native_pressure.h"
#include "engine/lua/tasks.h"

namespace engine::lua {

namespace {

// Only the address matters: as a light userdata it is a registry key that no other code can hit by
// chance.
char gCoreKey;

}  // namespace

// Bumped whenever a state closes or a runtime goes, so that no thread's last lookup outlives
// them: the allocator's data of a closed state may be reused by a later one.
std::atomic<unsigned> gCoreEpoch{0};

StateData::StateData() = default;
// A cached lookup in of() holds a raw pointer to this object, so the epoch moves on to make it
// miss.
StateData::~StateData() {
    if (nativePressureTarget() == this) setNativePressureTarget(nullptr);
    gCoreEpoch.fetch_add(1);
}

StateData& StateData::of(lua_State* L) {
    // Every bound call and every byte array pushed asks for the runtime, and the registry
    // lookup cost as much as the rest of a small call. The allocator's data is one per state
    // (shared by its coroutines), so the last answer serves again for the same state.
    struct Last {
        void* alloc = nullptr;
        unsigned epoch = 0;
        StateData* stateData = nullptr;
    };
    thread_local Last last;
    void* alloc = nullptr;
    lua_getallocf(L, &alloc);
    const unsigned epoch = gCoreEpoch.load(std::memory_order_acquire);
    // A null allocator pointer cannot tell two states apart, so it takes the registry lookup each
    // time.
    if (alloc && last.alloc == alloc && last.epoch == epoch) return *last.stateData;
    lua_pushlightuserdata(L, &gCoreKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    auto* stateData = static_cast<StateData*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    if (!stateData) throw std::logic_error("this Lua state has no script runtime");
    last = {alloc, epoch, stateData};
    return *stateData;
}

void StateData::attach(lua_State* state) {
    L = state;
    gate.stateData = this;
    lua_pushlightuserdata(L, &gCoreKey);
    lua_pushlightuserdata(L, this);
    lua_rawset(L, LUA_REGISTRYINDEX);

    // The values are weak, so an object's presence in the cache does not keep it from being
    // collected.
    lua_newtable(L);
    lua_newtable(L);
    lua_pushliteral(L, "v");
    lua_setfield(L, -2, "__mode");
    lua_setmetatable(L, -2);
    objectCache = luaL_ref(L, LUA_REGISTRYINDEX);

    loadChunk(L, "glue");
    if (lua_pcall(L, 0, 1, 0))
        throw std::logic_error(std::string("binding glue failed: ") + lua_tostring(L, -1));
    // tostring and debug.traceback become the handler's two upvalues, in that order. They are
    // captured now, so a script that later replaces those globals does not change error reports.
    lua_getglobal(L, "tostring");
    lua_getglobal(L, "debug");
    lua_getfield(L, -1, "traceback");
    lua_remove(L, -2);
    lua_pushcclosure(L, &tracebackHandler, 2);
    traceback = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_getfield(L, -1, "threadTraceback");
    threadTraceback = luaL_ref(L, LUA_REGISTRYINDEX);
    glue = luaL_ref(L, LUA_REGISTRYINDEX);
    tasks = std::make_unique<Tasks>(*this);
}

// The address map is a shortcut; the type_index map decides, since one type may have several
// type_info objects. Misses are not cached, so a type added later is found. The result may be a
// forward entry that has no name yet.
ClassInfo* StateData::findAny(const std::type_info& t) const {
    if (auto hit = byAddress_.find(&t); hit != byAddress_.end()) return hit->second;
    auto it = byType_.find(std::type_index(t));
    if (it == byType_.end()) return nullptr;
    byAddress_.emplace(&t, it->second);
    return it->second;
}

ClassInfo* StateData::find(const std::type_info& t) const {
    ClassInfo* c = findAny(t);
    return c && !c->fullName.empty() ? c : nullptr;
}

ClassInfo* StateData::findByName(std::string_view fullName) const {
    auto it = byName_.find(fullName);
    return it == byName_.end() ? nullptr : it->second;
}

// Registering the same type under the same name again returns the existing entry. An entry that
// forward() made earlier is completed in place, so pointers to it stay good, but its lifetime must
// match.
ClassInfo& StateData::add(std::string fullName, const std::type_info& t, Lifetime lifetime) {
    ClassInfo* info = findAny(t);
    if (info && !info->fullName.empty()) {
        if (info->fullName != fullName)
            throw std::logic_error("class " + fullName + " is already registered as " +
                                   info->fullName);
        return *info;
    }
    if (findByName(fullName))
        throw std::logic_error("another class is already registered as " + fullName);
    if (!info) info = &forward(t, lifetime);
    if (info->lifetime != lifetime)
        throw std::logic_error("class " + fullName + " has another lifetime kind than its " +
                               "derived classes");
    info->fullName = fullName;
    // "Game.Units.Tank" gives the short name "Tank"; a name without dots is used whole. This must
    // come before fullName is moved from below.
    auto dot = fullName.rfind('.');
    info->name = dot == std::string::npos ? fullName : fullName.substr(dot + 1);
    byName_[std::move(fullName)] = info;
    order_.push_back(info);
    return *info;
}

ClassInfo& StateData::forward(const std::type_info& t, Lifetime lifetime) {
    if (auto* c = findAny(t)) return *c;
    auto info = std::make_unique<ClassInfo>();
    info->type = &t;
    info->lifetime = lifetime;
    info->boxes = &boxes;
    auto* raw = info.get();
    byType_[std::type_index(t)] = raw;
    owned_.push_back(std::move(info));
    return *raw;
}

const ClassInfo& StateData::require(const std::type_info& t) const {
    if (auto* c = find(t)) return *c;
    throw std::logic_error(std::string("no class is registered for the C++ type ") + t.name());
}

void StateData::keep(std::unique_ptr<OverloadSet> set) {
    loose_.push_back(std::move(set));
}

// Touches no Lua state, only the locked queue, so the reference stays taken until releaseDropped()
// runs. The two skipped values own no registry slot.
void StateData::drop(int ref) {
    if (ref == LUA_NOREF || ref == LUA_REFNIL) return;
    std::lock_guard lock(droppedMutex_);
    dropped_.push_back(ref);
}

void StateData::releaseDropped() {
    std::vector<int> refs;
    {
        std::lock_guard lock(droppedMutex_);
        // The swap keeps the lock short: luaL_unref runs without it. After a close the references
        // are simply discarded, as their registry is gone.
        refs.swap(dropped_);
    }
    if (!L) return;
    for (int r : refs) luaL_unref(L, LUA_REGISTRYINDEX, r);
}

void StateData::close() {
    if (!L) return;
    // Running calls still use the Lua stack, so the close is only noted here; closeWhenIdle()
    // comes back once the depth is zero.
    if (gate.depth > 0) {
        gate.closing = true;
        return;
    }
    if (nativePressureTarget() == this) setNativePressureTarget(nullptr);
    lua_State* state = L;
    if (DebugHooks* d = DebugHooks::active(); d && d->state() == state) d->attach(nullptr);
    // Tasks stop and queued references go back while L is still set, since releaseDropped() frees
    // nothing in Lua after that.
    tasks->stopAll();
    releaseDropped();
    // Handles see the state closed from here on, also while finalizers run.
    L = nullptr;
    gate.closing = false;
    gCoreEpoch.fetch_add(1);
    lua_close(state);
    // Finalizers run by lua_close may call of() and fill the cache again under the epoch set just
    // before, so it moves a second time. References they dropped are then cleared from the queue.
    gCoreEpoch.fetch_add(1);
    releaseDropped();
}

void closeWhenIdle(CallGate& gate) {
    gate.stateData->close();
}

void nestedTooDeeply() {
    throw std::runtime_error(errors::nestedTooDeeply(CallGate::kMaxDepth));
}

std::size_t StateData::droppedCount() const {
    std::lock_guard lock(droppedMutex_);
    return dropped_.size();
}

}  // namespace engine::lua
