-- The script side of fast calls (bind/fast.h). Given from C++: `codes` (the status a call with no
-- result gives when it is done, the names of the kinds, the helpers' addresses) and `makeBytes`,
-- which makes a byte-array object of n bytes at a pointer. Returns the function that builds one
-- method's script function from its row, or nil where there is no FFI.
local codes, makeBytes = ...
local okFfi, ffi = pcall(require, "ffi")
if not okFfi then return nil end
local getmetatable, type, select = getmetatable, type, select
local cast, fstring, istype = ffi.cast, ffi.string, ffi.istype

local DONE = codes.done
local kind = codes.kinds
local PARAMS = "void*, double, const void*, size_t, double, const void*, size_t"
local declaration = {
  [kind.none] = "int (*)(" .. PARAMS .. ")",
  [kind.number] = "double (*)(" .. PARAMS .. ")",
  [kind.boolean] = "double (*)(" .. PARAMS .. ")",
  [kind.string] = "const uint8_t* (*)(" .. PARAMS .. ")",
  [kind.bytes] = "const uint8_t* (*)(" .. PARAMS .. ")",
}
local resultSize = cast("double (*)(void*)", codes.resultSize)
local wasNan = cast("int (*)(void*)", codes.wasNan)
local BytesType = codes.bytesType

-- One argument as (number, data, size), or nothing when it does not fit its kind.
local converters = {
  [kind.number] = function(v)
    if type(v) == "number" then return true, v, nil, 0 end
    return false
  end,
  [kind.boolean] = function(v)
    if type(v) == "boolean" then return true, v and 1 or 0, nil, 0 end
    return false
  end,
  [kind.string] = function(v)
    if type(v) == "string" then return true, 0, v, #v end
    return false
  end,
  [kind.bytes] = function(v)
    if type(v) == "string" then return true, 0, v, #v end
    if BytesType ~= nil and istype(BytesType, v) then return true, 0, v.bytes, v.length end
    return false
  end,
}

-- How a result comes back: `finish(self, r)` gives (true, value) or false to go slow.
local finishers = {
  [kind.none] = function(_, r) return r == DONE end,
  [kind.number] = function(self, r)
    if r == r or wasNan(self) ~= 0 then return true, r end
    return false
  end,
  [kind.boolean] = function(_, r)
    if r == r then return true, r ~= 0 end
    return false
  end,
  [kind.string] = function(self, r)
    if r ~= nil then return true, fstring(r, resultSize(self)) end
    return false
  end,
  [kind.bytes] = function(self, r)
    if r ~= nil then return true, makeBytes(r, resultSize(self)) end
    return false
  end,
}

-- MT: the class's instance metatable (the receiver's check); slow: the bound function.
return function(MT, slow, row)
  local f = cast(declaration[row.result], row.fn)
  local finish = finishers[row.result]
  local nargs, required = #row.args, row.required
  if nargs == 0 then
    return function(self, ...)
      if getmetatable(self) == MT and select("#", ...) == 0 then
        local ok, v = finish(self, f(self, 0, nil, 0, 0, nil, 0))
        if ok then return v end
      end
      return slow(self, ...)
    end
  end
  local c1 = converters[row.args[1]]
  if nargs == 1 then
    return function(self, ...)
      if getmetatable(self) == MT and select("#", ...) == 1 then
        local fits, n1, d1, s1 = c1((...))
        if fits then
          local ok, v = finish(self, f(self, n1, d1, s1, 0, nil, 0))
          if ok then return v end
        end
      end
      return slow(self, ...)
    end
  end
  local c2 = converters[row.args[2]]
  local default2 = row.defaults[2 - required]
  return function(self, ...)
    local n = select("#", ...)
    if getmetatable(self) == MT and (n == 2 or (n == 1 and required <= 1)) then
      local a1, a2 = ...
      if n == 1 then a2 = default2 end
      local fits, n1, d1, s1 = c1(a1)
      if fits then
        local fits2, n2, d2, s2 = c2(a2)
        if fits2 then
          local ok, v = finish(self, f(self, n1, d1, s1, n2, d2, s2))
          if ok then return v end
        end
      end
    end
    return slow(self, ...)
  end
end
