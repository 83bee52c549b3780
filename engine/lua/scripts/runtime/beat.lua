-- Frame handler lists. A list holds handlers in the order they were added; running it calls each
-- handler with the step's time (handler(dt), or handler(obj, dt) when added with an object).
-- Handlers may be added and removed while the list runs: a removed handler that has not run yet
-- does not run, an added one runs from the next run on. A handler that raises an error is
-- reported to the message log and the others still run.
local invoke = require("runtime.native").invoke

local Beat = {}
Beat.__index = Beat

local function new(name)
  return setmetatable({ name = name, fns = {}, objs = {}, n = 0, depth = 0, holes = false }, Beat)
end

function Beat:Add(fn, obj)
  if type(fn) ~= "function" then
    error("bad argument #1 to '" .. self.name .. ":Add' (function expected, got " .. type(fn) .. ")", 2)
  end
  local n = self.n + 1
  self.n = n
  self.fns[n] = fn
  if obj == nil then obj = false end
  self.objs[n] = obj
  return fn
end

local function compact(self)
  local fns, objs, j = self.fns, self.objs, 0
  for i = 1, self.n do
    if fns[i] then
      j = j + 1
      fns[j], objs[j] = fns[i], objs[i]
    end
  end
  for i = j + 1, self.n do fns[i], objs[i] = nil, nil end
  self.n, self.holes = j, false
end

-- Removes the first handler added with this function (and object). True when one was found.
function Beat:Remove(fn, obj)
  local fns, objs = self.fns, self.objs
  if obj == nil then obj = false end
  for i = 1, self.n do
    if fns[i] == fn and objs[i] == obj then
      fns[i], objs[i] = false, false
      if self.depth > 0 then self.holes = true else compact(self) end
      return true
    end
  end
  return false
end

function Beat:Count()
  local c = 0
  for i = 1, self.n do if self.fns[i] then c = c + 1 end end
  return c
end

function Beat:Clear()
  for i = 1, self.n do self.fns[i], self.objs[i] = false, false end
  if self.depth > 0 then self.holes = true else compact(self) end
end

function Beat:__call(dt)
  local fns, objs = self.fns, self.objs
  local n = self.n
  self.depth = self.depth + 1
  for i = 1, n do
    local f = fns[i]
    if f then
      local o = objs[i]
      if o then invoke(f, o, dt) else invoke(f, dt) end
    end
  end
  self.depth = self.depth - 1
  if self.depth == 0 and self.holes then compact(self) end
end

return { new = new }
