-- The rules of the sample world: a day that turns with game time.
local World = {}
local hour

function World.reset()
    hour = 6
end

function World.step(dt)
    hour = (hour + dt * 0.5) % 24
end

function World.describe()
    return string.format("world hour %.1f", hour)
end

return World
