-- ByteArray under LuaJIT: byte arrays in FFI memory, each holding the C++ object, its fields set
-- here as its constructor sets them, so that New is an allocation inside compiled code with no
-- call out of it and, while the content fits inside the object, needs no finalizer; the plain
-- calls are answered here with loads and stores.
-- Every other call goes to the bound method of the same name, which serves it on the same
-- object or raises its error, so nothing here changes the object before it knows that it can
-- finish the call.
--
-- Given from C++: `host` (the layout to check, the helpers' addresses), `bound` (the bound
-- functions by name), `meta` (the class's metamethods for the type) and `bytes` (the byte-array
-- object's type and maker). Returns the test of an instance, New and the members.
local host, bound, meta, bytes = ...
local ffi = require("ffi")
local cast, copy, fstring, istype, gc = ffi.cast, ffi.copy, ffi.string, ffi.istype, ffi.gc
local type, select, tonumber, floor, ceil = type, select, tonumber, math.floor, math.ceil
local unpack = unpack

-- The C++ object's members, in its order. The names start with "__" so that a script's own
-- field names do not meet them.
local CT = ffi.typeof([[struct {
  uint8_t* __data; uint32_t __size; uint32_t __capacity; int64_t __pos;
  bool __present; bool __reader; uint8_t __host; uint8_t __small[$];
}]], host.inline)
for field, offset in pairs(host.offsets) do
  if ffi.offsetof(CT, "__" .. field) ~= offset then
    error("the byte array's " .. field .. " lies at " .. offset .. " in C++")
  end
end
if ffi.sizeof(CT) ~= host.size or ffi.alignof(CT) ~= host.align then
  error("the byte array takes " .. host.size .. " bytes aligned to " .. host.align .. " in C++")
end

local I8P, I16P, U16P = ffi.typeof("int8_t*"), ffi.typeof("int16_t*"), ffi.typeof("uint16_t*")
local I32P, U32P, I64P = ffi.typeof("int32_t*"), ffi.typeof("uint32_t*"), ffi.typeof("int64_t*")
local CCP, U8P = ffi.typeof("const char*"), ffi.typeof("uint8_t*")
local construct = cast("void (*)(void*)", host.construct)
local destroy = cast("void (*)(void*)", host.destroy)
local reserve = cast("uint8_t* (*)(void*, double)", host.reserve)
local validUtf8 = cast("int (*)(const void*, size_t)", host.validUtf8)
local KEPT, MAX_STRING = host.kept, host.maxString
local BytesType, makeBytes = bytes.type, bytes.make

-- The object took memory of its own (a C++ step moved the content out of it): from now on its
-- collection must give that back. Once per object; the finalizer does nothing for an object
-- whose content is inside it again.
local function own(a)
  if a.__host == 0 and a.__data ~= a.__small then
    a.__host = 1
    gc(a, destroy)
  end
end

local function settle(a, ...)
  if istype(CT, a) then own(a) end
  return ...
end

-- The bound road of each member, taking the content's memory into account afterwards.
local slow = {}
for name, f in pairs(bound) do
  slow[name] = function(...)
    return settle((...), f(...))
  end
end

-- Room for n bytes at the cursor, as a write makes it (the content grows to the cursor + n, a
-- gap zero-filled): where they go, or nil when the write must take the bound road.
local function room(a, n)
  local size, pos = a.__size, a.__pos
  local e = pos + n
  if e > size then
    if e > a.__capacity or pos > size then
      local p = reserve(a, n)
      if p == nil then return nil end
      own(a)
      return p
    end
    a.__size = e
  end
  a.__pos = e
  return a.__data + pos
end

-- The next n bytes for a read, or nil.
local function span(a, n)
  if not a.__reader then return nil end
  local pos = a.__pos
  local e = pos + n
  if e > a.__size then return nil end
  a.__pos = e
  return a.__data + pos
end

local function integer(v, lo, hi)
  return type(v) == "number" and v >= lo and v <= hi and v % 1 == 0
end

local m = {}

function m.init(...)
  local a = ...
  if select("#", ...) == 1 and istype(CT, a) and a.__capacity <= KEPT then
    a.__reader, a.__size, a.__pos, a.__present = false, 0, 0, true
    return
  end
  return slow.init(...)
end

function m.loadBytes(...)
  local n = select("#", ...)
  local a, d, start = ...
  if n == 2 then start = 0 end
  if (n == 2 or n == 3) and istype(CT, a) and a.__present and type(start) == "number" and
     start >= 0 and start % 1 == 0 then
    local len, src = nil, d
    if type(d) == "string" then
      len = #d
      if start > 0 and start <= len then src = cast(CCP, d) + start end
    elseif istype(BytesType, d) then
      len = d.length
      src = d.bytes + start
    end
    if len ~= nil and len > 0 and start <= len then
      local p = room(a, len - start)
      if p ~= nil then
        copy(p, src, len - start)
        a.__pos, a.__reader = 0, true
        return
      end
    end
  end
  return slow.loadBytes(...)
end

function m.writeNumber(...)
  local a, v = ...
  if select("#", ...) == 2 and istype(CT, a) and a.__present and type(v) == "number" then
    local t = v >= 0 and floor(v) or ceil(v)
    -- -2^63 is exact as a double; 2^63 is the first value past the range. NaN fails both.
    if t >= -9223372036854775808 and t < 9223372036854775808 then
      local p = room(a, 8)
      if p ~= nil then
        cast(I64P, p)[0] = t
        return
      end
    end
  end
  return slow.writeNumber(...)
end

function m.writeString(...)
  local a, s = ...
  if select("#", ...) == 2 and istype(CT, a) and a.__present and type(s) == "string" then
    local len = #s
    -- Checked every time: a packet's names differ from the last packet's.
    if len <= MAX_STRING and validUtf8(s, len) ~= 0 then
      local p = room(a, 2 + len)
      if p ~= nil then
        cast(U16P, p)[0] = len
        copy(p + 2, s, len)
        return
      end
    end
  end
  return slow.writeString(...)
end

-- The fixed-width readers and writers are compiled each from its own source, so that each has
-- its traces to itself; one function shared by several of them would be compiled for whichever
-- ran first. A template's upper-case words are filled in from `fields`; every name in `shared`
-- is a local of every source.
local shared = {
  CT = CT, istype = istype, select = select, type = type, tonumber = tonumber, cast = cast,
  fstring = fstring, validUtf8 = validUtf8, span = span, room = room, slow = slow,
  integer = integer, I8P = I8P, I16P = I16P, U16P = U16P, I32P = I32P, U32P = U32P, I64P = I64P,
}
local names, values = {}, {}
for k, v in pairs(shared) do
  names[#names + 1] = k
  values[#values + 1] = v
end
local header = "local " .. table.concat(names, ", ") .. " = ...\n"

local function compile(template, fields)
  local source = header .. (template:gsub("%u%u+", fields))
  m[fields.NAME] = assert(load(source, "=[ByteArray." .. fields.NAME .. "]"))(unpack(values))
end

-- The check of an integer writer's value: its range as the bound road checks it (host.ranges).
local function inRange(name)
  local r = assert(host.ranges[name], name)
  return ("integer(v, %.0f, %.0f)"):format(r.low, r.high)
end

-- The fixed-width writers: (name, width, the check of v, the store at p).
local writer = [[
return function(...)
  local a, v = ...
  if select("#", ...) == 2 and istype(CT, a) and a.__present and CHECK then
    local p = room(a, WIDTH)
    if p ~= nil then
      STORE
      return
    end
  end
  return slow.NAME(...)
end
]]
for _, w in ipairs({
  { "writeByte", 1, inRange("writeByte"), "p[0] = v % 256" },
  { "writeBoolean", 1, "type(v) == 'boolean'", "p[0] = v and 1 or 0" },
  { "writeShort", 2, inRange("writeShort"), "cast(U16P, p)[0] = v % 65536" },
  { "writeInt", 4, inRange("writeInt"), "cast(U32P, p)[0] = v % 4294967296" },
}) do
  compile(writer, { NAME = w[1], WIDTH = tostring(w[2]), CHECK = w[3], STORE = w[4] })
end

-- The fixed-width readers: (name, width, the value of the bytes at p).
local reader = [[
return function(...)
  local a = ...
  if select("#", ...) == 1 and istype(CT, a) then
    local p = span(a, WIDTH)
    if p ~= nil then return VALUE end
  end
  return slow.NAME(...)
end
]]
for _, r in ipairs({
  { "readByte", 1, "cast(I8P, p)[0]" },
  { "readUByte", 1, "p[0]" },
  { "readBoolean", 1, "p[0] ~= 0" },
  { "readShort", 2, "cast(I16P, p)[0]" },
  { "readUShort", 2, "cast(U16P, p)[0]" },
  { "readInt", 4, "cast(I32P, p)[0]" },
  { "readUInt", 4, "cast(U32P, p)[0]" },
  { "readNumber", 8, "tonumber(cast(I64P, p)[0])" },
}) do
  compile(reader, { NAME = r[1], WIDTH = tostring(r[2]), VALUE = r[3] })
end

-- readString and readIntString: a count of WIDTH bytes (read through COUNT), then up to that
-- many bytes of text (fewer where the content ends first). A negative count or malformed text
-- takes the bound road.
local counted = [[
return function(...)
  local a = ...
  if select("#", ...) == 1 and istype(CT, a) and a.__reader then
    local pos, size = a.__pos, a.__size
    local e = pos + WIDTH
    if e <= size then
      local p = a.__data + pos
      local c = cast(COUNT, p)[0]
      if c >= 0 then
        local n = size - e
        if c < n then n = c end
        if validUtf8(p + WIDTH, n) ~= 0 then
          a.__pos = e + n
          return fstring(p + WIDTH, n)
        end
      end
    end
  end
  return slow.NAME(...)
end
]]
compile(counted, { NAME = "readString", WIDTH = "2", COUNT = "I16P" })
compile(counted, { NAME = "readIntString", WIDTH = "4", COUNT = "I32P" })

function m.getPosition(...)
  local a = ...
  if select("#", ...) == 1 and istype(CT, a) and a.__present then
    local pos = tonumber(a.__pos)
    if pos < 4294967296 then return pos end
  end
  return slow.getPosition(...)
end

function m.setPosition(...)
  local a, v = ...
  if select("#", ...) == 2 and istype(CT, a) and a.__present and integer(v, 0, 2 ^ 53) then
    a.__pos = v
    return
  end
  return slow.setPosition(...)
end

function m.getLength(...)
  local a = ...
  if select("#", ...) == 1 and istype(CT, a) then return a.__present and a.__size or 0 end
  return slow.getLength(...)
end

function m.getSendBytes(...)
  local a = ...
  if select("#", ...) == 1 and istype(CT, a) and a.__present then
    return makeBytes(a.__data, a.__size)
  end
  return slow.getSendBytes(...)
end

ffi.metatype(CT, meta)

-- A new byte array as the C++ constructor leaves it, made here without the call: the content
-- in the object itself, empty, present, no reader. The memory comes zeroed.
local SMALL, INLINE = host.offsets.small, host.inline
local function made()
  local a = CT()
  a.__data = cast(U8P, a) + SMALL
  a.__capacity, a.__present = INLINE, true
  return a
end
do
  -- The constructor's own result, field by field, so that a change in C++ shows here at once.
  local a, b = made(), CT()
  construct(b)
  for field in pairs(host.offsets) do
    local k = "__" .. field
    if field ~= "small" and field ~= "data" and a[k] ~= b[k] then
      error("a new byte array's " .. field .. " is " .. tostring(b[k]) .. " in C++")
    end
  end
  if b.__data ~= b.__small then error("a new byte array's content lies outside it in C++") end
end

local function New(...)
  if select("#", ...) == 0 then return made() end
  return bound.New(...)
end

return {
  is = function(v) return istype(CT, v) end,
  New = New,
  methods = m,
}
