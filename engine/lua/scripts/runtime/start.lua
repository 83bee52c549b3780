-- The runtime's start script: the frame handler lists and the script task waits. The frame pump
-- calls the functions it returns.
local beat = require("runtime.beat")
require("runtime.tasks")

UpdateBeat = beat.new("UpdateBeat")
LateUpdateBeat = beat.new("LateUpdateBeat")
FixedUpdateBeat = beat.new("FixedUpdateBeat")

local runtime = {}

function runtime.Update(dt) UpdateBeat(dt) end
function runtime.LateUpdate(dt) LateUpdateBeat(dt) end
function runtime.FixedUpdate(dt) FixedUpdateBeat(dt) end

function runtime.Clear()
  UpdateBeat:Clear()
  LateUpdateBeat:Clear()
  FixedUpdateBeat:Clear()
end

return runtime
