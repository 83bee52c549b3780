-- Font:getWrap over the benchmark's text blocks, N rounds, timed here.
-- Usage: love <this folder> <font file> <size> <wrap width> <blocks file> N
-- Prints "wrap <N> <seconds> <characters per round> <lines per round>".
function love.errorhandler(msg)
  io.stderr:write(tostring(msg) .. "\n")
  os.exit(1)
end

local function readFile(path)
  local f = assert(io.open(path, "rb"))
  local data = f:read("*a")
  f:close()
  return data
end

local utf8 = require("utf8")

function love.load(args)
  local fontPath, size, width, blocksPath, n =
    args[1], tonumber(args[2]), tonumber(args[3]), args[4], tonumber(args[5])
  local font = love.graphics.newFont(love.filesystem.newFileData(readFile(fontPath), "font.ttf"), size)
  local blocks, chars = {}, 0
  for line in readFile(blocksPath):gmatch("[^\n]+") do
    blocks[#blocks + 1] = line
    chars = chars + utf8.len(line)
  end
  local getWrap = font.getWrap
  local lines = 0
  for _, b in ipairs(blocks) do
    local _, l = getWrap(font, b, width)
    lines = lines + #l
  end
  local t0 = love.timer.getTime()
  for _ = 1, n do
    for i = 1, #blocks do getWrap(font, blocks[i], width) end
  end
  local t1 = love.timer.getTime()
  io.write(string.format("wrap %d %.9f %d %d\n", n, t1 - t0, chars, lines))
  io.flush()
  os.exit(0)
end
