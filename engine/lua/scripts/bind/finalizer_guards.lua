-- Wraps every finalizer set through the roads that scripts use (finalizers.h), so that an error
-- out of one goes to `report` instead of surfacing wherever the collector ran.
local report, handler = ...
local type, xpcall, rawget, rawset = type, xpcall, rawget, rawset
local getmetatable, setmetatable = getmetatable, setmetatable

-- One guard per finalizer function, kept while either is in use.
local guards = setmetatable({}, { __mode = "kv" })
local function guard(f)
  if type(f) ~= "function" then return f end
  local g = guards[f]
  if g == nil then
    g = function(o)
      local ok, err = xpcall(function() f(o) end, handler)
      if not ok then report(err) end
    end
    guards[f] = g
    guards[g] = g  -- a guard handed in again stays as it is
  end
  return g
end

local function guardTable(mt)
  if type(mt) == "table" then
    local f = rawget(mt, "__gc")
    if type(f) == "function" then rawset(mt, "__gc", guard(f)) end
  end
  return mt
end

local storesGuarded = {
  __newindex = function(mt, k, v)
    if k == "__gc" then v = guard(v) end
    rawset(mt, k, v)
  end,
}
local newproxy = newproxy
if newproxy then
  _G.newproxy = function(base)
    local p = newproxy(base)
    if base == true then setmetatable(getmetatable(p), storesGuarded) end
    return p
  end
end

local dsetmetatable = debug.setmetatable
debug.setmetatable = function(o, mt)
  if type(o) == "userdata" then guardTable(mt) end
  return dsetmetatable(o, mt)
end

local ok, ffi = pcall(require, "ffi")
if ok then
  local gc, metatype = ffi.gc, ffi.metatype
  -- A C function needs no guard; and this road, which makes no closure, stays compiled code
  -- (a function that may make one is not compiled past its return).
  ffi.gc = function(cd, f)
    if type(f) ~= "function" then return gc(cd, f) end
    return gc(cd, guard(f))
  end
  ffi.metatype = function(ct, mt) return metatype(ct, guardTable(mt)) end
end
