-- The line to the game server: one SocketNative, its status and packet listeners, a heartbeat,
-- and handlers by message number. The packet pump runs from the game's frame.
local GameConfig = require "GameConfig"
local Protocol = require "game.protocol"

local Link = { connected = false }
local socket, handlers, onStatus = nil, {}, nil
local sinceBeat = 0

function Link.on(id, fn) handlers[id] = fn end
function Link.onStatus(fn) onStatus = fn end

function Link.open(ip, port)
    if socket then return end
    socket = Korvane.socket.SocketNative.New()
    socket:setStatusListener(function(status)
        Link.connected = status == 1
        Ambrel.Util.Log(string.format("服务器连接状态 %d (%s:%d)", status, ip, port))
        if onStatus then onStatus(status) end
    end)
    socket:setRecivePackListener(function(bytes)
        local id, msg = Protocol.read(bytes)
        local fn = handlers[id]
        if msg and fn then
            fn(msg)
        elseif not msg then
            Ambrel.Util.LogWarning("未知的协议号 " .. id)
        end
    end)
    socket:connect(ip, port)
end

function Link.send(bytes)
    if socket and Link.connected then socket:send(bytes) end
end

function Link.update(dt)
    if not socket then return end
    socket:handlerRecivePack()
    sinceBeat = sinceBeat + dt
    if Link.connected and sinceBeat >= GameConfig.heartbeat then
        sinceBeat = 0
        socket:send(Protocol.ping())
    end
end

function Link.close()
    if socket then
        socket:close()
        socket:clearListeners()
    end
    socket, Link.connected = nil, false
end

return Link
