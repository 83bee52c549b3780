#pragma once
// The C++ side of one Lua state: its classes, caches and the references that C++ holds into it.
// Reached from any lua_State of the state (the main one or a coroutine) through the registry.
// Handles (ScriptFunction) share it, so a handle that outlives the state still finds out, safely,
// that the state is gone.
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/lua/bind/box.h"
#include "engine/lua/call_gate.h"
#include "engine/lua/lua_api.h"

namespace engine::lua {

class Tasks;

class StateData : public std::enable_shared_from_this<StateData> {
  public:
    StateData();
    ~StateData();
    StateData(const StateData&) = delete;
    StateData& operator=(const StateData&) = delete;

    // The StateData of the state that L belongs to.
    static StateData& of(lua_State* L);
    // Binds this to a new state: registry anchor, object cache, glue functions.
    void attach(lua_State* L);

    lua_State* L = nullptr;  // the main thread; nullptr once closed

    // The calls from C++ in progress (call_gate.h).
    CallGate gate;
    // Open and not waiting to close: new calls may start.
    bool open() const { return L && !gate.closing; }
    // Closes the Lua state now, or, when a call into it is running, once the outermost one has
    // ended. Waiting script tasks are stopped first. A second close does nothing.
    void close();

    // --- classes
    // A registered class (not one known only as a base so far).
    ClassInfo* find(const std::type_info& t) const;
    ClassInfo* findByName(std::string_view fullName) const;
    // Registers a class, or completes one that derived classes named as their base first.
    ClassInfo& add(std::string fullName, const std::type_info& t, Lifetime lifetime);
    // The entry of a base class that a derived one names before the base is registered (a
    // scene component of the global module comes before the engine's classes): it gets its
    // name, members and class table when it is registered.
    ClassInfo& forward(const std::type_info& t, Lifetime lifetime);
    // The class of T (registered or not: then a logic error naming the type).
    const ClassInfo& require(const std::type_info& t) const;
    // Every class, in the order it was registered.
    const std::vector<const ClassInfo*>& classes() const { return order_; }

    // The live boxes of this state (bind/box.h).
    BoxSet boxes;

    // --- registry references kept by the runtime
    int objectCache = LUA_NOREF;  // lightuserdata(ptr) -> box, weak values
    int glue = LUA_NOREF;         // the binding glue module (class metatable builders)
    int traceback = LUA_NOREF;    // message handler that appends the traceback (tracebackHandler);
                                  // also resident in the main thread's bottom slot (State)
    int threadTraceback = LUA_NOREF;
    // The byte-array object under LuaJIT (byte_object.cpp): its support module, the function that
    // makes one of n bytes from *bytesSource and the one that tells its length (nil for
    // anything else); its bytes start bytesOffset bytes into the value.
    int bytesModule = LUA_NOREF;
    int bytesMake = LUA_NOREF;
    int bytesCall = LUA_NOREF;  // calls a function with one made so (ScriptFunction::callWithBytes)
    const std::uint8_t** bytesSource = nullptr;
    // Calls a function with each byte array of a run (ScriptFunction::callWithEach), which it
    // finds through *bytesRunSource; the traceback handler leaves its frames out.
    int bytesEach = LUA_NOREF;
    void** bytesRunSource = nullptr;
    int runsActive = 0;  // such calls under way
    int bytesLength = LUA_NOREF;
    std::size_t bytesOffset = 0;
    // Whether classes bound from now on get their script side under LuaJIT (the byte array's
    // FFI instances): off, every call takes the bound road, as under PUC Lua (tests compare the
    // two roads so).
    bool fastCalls = true;

    // A reference that a dropped C++ handle gave up: released on the main thread, after the
    // frame (any thread may drop one).
    void drop(int ref);
    void releaseDropped();
    std::size_t droppedCount() const;

    std::unique_ptr<Tasks> tasks;

    // Functions bound outside a class (module functions) live as long as this.
    void keep(std::unique_ptr<OverloadSet> set);

  private:
    std::unordered_map<std::type_index, ClassInfo*> byType_;
    // The same classes by type_info address, filled as they are looked up: every push of an
    // object asks for its class, and hashing the type's name each time showed in profiles.
    mutable std::unordered_map<const std::type_info*, ClassInfo*> byAddress_;
    ClassInfo* findAny(const std::type_info& t) const;

    std::vector<std::unique_ptr<ClassInfo>> owned_;
    std::map<std::string, ClassInfo*, std::less<>> byName_;
    std::vector<const ClassInfo*> order_;
    mutable std::mutex droppedMutex_;
    std::vector<int> dropped_;
    std::vector<std::unique_ptr<OverloadSet>> loose_;
};

}  // namespace engine::lua
