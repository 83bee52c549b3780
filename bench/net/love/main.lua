-- The packet of the codec benchmark, packed and unpacked with love.data over N iterations.
-- Usage: love <this folder> pack|packNumbered|unpack N. Prints "<mode> <N> <seconds> <hex of the
-- packet>". packNumbered puts the iteration's number in the int field, as a real client's packets
-- differ from each other: a string made of the same bytes every time is found among the
-- interned strings instead of being made.
local FORMAT = "<i2i4s2i8B"
local TEXT = "0123456789abcdef"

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
    error("mode must be pack, packNumbered or unpack")
  end
  io.write(string.format("%s %d %.9f %s\n", mode, n, t1 - t0, hex(packet)))
  io.flush()
  love.event.quit()
end
