-- The Lua half of every class: member lookup through tables (so LuaJIT compiles it), with
-- getters, setters and the integer indexer behind the methods. The tables chain to the base
-- class's through their metatables.
local type, tostring, traceback = type, tostring, debug.traceback
local glue = {}

function glue.instance(methods, getters, setters, extras, fail)
  local function index(o, k)
    local v = methods[k]
    if v ~= nil then return v end
    local g = getters[k]
    if g ~= nil then return g(o) end
    if type(k) == "number" then
      local f = extras.index
      if f ~= nil then return f(o, k) end
    end
    return nil
  end
  local function newindex(o, k, v)
    local s = setters[k]
    if s ~= nil then return s(o, v) end
    if type(k) == "number" then
      local f = extras.newindex
      if f ~= nil then return f(o, k, v) end
    end
    return fail(o, k, v)
  end
  return index, newindex
end

function glue.static(constants, getters, setters, base, fail)
  local function index(t, k)
    local c = constants[k]
    if c ~= nil then return c end
    local g = getters[k]
    if g ~= nil then return g() end
    if base ~= nil then return base[k] end
    return nil
  end
  local function newindex(t, k, v)
    local s = setters[k]
    if s ~= nil then return s(v) end
    return fail(k, v)
  end
  return index, newindex
end

function glue.threadTraceback(co, msg)
  if type(msg) ~= "string" then msg = tostring(msg) end
  return traceback(co, msg)
end

return glue
