// The codec's calls from scripts, the hot path of every packet: under LuaJIT they run as FFI
// calls, which the JIT compiles, instead of going through the Lua C interface. A call takes the
// fast road only when it plainly fits (the receiver is a ByteArray, the argument count and
// types are exactly those of the method, numbers within range) and the operation succeeds;
// anything else (a wrong argument, a failing read) goes the bound function's way, which raises
// the error scripts see. Every operation that fails leaves the object as it was, so running it
// again on that road raises exactly the same error.
#include <cmath>
#include <cstdint>
#include <span>
#include <string>

#include "engine/lua/bind.h"
#include "engine/lua/core.h"
#include "src/net/byte_array.h"
#include "src/net/wrap_byte_array_fast.h"

namespace Korvane::socket {
namespace {

using engine::lua::Box;

constexpr int kOk = 0;
constexpr int kSlow = 1;

ByteArray* objectOf(void* payload) {
    auto* b = static_cast<Box*>(payload);
    return b->mark == Box::markFor(b) ? static_cast<ByteArray*>(b->ptr) : nullptr;
}

// The conversions of the bound functions: integers truncate toward zero within their type's
// range; a value outside it takes the slow road, which reports it.
bool toInt32(double d, std::int32_t& v) {
    if (!(d > -2147483649.0 && d < 2147483648.0)) return false;
    v = std::int32_t(d);
    return true;
}
bool toInt64(double d, std::int64_t& v) {
    double t = std::trunc(d);
    if (!(t >= -9223372036854775808.0 && t < 9223372036854775808.0)) return false;
    v = std::int64_t(t);
    return true;
}

template <class F>
int attempt(void* payload, F f) {
    ByteArray* a = objectOf(payload);
    if (!a) return kSlow;
    try {
        return f(*a) ? kOk : kSlow;
    } catch (...) {
        return kSlow;
    }
}

int fastInit(void* p) {
    return attempt(p, [](ByteArray& a) {
        a.init();
        return true;
    });
}
int fastWriteByte(void* p, double d) {
    return attempt(p, [d](ByteArray& a) {
        if (!(d > -129.0 && d < 256.0)) return false;
        a.writeByte(std::uint8_t(std::int32_t(d)));
        return true;
    });
}
int fastWriteBoolean(void* p, bool b) {
    return attempt(p, [b](ByteArray& a) {
        a.writeBoolean(b);
        return true;
    });
}
int fastWriteShort(void* p, double d) {
    return attempt(p, [d](ByteArray& a) {
        std::int32_t v = 0;
        if (!toInt32(d, v) || v < -32768 || v > 65535) return false;
        a.writeShort(std::int16_t(std::uint16_t(v)));
        return true;
    });
}
int fastWriteInt(void* p, double d) {
    return attempt(p, [d](ByteArray& a) {
        std::int64_t v = 0;
        if (!toInt64(d, v) || v < -2147483648LL || v > 4294967295LL) return false;
        a.writeInt(std::int32_t(std::uint32_t(v)));
        return true;
    });
}
int fastWriteNumber(void* p, double d) {
    return attempt(p, [d](ByteArray& a) {
        a.writeNumber(d);
        return true;
    });
}
int fastWriteString(void* p, const char* s, std::size_t n) {
    return attempt(p, [s, n](ByteArray& a) {
        a.writeString(std::string_view(s, n));
        return true;
    });
}

enum Read : int {
    kByte,
    kUByte,
    kBoolean,
    kShort,
    kUShort,
    kInt,
    kUInt,
    kNumber,
    kPosition,
    kLength
};

// Reads return their value, or NaN to take the slow road: no value read is ever NaN. (Results
// come back as return values, not through memory the script passes: the JIT would not see the
// C side write there.)
double fastRead(void* p, int what) {
    double value = 0;
    double* out = &value;
    int rc = attempt(p, [what, out](ByteArray& a) {
        switch (what) {
            case kByte:
                *out = a.readByte();
                break;
            case kUByte:
                *out = a.readUByte();
                break;
            case kBoolean:
                *out = a.readBoolean() ? 1 : 0;
                break;
            case kShort:
                *out = a.readShort();
                break;
            case kUShort:
                *out = a.readUShort();
                break;
            case kInt:
                *out = a.readInt();
                break;
            case kUInt:
                *out = a.readUInt();
                break;
            case kNumber:
                *out = a.readNumber();
                break;
            case kPosition:
                *out = a.getPosition();
                break;
            case kLength:
                *out = double(a.getLength());
                break;
            default:
                return false;
        }
        return true;
    });
    return rc == kOk ? value : std::nan("");
}

// The decoded text stays here until the script has copied it (fastTextLength, then ffi.string).
thread_local std::string gText;

// The text read, or null to take the slow road.
const char* fastReadString(void* p, int wide) {
    int rc = attempt(p, [wide](ByteArray& a) {
        gText = wide ? a.readIntString() : a.readString();
        return true;
    });
    return rc == kOk ? gText.data() : nullptr;
}
double fastTextLength() {
    return double(gText.size());
}
int fastSetPosition(void* p, double d) {
    return attempt(p, [d](ByteArray& a) {
        std::int64_t v = 0;
        if (!toInt64(d, v)) return false;
        a.setPosition(v);
        return true;
    });
}
// The bytes of a Lua string or of a byte-array object.
int fastLoadBytes(void* p, const void* data, std::size_t n, double start) {
    return attempt(p, [data, n, start](ByteArray& a) {
        std::int32_t from = 0;
        if (!toInt32(start, from)) return false;
        a.loadBytes({static_cast<const std::uint8_t*>(data), n}, from);
        return true;
    });
}

// The content in place for getSendBytes to copy, or null to take the slow road.
const std::uint8_t* fastContent(void* p) {
    static const std::uint8_t kNothing = 0;
    const std::uint8_t* out = nullptr;
    attempt(p, [&out](ByteArray& a) {
        auto c = a.content();
        out = c.empty() ? &kNothing : c.data();
        return true;
    });
    return out;
}

// Each wrapper: the plain case through FFI, everything else through the bound function. The
// receiver's metatable is tested first, so only a ByteArray's box ever reaches the C side.
constexpr const char* kFastScript = R"lua(
local MT, bytes, slow, fn = ...
local ffi = require("ffi")
local getmetatable, type, select = getmetatable, type, select
local cast, fstring = ffi.cast, ffi.string

local init = cast("int (*)(void*)", fn.init)
local writeByte = cast("int (*)(void*, double)", fn.writeByte)
local writeBoolean = cast("int (*)(void*, bool)", fn.writeBoolean)
local writeShort = cast("int (*)(void*, double)", fn.writeShort)
local writeInt = cast("int (*)(void*, double)", fn.writeInt)
local writeNumber = cast("int (*)(void*, double)", fn.writeNumber)
local writeString = cast("int (*)(void*, const char*, size_t)", fn.writeString)
local read = cast("double (*)(void*, int)", fn.read)
local readString = cast("const char* (*)(void*, int)", fn.readString)
local textLength = cast("double (*)(void)", fn.textLength)
local setPosition = cast("int (*)(void*, double)", fn.setPosition)
local loadString = cast("int (*)(void*, const char*, size_t, double)", fn.loadBytes)
local loadBytes = cast("int (*)(void*, const uint8_t*, size_t, double)", fn.loadBytes)
local content = cast("const uint8_t* (*)(void*)", fn.content)
local Bytes, make = bytes.type, bytes.make
local istype = ffi.istype

local m = {}

function m.init(self, ...)
  if getmetatable(self) == MT and select("#", ...) == 0 and init(self) == 0 then return end
  return slow.init(self, ...)
end

local function writer(name, f, kind)
  m[name] = function(self, ...)
    if getmetatable(self) == MT and select("#", ...) == 1 then
      local v = ...
      if type(v) == kind and f(self, v) == 0 then return end
    end
    return slow[name](self, ...)
  end
end
writer("writeByte", writeByte, "number")
writer("writeBoolean", writeBoolean, "boolean")
writer("writeShort", writeShort, "number")
writer("writeInt", writeInt, "number")
writer("writeNumber", writeNumber, "number")
writer("setPosition", setPosition, "number")

function m.writeString(self, ...)
  if getmetatable(self) == MT and select("#", ...) == 1 then
    local s = ...
    if type(s) == "string" and writeString(self, s, #s) == 0 then return end
  end
  return slow.writeString(self, ...)
end

local function reader(name, what)
  m[name] = function(self, ...)
    if getmetatable(self) == MT and select("#", ...) == 0 then
      local v = read(self, what)
      if v == v then return v end
    end
    return slow[name](self, ...)
  end
end
reader("readByte", 0)
reader("readUByte", 1)
reader("readShort", 3)
reader("readUShort", 4)
reader("readInt", 5)
reader("readUInt", 6)
reader("readNumber", 7)
reader("getPosition", 8)
reader("getLength", 9)

function m.readBoolean(self, ...)
  if getmetatable(self) == MT and select("#", ...) == 0 then
    local v = read(self, 2)
    if v == v then return v ~= 0 end
  end
  return slow.readBoolean(self, ...)
end

local function stringReader(name, wide)
  m[name] = function(self, ...)
    if getmetatable(self) == MT and select("#", ...) == 0 then
      local text = readString(self, wide)
      if text ~= nil then return fstring(text, textLength()) end
    end
    return slow[name](self, ...)
  end
end
stringReader("readString", 0)
stringReader("readIntString", 1)

function m.loadBytes(self, ...)
  local n = select("#", ...)
  if getmetatable(self) == MT and (n == 1 or n == 2) then
    local data, start = ...
    if n == 1 then start = 0 end
    if type(start) == "number" then
      if istype(Bytes, data) then
        if loadBytes(self, data.bytes, data.length, start) == 0 then return end
      elseif type(data) == "string" then
        if loadString(self, data, #data, start) == 0 then return end
      end
    end
  end
  return slow.loadBytes(self, ...)
end

-- A copy of the content as a byte-array object, made here so that it stays in compiled code.
function m.getSendBytes(self, ...)
  if getmetatable(self) == MT and select("#", ...) == 0 then
    local p = content(self)
    if p ~= nil then return make(p, read(self, 9)) end
  end
  return slow.getSendBytes(self, ...)
end

return m
)lua";

void pushPointer(lua_State* L, const char* name, void* p) {
    lua_pushlightuserdata(L, p);
    lua_setfield(L, -2, name);
}

template <class F>
void* address(F* f) {
    return reinterpret_cast<void*>(f);
}

}  // namespace

void installByteArrayFastPath(lua_State* L) {
    if constexpr (!engine::lua::kLuaJit) return;
    using namespace engine::lua;
    Core& core = Core::of(L);
    const ClassInfo* cls = core.find(typeid(ByteArray));
    if (!cls || core.bytesModule == LUA_NOREF) return;
    const int top = lua_gettop(L);
    if (luaL_loadbuffer(L, kFastScript, std::char_traits<char>::length(kFastScript),
                        "=[ByteArray fast path]") != 0) {
        lua_settop(L, top);
        return;
    }
    lua_rawgeti(L, LUA_REGISTRYINDEX, cls->metatable);
    lua_rawgeti(L, LUA_REGISTRYINDEX, core.bytesModule);
    // The bound functions, for every call that does not take the fast road.
    lua_newtable(L);
    lua_rawgeti(L, LUA_REGISTRYINDEX, cls->methods);
    for (const char* name :
         {"init",        "writeByte",   "writeBoolean", "writeShort", "writeInt",
          "writeNumber", "writeString", "setPosition",  "readByte",   "readUByte",
          "readBoolean", "readShort",   "readUShort",   "readInt",    "readUInt",
          "readNumber",  "getPosition", "getLength",    "readString", "readIntString",
          "loadBytes",   "getSendBytes"}) {
        lua_getfield(L, -1, name);
        lua_setfield(L, -3, name);
    }
    lua_pop(L, 1);
    lua_newtable(L);
    pushPointer(L, "init", address(&fastInit));
    pushPointer(L, "writeByte", address(&fastWriteByte));
    pushPointer(L, "writeBoolean", address(&fastWriteBoolean));
    pushPointer(L, "writeShort", address(&fastWriteShort));
    pushPointer(L, "writeInt", address(&fastWriteInt));
    pushPointer(L, "writeNumber", address(&fastWriteNumber));
    pushPointer(L, "writeString", address(&fastWriteString));
    pushPointer(L, "read", address(&fastRead));
    pushPointer(L, "readString", address(&fastReadString));
    pushPointer(L, "textLength", address(&fastTextLength));
    pushPointer(L, "setPosition", address(&fastSetPosition));
    pushPointer(L, "loadBytes", address(&fastLoadBytes));
    pushPointer(L, "content", address(&fastContent));
    // Without the FFI (a build that leaves it out) the bound functions stay as they are.
    if (lua_pcall(L, 4, 1, 0) != 0 || !lua_istable(L, -1)) {
        lua_settop(L, top);
        return;
    }
    // The wrappers replace the bound functions where scripts find them: the instances' method
    // table and the class table.
    for (int table : {cls->methods, cls->classTable}) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, table);
        lua_pushnil(L);
        while (lua_next(L, -3) != 0) {
            lua_pushvalue(L, -2);
            lua_insert(L, -2);
            lua_rawset(L, -4);
        }
        lua_pop(L, 1);
    }
    lua_settop(L, top);
}

}  // namespace Korvane::socket
