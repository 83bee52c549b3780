-- Script tasks: coroutines that wait on the engine's frame tasks.
--   coroutine.start(f, ...)        creates a task and runs it at once up to its first wait
--   coroutine.wait(seconds)        seconds of game time
--   coroutine.step([frames])       the next frame (or that many frames)
--   coroutine.waitforfixedupdate() the next fixed step
--   coroutine.waitforendofframe()  the end of this frame
--   coroutine.stop(co)             never resumes co again
-- The waits must be called inside a task. An error in a task after its first step is reported
-- to the message log with the task's traceback.
local native = require("runtime.native")
local schedule, cancel = native.schedule, native.stop
local create, resume, yield, running = coroutine.create, coroutine.resume, coroutine.yield, coroutine.running

local SECONDS, FRAMES, FIXED, END_OF_FRAME = 1, 2, 3, 4
local stopped = setmetatable({}, { __mode = "k" })

local function await(kind, amount)
  local co = running()
  if co == nil then error("script task waits work only inside a script task", 3) end
  if not stopped[co] then schedule(kind, amount) end
  return yield()
end

function coroutine.start(f, ...)
  local co = create(f)
  local ok, err = resume(co, ...)
  if not ok then error(debug.traceback(co, err), 2) end
  return co
end

function coroutine.wait(seconds)
  if type(seconds) ~= "number" then error("bad argument #1 to 'wait' (number expected)", 2) end
  return await(SECONDS, seconds)
end

function coroutine.step(frames)
  return await(FRAMES, frames or 1)
end

function coroutine.waitforfixedupdate()
  return await(FIXED, 0)
end

function coroutine.waitforendofframe()
  return await(END_OF_FRAME, 0)
end

function coroutine.stop(co)
  if type(co) ~= "thread" then error("bad argument #1 to 'stop' (thread expected)", 2) end
  stopped[co] = true
  cancel(co)
end

return true
