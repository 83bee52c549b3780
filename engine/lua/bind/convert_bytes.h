#pragma once
// Byte arrays across the binding. In: nil (where the parameter allows it), a Lua string (its
// bytes as they are) or a byte-array object. Out: always a new byte-array object, except that a
// PassedBytes result is the very value the script passed when that was a byte-array object.
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "engine/lua/bind/convert.h"
#include "engine/lua/byte_object.h"
#include "engine/lua/bytes_run.h"

namespace engine::lua {

namespace detail {
inline std::optional<std::span<const std::uint8_t>> bytesIn(lua_State* L, int idx) {
    if (lua_type(L, idx) == LUA_TSTRING) {
        std::size_t len = 0;
        const char* s = lua_tolstring(L, idx, &len);
        return std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(s), len);
    }
    if (auto b = bytesObjectAt(L, idx)) return std::span<const std::uint8_t>(*b);
    return std::nullopt;
}
inline std::span<const std::uint8_t> bytesAt(lua_State* L, int idx, const CallContext& ctx) {
    if (auto b = bytesIn(L, idx)) return *b;
    ctx.fail(L, idx, "bytes");
}
inline bool isBytes(lua_State* L, int idx) {
    return lua_type(L, idx) == LUA_TSTRING || bytesObjectAt(L, idx).has_value();
}
}  // namespace detail

template <>
struct Arg<std::vector<std::uint8_t>> {
    using Special = void;
    using Stored = std::vector<std::uint8_t>;
    static bool is(lua_State* L, int idx) { return detail::isBytes(L, idx); }
    static Stored get(lua_State* L, int idx, const CallContext& ctx) {
        auto s = detail::bytesAt(L, idx, ctx);
        return Stored(s.begin(), s.end());
    }
    static Stored& pass(Stored& s) { return s; }
};

// A view for the length of the call; nil gives an empty view whose data() is null.
template <>
struct Arg<std::span<const std::uint8_t>> {
    using Special = void;
    using Stored = std::span<const std::uint8_t>;
    static bool is(lua_State* L, int idx) { return lua_isnil(L, idx) || detail::isBytes(L, idx); }
    static Stored get(lua_State* L, int idx, const CallContext& ctx) {
        if (lua_isnil(L, idx)) return {};
        return detail::bytesAt(L, idx, ctx);
    }
    static Stored pass(Stored s) { return s; }
};

// The byte-array object itself (no string), its bytes writable in place for the call.
struct BytesObject {
    std::span<std::uint8_t> bytes;
};
template <>
struct Arg<BytesObject> {
    using Special = void;
    using Stored = BytesObject;
    static bool is(lua_State* L, int idx) { return bytesObjectAt(L, idx).has_value(); }
    static Stored get(lua_State* L, int idx, const CallContext& ctx) {
        if (auto b = bytesObjectAt(L, idx)) return {*b};
        ctx.fail(L, idx, kBytesClassName);
    }
    static Stored pass(Stored s) { return s; }
};

// A byte array a script passed, viewed for the call, that can be handed back unchanged.
struct PassedBytes {
    std::span<const std::uint8_t> bytes;
    int index = 0;        // its stack slot
    bool object = false;  // a byte-array object (else a Lua string)
};
template <>
struct Arg<PassedBytes> {
    using Special = void;
    using Stored = PassedBytes;
    static bool is(lua_State* L, int idx) { return detail::isBytes(L, idx); }
    static Stored get(lua_State* L, int idx, const CallContext& ctx) {
        bool object = lua_type(L, idx) != LUA_TSTRING;
        return {detail::bytesAt(L, idx, ctx), idx, object};
    }
    static Stored pass(Stored s) { return s; }
};

// A listener shown bytes: each call gives the script function a new byte array of them.
template <>
struct Arg<std::function<void(std::span<const std::uint8_t>)>> {
    using Special = void;
    using Stored = std::function<void(std::span<const std::uint8_t>)>;
    static bool is(lua_State* L, int idx) { return Arg<ScriptFunction>::is(L, idx); }
    static Stored get(lua_State* L, int idx, const CallContext& ctx) {
        ScriptFunction fn = Arg<ScriptFunction>::get(L, idx, ctx);
        if (!fn.valid()) return {};
        return [fn](std::span<const std::uint8_t> bytes) { fn.callWithBytes(bytes); };
    }
    static Stored& pass(Stored& s) { return s; }
};

// A listener shown runs of bytes: a new byte array of each, in order (callWithEach).
template <>
struct Arg<std::function<void(BytesRun&)>> {
    using Special = void;
    using Stored = std::function<void(BytesRun&)>;
    static bool is(lua_State* L, int idx) { return Arg<ScriptFunction>::is(L, idx); }
    static Stored get(lua_State* L, int idx, const CallContext& ctx) {
        ScriptFunction fn = Arg<ScriptFunction>::get(L, idx, ctx);
        if (!fn.valid()) return {};
        return [fn](BytesRun& batch) { fn.callWithEach(batch); };
    }
    static Stored& pass(Stored& s) { return s; }
};

template <>
struct Push<std::vector<std::uint8_t>> {
    static int push(lua_State* L, const std::vector<std::uint8_t>& v) {
        pushBytes(L, v);
        return 1;
    }
};
template <>
struct Push<std::span<const std::uint8_t>> {
    static int push(lua_State* L, std::span<const std::uint8_t> s) {
        pushBytes(L, s);
        return 1;
    }
};
// The script's own value when it passed a byte-array object; a new one for a string.
template <>
struct Push<PassedBytes> {
    static int push(lua_State* L, const PassedBytes& b) {
        if (b.object)
            lua_pushvalue(L, b.index);
        else
            pushBytes(L, b.bytes);
        return 1;
    }
};

}  // namespace engine::lua
