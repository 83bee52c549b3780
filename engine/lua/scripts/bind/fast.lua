-- The script side of fast calls (bind/fast.h). Given from C++: `codes` (the status a call with no
-- result gives when it is done, the names of the kinds, the helpers' addresses) and `makeBytes`,
-- which makes a byte-array object of n bytes at a pointer. Returns the function that builds one
-- method's script function from its row, or nil where there is no FFI.
local codes, makeBytes = ...
local okFfi, ffi = pcall(require, "ffi")
if not okFfi then return nil end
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

-- Each row's script function is compiled from its own source, so that each has its traces to
-- itself (one shared function would be compiled for whichever row ran first) and its checks are
-- straight-line code.
--
-- An argument's check (on `aN`) and the FFI arguments it becomes (number, data, size).
local argument = {
  [kind.number] = { "type(a%d) == 'number'", "a%d, nil, 0" },
  [kind.boolean] = { "type(a%d) == 'boolean'", "a%d and 1 or 0, nil, 0" },
  [kind.string] = { "type(a%d) == 'string'", "0, a%d, #a%d" },
}
-- A byte view takes a string or a byte-array object.
local bytesArgument = [[
    local n%d, d%d, s%d = 0, a%d, nil
    if type(a%d) == 'string' then s%d = #a%d
    elseif BytesType ~= nil and istype(BytesType, a%d) then d%d, s%d = a%d.bytes, a%d.length
    else return slow(self, ...) end
]]
-- What a result `r` gives back; anything else goes slow.
local result = {
  [kind.none] = "if r == DONE then return end",
  [kind.number] = "if r == r or wasNan(self) ~= 0 then return r end",
  [kind.boolean] = "if r == r then return r ~= 0 end",
  [kind.string] = "if r ~= nil then return fstring(r, resultSize(self)) end",
  [kind.bytes] = "if r ~= nil then return makeBytes(r, resultSize(self)) end",
}

local function source(row)
  local nargs, required = #row.args, row.required
  local lines = {
    "local MT, slow, f, defaults, DONE, wasNan, resultSize, fstring, makeBytes, BytesType, istype = ...",
    "local getmetatable, type, select = getmetatable, type, select",
    "return function(self, ...)",
    "  local n = select('#', ...)",
  }
  local counts = {}
  for c = required, nargs do counts[#counts + 1] = "n == " .. c end
  lines[#lines + 1] = "  if getmetatable(self) ~= MT or not (" .. table.concat(counts, " or ") ..
                      ") then return slow(self, ...) end"
  local params = {}
  if nargs > 0 then
    local names = {}
    for i = 1, nargs do names[i] = "a" .. i end
    lines[#lines + 1] = "  local " .. table.concat(names, ", ") .. " = ..."
  end
  for i = 1, nargs do
    if i > required then
      lines[#lines + 1] = string.format("  if n < %d then a%d = defaults[%d] end", i, i,
                                        i - required)
    end
    local k = row.args[i]
    if k == kind.bytes then
      lines[#lines + 1] = bytesArgument:gsub("%%d", tostring(i))
      params[#params + 1] = string.format("n%d, d%d, s%d", i, i, i)
    else
      local check, pass = argument[k][1], argument[k][2]
      lines[#lines + 1] = "  if not (" .. check:format(i) .. ") then return slow(self, ...) end"
      params[#params + 1] = pass:gsub("%%d", tostring(i))
    end
  end
  for _ = nargs + 1, codes.maxArgs do params[#params + 1] = "0, nil, 0" end
  lines[#lines + 1] = "  local r = f(self, " .. table.concat(params, ", ") .. ")"
  lines[#lines + 1] = "  " .. result[row.result]
  lines[#lines + 1] = "  return slow(self, ...)"
  lines[#lines + 1] = "end"
  return table.concat(lines, "\n")
end

-- MT: the class's instance metatable (the receiver's check); slow: the bound function.
return function(MT, slow, row, name)
  local make = assert(load(source(row), "=[fast " .. name .. "]"))
  return make(MT, slow, cast(declaration[row.result], row.fn), row.defaults, DONE, wasNan,
              resultSize, fstring, makeBytes, BytesType, istype)
end
