-- The sample game's one scene: a clock on game time, the world's rules from lua/game.
local GameConfig = require "GameConfig"
local World = require "game.world"
local Link = require "game.link"

local GameScene = {}
local driver, elapsed, nextBeat, fixedSteps = nil, 0, 0, 0

function GameScene.enter(go)
    driver = go
    elapsed, fixedSteps = 0, 0
    nextBeat = GameConfig.beat
    World.reset()
    Link.open()
    -- Ask the native layer something; its answer comes back through callToLumo.
    local sdk = driver:GetComponent("SDKManager")
    if sdk then
        sdk:ucall(101, "hello from the sample")
    end
end

function GameScene.update(dt)
    elapsed = elapsed + dt
    World.step(dt)
    Link.update()
    if elapsed >= nextBeat then
        Ambrel.Util.Log(string.format("game time %.0f s, %d fixed steps, %s", nextBeat, fixedSteps, World.describe()))
        nextBeat = nextBeat + GameConfig.beat
    end
end

function GameScene.fixed()
    fixedSteps = fixedSteps + 1
end

function GameScene.restart()
    Ambrel.Util.Log("restarting the game")
    Link.close()
    driver:AddComponent("Restart")
end

return GameScene
