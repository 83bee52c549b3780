-- A pure-Lua client on LuaSocket reading the benchmark's stream of frames: a blocking
-- receive(2) for the length, then receive(n) for the body.
-- Usage: lua5.1 luasocket_client.lua PORT FRAMES. Prints "<frames> <body bytes> <seconds>".
local socket = require("socket")
local port, frames = tonumber(arg[1]), tonumber(arg[2])
local byte = string.byte

local t0 = socket.gettime()
local c = assert(socket.tcp())
c:settimeout(60)
assert(c:connect("127.0.0.1", port))
assert(c:setoption("tcp-nodelay", true))
local got, bytes = 0, 0
while got < frames do
  local head = c:receive(2)
  if not head then break end
  local lo, hi = byte(head, 1, 2)
  local body = c:receive(lo + hi * 256)
  if not body then break end
  got = got + 1
  bytes = bytes + #body
end
local seconds = socket.gettime() - t0
c:close()
io.write(string.format("%d %d %.9f\n", got, bytes, seconds))
