-- The rules of the sample world: a day that turns with game time.
local World = {}
local hour = 9

-- A day of the world lasts 160 seconds of game time.
function World.reset(h) hour = h or 9 end
function World.step(dt) hour = (hour + dt * 0.15) % 24 end
function World.hour() return hour end
function World.describe() return string.format("世界时间 %.1f 时", hour) end

return World
