-- The byte-array object under LuaJIT: a length that scripts cannot change, then the bytes.
-- The members answer the plain cases here, in code the JIT compiles; everything else goes to
-- the bound functions in `slow`.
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

-- A listener given a byte array made of the bytes at source[0], in the one call from C++ (a
-- tail call: the listener's error traceback has no frame of this).
local function callWith(listener, n)
  return listener(make(source[0], n))
end

-- A run of byte arrays (bytes_run.h), its address stored here before C++ calls callEach. The
-- listener is called from a table slot: a call of a local would give it that local's name in an
-- error's traceback, where a listener called from C++ has none. The traceback handler leaves
-- this loop's own frame out (errors.cpp), so a listener's error reads as it always has.
local RUN = ffi.typeof([[struct {
  const struct { const uint8_t* data; int32_t size; }* items;
  int32_t count;
  int32_t next;
}*]])
local runSource = ffi.new("void*[1]")
local function callEach(listener)
  local run = cast(RUN, runSource[0])
  local slot = { listener }
  local i = run.next
  while i < run.count do
    run.next = i + 1
    local item = run.items[i]
    slot[1](make(item.data, item.size))
    i = run.next
  end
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
  callWith = callWith,
  callEach = callEach,
  source = source,
  runSource = runSource,
  lengthOf = function(v)
    if istype(CT, v) then return v.length end
  end,
  New = New,
  offset = ffi.offsetof(CT, "bytes"),
}
