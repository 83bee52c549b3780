// ByteArray's script side under LuaJIT (scripts/byte_array.lua): byte arrays made by scripts live
// in FFI memory, each holding a ByteArray made there in place, and the plain calls are loads
// and stores in compiled code. The bound methods stay behind every other call.
#include <cstddef>
#include <new>
#include <stdexcept>
#include <string>

#include "engine/core/utf8.h"
#include "engine/lua/bind.h"
#include "engine/lua/bind/chunks.h"
#include "engine/lua/bind/ffi_instances.h"
#include "engine/lua/state_data.h"
#include "src/net/byte_array.h"
#include "src/net/wrap_net.h"
#include "src/net/writer_ranges.h"

namespace Korvane::socket {

const std::vector<engine::lua::EmbeddedScript>& netScripts();

// What the script side may do to a ByteArray beyond reading and writing its members.
struct ByteArrayHost {
    static void construct(void* p) { new (p) ByteArray(); }
    static void destroy(void* p) { static_cast<ByteArray*>(p)->~ByteArray(); }
    // Room for n bytes at the cursor as a write makes it, where the content must grow past its
    // storage (or a gap be zero-filled); null when that write fails, and then nothing changed.
    static std::uint8_t* reserve(void* p, double n) {
        try {
            return static_cast<ByteArray*>(p)->reserve(std::size_t(n));
        } catch (...) {
            return nullptr;
        }
    }
    static int validUtf8(const void* s, std::size_t n) {
        return engine::utf8::valid({static_cast<const char*>(s), n}) ? 1 : 0;
    }

    static_assert(std::is_standard_layout_v<ByteArray>, "the script side reads the layout");

    // The table the script side checks its declaration against and calls through.
    static void push(lua_State* L) {
        lua_newtable(L);
        auto number = [L](const char* k, double v) {
            lua_pushnumber(L, v);
            lua_setfield(L, -2, k);
        };
        auto address = [L](const char* k, void* f) {
            lua_pushlightuserdata(L, f);
            lua_setfield(L, -2, k);
        };
        number("size", sizeof(ByteArray));
        number("align", alignof(ByteArray));
        number("inline", ByteArray::kInline);
        number("kept", ByteArray::kKeptCapacity);
        number("maxString", ByteArray::kMaxStringBytes);
        lua_newtable(L);
        number("data", offsetof(ByteArray, data_));
        number("size", offsetof(ByteArray, size_));
        number("capacity", offsetof(ByteArray, capacity_));
        number("pos", offsetof(ByteArray, pos_));
        number("present", offsetof(ByteArray, present_));
        number("reader", offsetof(ByteArray, reader_));
        number("host", offsetof(ByteArray, hostFlags_));
        number("small", offsetof(ByteArray, small_));
        lua_setfield(L, -2, "offsets");
        lua_newtable(L);
        for (const WriterRange& r : kWriterRanges) {
            lua_newtable(L);
            number("low", double(r.low));
            number("high", double(r.high));
            lua_setfield(L, -2, r.name);
        }
        lua_setfield(L, -2, "ranges");
        address("construct", reinterpret_cast<void*>(&construct));
        address("destroy", reinterpret_cast<void*>(&destroy));
        address("reserve", reinterpret_cast<void*>(&reserve));
        address("validUtf8", reinterpret_cast<void*>(&validUtf8));
    }
};

void installByteArrayScriptSide(lua_State* L) {
    using namespace engine::lua;
    if constexpr (!kLuaJit) return;
    StateData& stateData = StateData::of(L);
    ClassInfo* cls = stateData.find(typeid(ByteArray));
    if (!stateData.fastCalls || !cls || stateData.bytesModule == LUA_NOREF) return;
    const int top = lua_gettop(L);
    loadChunk(L, netScripts(), "byte_array");
    ByteArrayHost::push(L);
    // The bound functions, before the script side takes their places.
    lua_newtable(L);
    for (int table : {cls->methods, cls->classTable}) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, table);
        lua_pushnil(L);
        while (lua_next(L, -2) != 0) {
            if (lua_type(L, -2) == LUA_TSTRING && lua_iscfunction(L, -1)) {
                lua_pushvalue(L, -2);
                lua_insert(L, -2);
                lua_rawset(L, -5);
            } else {
                lua_pop(L, 1);
            }
        }
        lua_pop(L, 1);
    }
    pushFfiMetamethods(L, *cls);
    lua_rawgeti(L, LUA_REGISTRYINDEX, stateData.bytesModule);
    if (lua_pcall(L, 4, 1, 0) != 0) {
        std::string why = lua_tostring(L, -1);
        lua_settop(L, top);
        throw std::logic_error("Korvane.socket.ByteArray: " + why);
    }
    const int side = lua_gettop(L);
    lua_getfield(L, side, "is");
    adoptFfiInstances(L, *cls, -1);
    lua_pop(L, 1);
    // Where scripts find the members: the instances' method table and the class table.
    lua_getfield(L, side, "methods");
    const int methods = lua_gettop(L);
    for (int table : {cls->methods, cls->classTable}) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, table);
        lua_pushnil(L);
        while (lua_next(L, methods) != 0) {
            lua_pushvalue(L, -2);
            lua_insert(L, -2);
            lua_rawset(L, -4);
        }
        lua_pop(L, 1);
    }
    lua_rawgeti(L, LUA_REGISTRYINDEX, cls->classTable);
    lua_pushliteral(L, "New");
    lua_getfield(L, side, "New");
    lua_rawset(L, -3);
    lua_settop(L, top);
}

}  // namespace Korvane::socket
