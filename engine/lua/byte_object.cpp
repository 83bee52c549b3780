#include "engine/lua/byte_object.h"

#include <climits>
#include <cstring>
#include <stdexcept>

#include "engine/lua/bind.h"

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
    if (i < 1 || std::size_t(i) > b.size()) return std::nullopt;
    return b[std::size_t(i - 1)];
}
void setByte(std::span<std::uint8_t> b, int i, int v) {
    if (i < 1 || std::size_t(i) > b.size()) throw std::out_of_range(byteIndexError(i, b.size()));
    if (v < 0 || v > 255) throw std::out_of_range(byteValueError());
    b[std::size_t(i - 1)] = std::uint8_t(v);
}

// ---- PUC Lua: a bound object -----------------------------------------------------------------

void installBoxed(lua_State* L) {
    Class<Bytes>(L, std::string(kBytesClassName))
        .creator([](std::optional<std::string> s) { return std::make_shared<Bytes>(s ? *s : ""); },
                 defaults(none))
        .property("Length", &Bytes::length)
        .method("ToString", &Bytes::toString)
        .meta("__len", [](const Bytes& b) { return b.length(); })
        .indexer([](const Bytes& b, int i) { return byteAt(b.data(), i); },
                 [](Bytes& b, int i, int v) { setByte(b.data(), i, v); })
        .tostring([](const Bytes& b) { return b.toString(); });
}

// ---- LuaJIT: an FFI value --------------------------------------------------------------------

// A length that scripts cannot change, then the bytes. The members answer the plain cases here,
// in code the JIT compiles; everything else goes to the bound functions in `slow`.
constexpr const char* kFfiScript = R"lua(
local slow = ...
local ffi = require("ffi")
local cast, copy, fstring, istype = ffi.cast, ffi.copy, ffi.string, ffi.istype
local type, select = type, select

local CT = ffi.typeof("struct { const int32_t length; uint8_t bytes[?]; }")
local LENGTH = ffi.typeof("int32_t*")

-- The JIT does not compile initialising the constant length in the constructor, so it is set
-- through a pointer here; scripts cannot change it.
local function make(p, n)
  local b = CT(n)
  if n > 0 then
    cast(LENGTH, b)[0] = n
    copy(b.bytes, p, n)
  end
  return b
end

-- C++ cannot hand the JIT an address as a Lua value it compiles, so it stores the address of
-- the bytes to copy here before it calls fromCxx.
local source = ffi.new("const uint8_t*[1]")
local function fromCxx(n)
  return make(source[0], n)
end

local function toString(...)
  local b = ...
  if select("#", ...) == 1 and istype(CT, b) then return fstring(b.bytes, b.length) end
  return slow.ToString(...)
end

ffi.metatype(CT, {
  __len = function(b) return b.length end,
  __tostring = function(b) return fstring(b.bytes, b.length) end,
  __index = function(b, k)
    if type(k) == "number" then
      if k >= 1 and k <= b.length and k % 1 == 0 then return b.bytes[k - 1] end
      return slow.index(b, k)
    end
    if k == "Length" then return b.length end
    if k == "ToString" then return toString end
    return nil
  end,
  __newindex = function(b, k, v)
    if type(k) == "string" then return slow.assign(b, k, v) end
    if type(k) == "number" and type(v) == "number" and k >= 1 and k <= b.length and k % 1 == 0
       and v >= 0 and v <= 255 and v % 1 == 0 then
      b.bytes[k - 1] = v
      return
    end
    return slow.newindex(b, k, v)
  end,
})

local function New(...)
  local n = select("#", ...)
  if n == 0 then return CT(0) end
  local s = ...
  if n == 1 and type(s) == "string" then return make(s, #s) end
  return slow.New(...)
end

return {
  type = CT,
  make = make,
  fromCxx = fromCxx,
  source = source,
  lengthOf = function(v)
    if istype(CT, v) then return v.length end
  end,
  New = New,
  offset = ffi.offsetof(CT, "bytes"),
}
)lua";

int ref(lua_State* L, int table, const char* field) {
    lua_getfield(L, table, field);
    return luaL_ref(L, LUA_REGISTRYINDEX);
}

void installFfi(lua_State* L) {
    const int top = lua_gettop(L);
    if (luaL_loadbuffer(L, kFfiScript, std::strlen(kFfiScript), "=[engine.Bytes]") != 0)
        throw std::logic_error("engine.Bytes: " + std::string(lua_tostring(L, -1)));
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
    StateData& core = StateData::of(L);
    lua_getfield(L, module, "offset");
    core.bytesOffset = std::size_t(lua_tonumber(L, -1));
    lua_pop(L, 1);
    core.bytesMake = ref(L, module, "fromCxx");
    lua_getfield(L, module, "source");
    core.bytesSource = static_cast<const std::uint8_t**>(const_cast<void*>(lua_topointer(L, -1)));
    lua_pop(L, 1);
    core.bytesLength = ref(L, module, "lengthOf");
    pushModule(L, cls);
    lua_getfield(L, module, "New");
    lua_setfield(L, -2, "New");
    lua_pop(L, 1);
    lua_pushvalue(L, module);
    core.bytesModule = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_settop(L, top);

    // C++ reads the bytes where LuaJIT keeps an FFI value's data: make sure they are there.
    const std::uint8_t probe[] = {7, 0, 255};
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
        const StateData& core = StateData::of(L);
        lua_rawgeti(L, LUA_REGISTRYINDEX, core.bytesMake);
        *core.bytesSource = bytes.data();
        lua_pushnumber(L, double(bytes.size()));
        lua_call(L, 1, 1);
    } else {
        auto b = std::make_shared<Bytes>(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
        Bytes* p = b.get();
        pushObject(L, p, std::move(b));
    }
}

std::optional<std::span<std::uint8_t>> bytesObjectAt(lua_State* L, int idx) {
    if constexpr (kLuaJit) {
        if (lua_type(L, idx) != kTypeCdata) return std::nullopt;
        if (idx < 0 && idx > LUA_REGISTRYINDEX) idx = lua_gettop(L) + idx + 1;
        const StateData& core = StateData::of(L);
        lua_rawgeti(L, LUA_REGISTRYINDEX, core.bytesLength);
        lua_pushvalue(L, idx);
        lua_call(L, 1, 1);
        const bool ours = lua_type(L, -1) == LUA_TNUMBER;
        const auto n = std::size_t(lua_tonumber(L, -1));
        lua_pop(L, 1);
        if (!ours) return std::nullopt;
        auto* data = static_cast<std::uint8_t*>(const_cast<void*>(lua_topointer(L, idx)));
        return std::span<std::uint8_t>(data + core.bytesOffset, n);
    } else {
        Box* b = toBox(L, idx);
        if (!b || !b->cls->type || *b->cls->type != typeid(Bytes)) return std::nullopt;
        auto& data = static_cast<Bytes*>(b->ptr)->data();
        return std::span<std::uint8_t>(data.data(), data.size());
    }
}

}  // namespace engine::lua
