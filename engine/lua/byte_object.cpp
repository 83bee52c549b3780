/*
 * Gives scripts a byte-array object and gives C++ the way in and out of it, in two forms chosen by
 * kLuaJit: an FFI value made by the support script, or a bound Bytes object. Under LuaJIT
 * installBytes has to run first, because it fills the StateData fields that pushing, reading and
 * the two ScriptFunction calls rely on. Bytes enter the VM by storing their address in a pointer
 * cell and then calling a support function; they come back as a span over the object's own memory.
 * Both forms share the index and value checks of byteAt and setByte.
 */
#include "engine/lua/byte_object.h"

#include <climits>
#include <cstring>
#include <stdexcept>

#include "engine/lua/bind.h"
#include "engine/lua/bind/chunks.h"

namespace engine::lua {

std::string byteIndexError(std::int64_t index, std::size_t length) {
    return "byte index " + std::to_string(index) + " out of range 1.." + std::to_string(length);
}
std::string byteValueError() {
    return "a byte is 0..255";
}

namespace {

// The checks behind the members, for every call that is not the plain case: they give the
// binding's usual results and error texts. Indexes truncate toward zero like any integer
// parameter.
std::optional<int> byteAt(std::span<const std::uint8_t> b, int i) {
    // The sign is tested first, since a negative i cast to size_t would become a huge number. With
    // 3 bytes, i = 3 reads b[2], while 0 and 4 give nullopt: reading outside the array is no
    // error, unlike writing in setByte.
    if (i < 1 || std::size_t(i) > b.size()) return std::nullopt;
    return b[std::size_t(i - 1)];
}
void setByte(std::span<std::uint8_t> b, int i, int v) {
    // The index is judged before the value and both before the store, so a failed write changes
    // nothing. On 3 bytes, i = 4 with v = 300 reports "byte index 4 out of range 1..3" and does
    // not get as far as the value.
    if (i < 1 || std::size_t(i) > b.size()) throw std::out_of_range(byteIndexError(i, b.size()));
    if (v < 0 || v > 255) throw std::out_of_range(byteValueError());
    b[std::size_t(i - 1)] = std::uint8_t(v);
}

// ---- PUC Lua: a bound object -----------------------------------------------------------------

void installBoxed(lua_State* L) {
    Class<Bytes>(L, std::string(kBytesClassName))
        .creator([](std::optional<std::string> s) { return std::make_shared<Bytes>(s ? *s : ""); },
                 defaults(none),
                 help("A byte array holding the bytes of a text (none: empty).", {"text"}))
        .property("Length", &Bytes::length)
        .method("ToString", &Bytes::toString, help("The bytes as a Lua string."))
        .meta("__len", [](const Bytes& b) { return b.length(); })
        .indexer([](const Bytes& b, int i) { return byteAt(b.data(), i); },
                 [](Bytes& b, int i, int v) { setByte(b.data(), i, v); })
        .tostring([](const Bytes& b) { return b.toString(); });
}

// ---- LuaJIT: an FFI value --------------------------------------------------------------------

// The object's type and members are scripts/bind/bytes.lua; `slow` is the bound functions it
// falls back to for everything but the plain cases.
int ref(lua_State* L, int table, const char* field) {
    lua_getfield(L, table, field);
    return luaL_ref(L, LUA_REGISTRYINDEX);
}

void installFfi(lua_State* L) {
    const int top = lua_gettop(L);
    // The chunk waits on the stack while the table of fallbacks is built above it. The lua_pcall
    // below passes that table as the one argument and leaves the module table in place of both.
    loadChunk(L, "bytes");
    const std::string cls(kBytesClassName);
    lua_newtable(L);
    pushFunction(L, "New", cls + ".New", FunctionKind::Ctor, [](std::optional<std::string> s) {
        return s ? std::vector<std::uint8_t>(s->begin(), s->end()) : std::vector<std::uint8_t>();
    });
    lua_setfield(L, -2, "New");
    pushFunction(L, "ToString", cls + ".ToString", FunctionKind::Method,
                 [](BytesObject b) { return std::string(b.bytes.begin(), b.bytes.end()); });
    lua_setfield(L, -2, "ToString");
    pushFunction(L, "[index]", cls + ".[index]", FunctionKind::Meta,
                 [](BytesObject b, int i) { return byteAt(b.bytes, i); });
    lua_setfield(L, -2, "index");
    pushFunction(L, "[newindex]", cls + ".[newindex]", FunctionKind::Meta,
                 [](BytesObject b, int i, int v) { setByte(b.bytes, i, v); });
    lua_setfield(L, -2, "newindex");
    // b.name = v: Length is read-only, and there is nothing else to assign.
    pushFunction(L, "[newindex]", cls + ".[newindex]", FunctionKind::Meta,
                 [cls](BytesObject, std::string key, Value) {
                     throw BindingError(key == "Length" ? errors::readOnly(cls, key)
                                                        : errors::unknownMember(cls, key));
                 });
    lua_setfield(L, -2, "assign");
    if (lua_pcall(L, 1, 1, 0) != 0)
        throw std::logic_error("engine.Bytes: " + std::string(lua_tostring(L, -1)));
    const int module = lua_gettop(L);
    StateData& stateData = StateData::of(L);
    lua_getfield(L, module, "offset");
    stateData.bytesOffset = std::size_t(lua_tonumber(L, -1));
    lua_pop(L, 1);
    stateData.bytesMake = ref(L, module, "fromCxx");
    stateData.bytesCall = ref(L, module, "callWith");
    lua_getfield(L, module, "source");
    // For an FFI value lua_topointer gives the address of its data, and here that data is itself a
    // pointer. C++ keeps the address of this cell and writes the source array's address into it
    // before calling fromCxx or callWith, so no pointer has to travel as a Lua argument.
    stateData.bytesSource =
        static_cast<const std::uint8_t**>(const_cast<void*>(lua_topointer(L, -1)));
    lua_pop(L, 1);
    stateData.bytesEach = ref(L, module, "callEach");
    lua_getfield(L, module, "runSource");
    stateData.bytesRunSource = static_cast<void**>(const_cast<void*>(lua_topointer(L, -1)));
    lua_pop(L, 1);
    stateData.bytesLength = ref(L, module, "lengthOf");
    pushModule(L, cls);
    lua_getfield(L, module, "New");
    lua_setfield(L, -2, "New");
    lua_pop(L, 1);
    lua_pushvalue(L, module);
    // Keeps the module table reachable from the registry. The two pointer cells are fields of it,
    // and their raw addresses in StateData would dangle if the collector freed them.
    stateData.bytesModule = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_settop(L, top);

    // C++ reads the bytes where LuaJIT keeps an FFI value's data: make sure they are there.
    const std::uint8_t probe[] = {7, 0, 255};
    // A round trip in both directions: pushBytes has Lua build the object, bytesObjectAt finds its
    // length and data from C++. The 0 and the 255 would show bytes cut off at a zero or changed in
    // value.
    pushBytes(L, probe);
    auto seen = bytesObjectAt(L, -1);
    lua_settop(L, top);
    if (!seen || seen->size() != 3 || std::memcmp(seen->data(), probe, 3) != 0)
        throw std::logic_error(
            "engine.Bytes: this LuaJIT keeps FFI data where it was not expected");
}

}  // namespace

void installBytes(lua_State* L) {
    if constexpr (kLuaJit)
        installFfi(L);
    else
        installBoxed(L);
}

void pushBytes(lua_State* L, std::span<const std::uint8_t> bytes) {
    if constexpr (kLuaJit) {
        if (bytes.size() > std::size_t(INT32_MAX))
            throw std::length_error("a byte array holds at most 2^31 - 1 bytes");
        const StateData& stateData = StateData::of(L);
        // The function takes the length as its argument and the address from the cell, so the cell
        // must be written before lua_call. Function and length are replaced by the one new object.
        lua_rawgeti(L, LUA_REGISTRYINDEX, stateData.bytesMake);
        *stateData.bytesSource = bytes.data();
        lua_pushnumber(L, double(bytes.size()));
        lua_call(L, 1, 1);
    } else {
        auto b = std::make_shared<Bytes>(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
        // Taken before the move: inside one argument list the shared_ptr could be emptied before
        // get() was evaluated.
        Bytes* p = b.get();
        pushObject(L, p, std::move(b));
    }
}

void ScriptFunction::callWithBytes(std::span<const std::uint8_t> bytes) const {
    if constexpr (kLuaJit) {
        if (bytes.size() > std::size_t(INT32_MAX))
            throw std::length_error("a byte array holds at most 2^31 - 1 bytes");
        // As prepare(), with the support script's function in front of this one.
        lua_State* L = h_ ? *h_->state : nullptr;
        // A closing state ends in unusable(), and at the nesting limit admits itself throws; both
        // happen before anything is pushed.
        if (!L || !CallScope::admits(*h_->gate)) [[unlikely]]
            unusable();
        makeRoom(L, 2);
        const StateData& stateData = *h_->stateData;
        const Place p = placeHandler(L, *h_->gate, h_->handler);
        // The stack from here is callWith, this function, the length. callWith is what gets called
        // and the other two are its arguments, hence the 2 given to run and the -2 for the
        // function the profiler names.
        lua_rawgeti(L, LUA_REGISTRYINDEX, stateData.bytesCall);
        pushFunction(L);
        const Call c(L, p.base, p.own, *h_->gate);
        *stateData.bytesSource = bytes.data();
        lua_pushnumber(L, double(bytes.size()));
        // Named in the profiler after this function, not the support script's.
        run(c, 2, 0, profile::active() ? callbackZone(L, -2) : nullptr);
        if (c.ownHandler) lua_pop(L, 1);
    } else {
        invoke(bytes);
    }
}

void ScriptFunction::callWithEach(BytesRun& batch) const {
    if constexpr (kLuaJit) {
        // As callWithBytes, the support script's loop in front of this function.
        lua_State* L = h_ ? *h_->state : nullptr;
        if (!L || !CallScope::admits(*h_->gate)) [[unlikely]]
            unusable();
        makeRoom(L, 1);
        StateData& stateData = *h_->stateData;
        const Place p = placeHandler(L, *h_->gate, h_->handler);
        lua_rawgeti(L, LUA_REGISTRYINDEX, stateData.bytesEach);
        lua_rawgeti(L, LUA_REGISTRYINDEX, h_->ref);
        const Call c(L, p.base, p.own, *h_->gate);
        *stateData.bytesRunSource = &batch;
        // Tells the traceback handler that the loop's frames may stand on the stack.
        struct Active {
            // A count and not a flag, because a function called by the loop may start another run.
            // The destructor lowers it even when run throws.
            int& n;
            explicit Active(int& count) : n(++count) {}
            ~Active() { --n; }
        } active(stateData.runsActive);
        run(c, 1, 0, profile::active() ? callbackZone(L, -1) : nullptr);
        if (c.ownHandler) lua_pop(L, 1);
    } else {
        // Both fields are read anew on each turn, and next moves on before the call. With 3 items
        // and an error from the second, next is already 2, so a later call with the same batch
        // starts at the third.
        while (batch.next < batch.count) {
            const BytesRun::Item& item = batch.items[batch.next++];
            invoke(std::span<const std::uint8_t>(item.data, std::size_t(item.size)));
        }
    }
}

std::optional<std::span<std::uint8_t>> bytesObjectAt(lua_State* L, int idx) {
    if constexpr (kLuaJit) {
        if (lua_type(L, idx) != kTypeCdata) return std::nullopt;
        // The pushes below would shift a relative index, so -1 with 5 values on the stack becomes
        // 5. Pseudo-indexes such as the registry's stay as they are.
        if (idx < 0 && idx > LUA_REGISTRYINDEX) idx = lua_gettop(L) + idx + 1;
        const StateData& stateData = StateData::of(L);
        lua_rawgeti(L, LUA_REGISTRYINDEX, stateData.bytesLength);
        lua_pushvalue(L, idx);
        lua_call(L, 1, 1);
        const bool ours = lua_type(L, -1) == LUA_TNUMBER;
        const auto n = std::size_t(lua_tonumber(L, -1));
        lua_pop(L, 1);
        if (!ours) return std::nullopt;
        auto* data = static_cast<std::uint8_t*>(const_cast<void*>(lua_topointer(L, idx)));
        return std::span<std::uint8_t>(data + stateData.bytesOffset, n);
    } else {
        Box* b = toBox(L, idx);
        if (!b || !b->cls->type || *b->cls->type != typeid(Bytes)) return std::nullopt;
        auto& data = static_cast<Bytes*>(b->ptr)->data();
        return std::span<std::uint8_t>(data.data(), data.size());
    }
}

}  // namespace engine::lua
