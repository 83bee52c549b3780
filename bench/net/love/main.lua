-- The packet of the codec benchmark, packed and unpacked with love.data over N iterations.
-- Usage: love <this folder> <mode> N. Prints "<mode> <N> <seconds> <hex of the last packet>".
-- pack and unpack use one constant packet; packNumbered puts the iteration's number in the int
-- field, as a real client's packets differ from each other: a string made of the same bytes
-- every time is found among the interned strings instead of being made. The varying modes are
-- what real packets look like: packet i carries the int i and the name NAMES[i % 64 + 1] (64
-- names of 16 bytes, half of them Chinese); packKilo packs 1 KB packets of 31 such records.
local FORMAT = "<i2i4s2i8B"
local TEXT = "0123456789abcdef"
local NAMES = {}
for k = 0, 63 do
  NAMES[k + 1] = string.format(k % 2 == 0 and "player_name_%04d" or "玩家名字%04d", k)
end
local KILO_RECORDS = 31
local KILO_FORMAT = "<" .. string.rep("i2i4s2i8B", KILO_RECORDS)
-- The arguments of packet i, filled into one table made once.
local kiloArgs = {}
local function fillKilo(i)
  for r = 0, KILO_RECORDS - 1 do
    local n = r * 5
    kiloArgs[n + 1], kiloArgs[n + 2], kiloArgs[n + 3], kiloArgs[n + 4], kiloArgs[n + 5] =
      1001, i + r, NAMES[(i + r) % 64 + 1], 9876543210, 1
  end
  return kiloArgs
end

local function hex(s)
  return (s:gsub(".", function(c) return string.format("%02x", c:byte()) end))
end

function love.load(args)
  local mode, n = args[1], tonumber(args[2])
  local pack, unpack = love.data.pack, love.data.unpack
  local packet = pack("string", FORMAT, 1001, 123456, TEXT, 9876543210, 1)
  local t0, t1
  if mode == "pack" then
    t0 = love.timer.getTime()
    for _ = 1, n do
      packet = pack("string", FORMAT, 1001, 123456, TEXT, 9876543210, 1)
    end
    t1 = love.timer.getTime()
  elseif mode == "packNumbered" then
    t0 = love.timer.getTime()
    for i = 1, n do
      packet = pack("string", FORMAT, 1001, i, TEXT, 9876543210, 1)
    end
    t1 = love.timer.getTime()
  elseif mode == "packVarying" then
    t0 = love.timer.getTime()
    for i = 1, n do
      packet = pack("string", FORMAT, 1001, i, NAMES[i % 64 + 1], 9876543210, 1)
    end
    t1 = love.timer.getTime()
  elseif mode == "packKilo" then
    local unpackArgs = table.unpack or _G.unpack
    t0 = love.timer.getTime()
    for i = 1, n do
      packet = pack("string", KILO_FORMAT, unpackArgs(fillKilo(i)))
    end
    t1 = love.timer.getTime()
  elseif mode == "unpackVarying" then
    local packets = {}
    for k = 0, 63 do packets[k + 1] = pack("string", FORMAT, 1001, k, NAMES[k + 1], 9876543210, 1) end
    local sum = 0
    t0 = love.timer.getTime()
    for j = 1, n do
      local s, i, text, number, flag = unpack(FORMAT, packets[j % 64 + 1])
      if number ~= 9876543210 then flag = -1e9 end
      sum = sum + s + i + #text + flag
    end
    t1 = love.timer.getTime()
    local q, m = math.floor(n / 64), n % 64
    if sum ~= n * (1001 + 16 + 1) + q * 2016 + m * (m + 1) / 2 then error("unpack mismatch") end
    packet = packets[n % 64 + 1]
  elseif mode == "unpack" then
    local sum = 0
    t0 = love.timer.getTime()
    for _ = 1, n do
      local s, i, text, number, flag = unpack(FORMAT, packet)
      if number ~= 9876543210 then flag = -1e9 end
      sum = sum + s + i + #text + flag
    end
    t1 = love.timer.getTime()
    if sum ~= n * (1001 + 123456 + #TEXT + 1) then error("unpack mismatch") end
  else
    error("mode must be pack, packNumbered, packVarying, packKilo, unpack or unpackVarying")
  end
  io.write(string.format("%s %d %.9f %s\n", mode, n, t1 - t0, hex(packet)))
  io.flush()
  love.event.quit()
end
