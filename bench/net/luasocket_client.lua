-- A pure-Lua client on LuaSocket reading the benchmark's stream of frames: a blocking
-- receive(2) for the length, then receive(n) for the body. Defines luasocket_client(port,
-- frames), which returns the frames and body bytes it read; the caller times it.
local socket = require("socket.core")
local byte = string.byte

function luasocket_client(port, frames)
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
  c:close()
  return got, bytes
end
