-- The messages between the sample game and its server. Every body starts with its 16-bit
-- message number; the fields follow in the codec's little-endian form.
local Protocol = {
    LOGIN = 1001, LOGIN_RESULT = 1002,
    CHAT = 1102,
    ITEMS = 1201, ITEM_LIST = 1202,
    BUY = 1301, BOUGHT = 1302,
    PING = 1901, PONG = 1902,
}

local function packet(id)
    local b = Korvane.socket.ByteArray.New()
    b:writeShort(id)
    return b
end

function Protocol.login(account, clientVersion)
    local b = packet(Protocol.LOGIN)
    b:writeString(account)
    b:writeString(clientVersion)
    return b:getSendBytes()
end

function Protocol.items()
    return packet(Protocol.ITEMS):getSendBytes()
end

function Protocol.buy(itemId, count)
    local b = packet(Protocol.BUY)
    b:writeInt(itemId)
    b:writeShort(count)
    return b:getSendBytes()
end

function Protocol.ping()
    return packet(Protocol.PING):getSendBytes()
end

-- Readers by message number: each takes the ByteArray positioned after the number.
local readers = {
    [Protocol.LOGIN_RESULT] = function(b)
        return { ok = b:readUByte() == 1, roleId = b:readInt(), roleName = b:readString(),
                 serverName = b:readString() }
    end,
    [Protocol.CHAT] = function(b)
        return { channel = b:readString(), text = b:readString() }
    end,
    [Protocol.ITEM_LIST] = function(b)
        local items = {}
        for i = 1, b:readShort() do
            items[i] = { id = b:readInt(), name = b:readString(), count = b:readInt(),
                         quality = b:readUByte(), icon = b:readString() }
        end
        return { items = items }
    end,
    [Protocol.BOUGHT] = function(b)
        return { ok = b:readUByte() == 1, itemId = b:readInt(), count = b:readShort(),
                 text = b:readString() }
    end,
    [Protocol.PONG] = function() return {} end,
}

-- The message number and its fields; nil for a number this client does not know.
function Protocol.read(bytes)
    local b = Korvane.socket.ByteArray.New()
    b:loadBytes(bytes)
    local id = b:readShort()
    local reader = readers[id]
    if not reader then return id, nil end
    return id, reader(b)
end

return Protocol
