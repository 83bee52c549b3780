-- The canvas benchmark's reference screen drawn by LÖVE: 300 textured quads from one atlas and
-- 60 text blocks wrapped at 300 px, every frame; "changing" gives each block another text each
-- frame (printf lays it out anew), "fixed" draws Text objects made once.
-- Usage: love <this folder> <font file> <size> <blocks file> <atlas png> <frames> <mode>
-- Prints "frames <N> <seconds> <draw calls of the last frame>".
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

local W, H, WRAP, WARMUP = 1280, 720, 300, 30
local font, blocks, atlas, quads, texts, mode, frames

function love.load(args)
  local fontPath, size, blocksPath, atlasPath
  fontPath, size, blocksPath, atlasPath, frames, mode =
    args[1], tonumber(args[2]), args[3], args[4], tonumber(args[5]), args[6]
  font = love.graphics.newFont(love.filesystem.newFileData(readFile(fontPath), "font.ttf"), size)
  love.graphics.setFont(font)
  blocks = {}
  for line in readFile(blocksPath):gmatch("[^\n]+") do blocks[#blocks + 1] = line end
  atlas = love.graphics.newImage(love.filesystem.newFileData(readFile(atlasPath), "atlas.png"))
  quads = {}
  for i = 0, 15 do
    quads[#quads + 1] = love.graphics.newQuad((i % 4) * 64, math.floor(i / 4) * 64, 64, 64, 256, 256)
  end
  texts = {}
  for i = 1, #blocks do
    texts[i] = love.graphics.newText(font)
    texts[i]:setf(blocks[i], WRAP, "left")
  end
end

local function drawScreen(frame)
  love.graphics.clear(0, 0, 0, 1)
  love.graphics.setColor(1, 1, 1, 1)
  for i = 0, 299 do
    local x, y = (i % 20) * 64, math.floor(i / 20) * 48
    love.graphics.draw(atlas, quads[i % 16 + 1], x, y, 0, 1, 0.75)
  end
  for i = 1, #blocks do
    local x, y = ((i - 1) % 4) * 320, math.floor((i - 1) / 4) * 48
    if mode == "changing" then
      love.graphics.printf(blocks[(i + frame) % #blocks + 1], x, y, WRAP, "left")
    else
      love.graphics.draw(texts[i], x, y)
    end
  end
end

function love.run()
  love.load(love.arg.parseGameArguments(arg))
  return function()
    for f = 1, WARMUP do
      love.event.pump()
      drawScreen(f)
      love.graphics.present()
    end
    local t0 = love.timer.getTime()
    local calls = 0
    for f = 1, frames do
      love.event.pump()
      drawScreen(WARMUP + f)
      calls = love.graphics.getStats().drawcalls
      love.graphics.present()
    end
    local t1 = love.timer.getTime()
    io.write(string.format("frames %d %.9f %d\n", frames, t1 - t0, calls))
    io.flush()
    return 0
  end
end
