-- The sample's line to a game server: connects when the run names one, sends a greeting packet
-- and logs what comes back.
local Link = {}
local socket

local function serverAddress()
    local ok, text = pcall(Ambrel.Util.GetFileText, engine.Application.writableDataDir .. "/demo-server.txt")
    if not ok then return nil end
    local ip, port = text:match("^(%S+)%s+(%d+)")
    return ip, tonumber(port)
end

function Link.open()
    local ip, port = serverAddress()
    if not ip then return end
    socket = Korvane.socket.SocketNative.New()
    socket:setStatusListener(function(status)
        Ambrel.Util.Log("server link status " .. status)
        if status == 1 then
            local packet = Korvane.socket.ByteArray.New()
            packet:writeShort(1001)
            packet:writeString("你好, server")
            packet:writeInt(os.time() % 100000)
            -- The test server echoes whatever follows "echo ".
            socket:send("echo " .. tostring(packet:getSendBytes()))
        end
    end)
    socket:setRecivePackListener(function(bytes)
        local packet = Korvane.socket.ByteArray.New()
        packet:loadBytes(bytes)
        Ambrel.Util.Log(string.format("server answered: id %d, %s", packet:readShort(), packet:readString()))
    end)
    socket:connect(ip, port)
end

function Link.update()
    if socket then socket:handlerRecivePack() end
end

function Link.close()
    if socket then socket:close() end
    socket = nil
end

return Link
