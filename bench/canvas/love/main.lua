-- The canvas benchmark's reference screen drawn by LÖVE: 300 textured quads from one atlas and
-- 60 text blocks wrapped at 300 px, every frame, in <scale> layers 3 px apart; "changing" gives
-- each block another text each frame (printf lays it out anew), "fixed" draws Text objects made
-- once. Every frame is finished (glFinish after the present) inside the timed span.
-- Usage: love <this folder> <font file> <size> <blocks file> <atlas png> <frames> <mode> <scale>
--        <warm-up frames>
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

local ffi = require("ffi")
ffi.cdef [[void* SDL_GL_GetProcAddress(const char* name);]]
local glFinish = ffi.cast("void (*)(void)", ffi.C.SDL_GL_GetProcAddress("glFinish"))

local W, H, WRAP = 1280, 720, 300
local font, blocks, atlas, quads, texts, mode, frames, scale, warmup

function love.load(args)
  local fontPath, size, blocksPath, atlasPath
  fontPath, size, blocksPath, atlasPath, frames, mode, scale, warmup =
    args[1], tonumber(args[2]), args[3], args[4], tonumber(args[5]), args[6], tonumber(args[7]),
    tonumber(args[8])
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
  for layer = 0, scale - 1 do
    local d = layer * 3
    for i = 0, 299 do
      local x, y = (i % 20) * 64 + d, math.floor(i / 20) * 48 + d
      love.graphics.draw(atlas, quads[i % 16 + 1], x, y, 0, 1, 0.75)
    end
    for i = 1, #blocks do
      local x, y = ((i - 1) % 4) * 320 + d, math.floor((i - 1) / 4) * 48 + d
      if mode == "changing" then
        love.graphics.printf(blocks[(i + frame) % #blocks + 1], x, y, WRAP, "left")
      else
        love.graphics.draw(texts[i], x, y)
      end
    end
  end
end

function love.run()
  love.load(love.arg.parseGameArguments(arg))
  return function()
    for f = 1, warmup do
      love.event.pump()
      drawScreen(f)
      love.graphics.present()
      glFinish()
    end
    local t0 = love.timer.getTime()
    local calls = 0
    for f = 1, frames do
      love.event.pump()
      drawScreen(warmup + f)
      calls = love.graphics.getStats().drawcalls
      love.graphics.present()
      glFinish()
    end
    local t1 = love.timer.getTime()
    io.write(string.format("frames %d %.9f %d\n", frames, t1 - t0, calls))
    io.flush()
    return 0
  end
end
