-- The sample game's flow: hot update, login, the main screen. Each screen is a template under
-- the game's canvas; the world scene and its effects stay behind them.
local cjson = require "cjson.safe"
local GameConfig = require "GameConfig"
local LoadingView = require "LoadingView"
local World = require "game.world"
local Scene = require "game.scene"
local Link = require "game.link"
local Update = require "game.update"
local Screens = require "game.screens"

local GameScene = {}
local driver, elapsed, nextBeat = nil, 0, 0

local function serverList()
    local path = engine.Application.writableDataDir .. "/" .. GameConfig.serverList
    local ok, text = pcall(Ambrel.Util.GetFileText, path)
    local list = ok and cjson.decode(text)
    if type(list) ~= "table" then
        Ambrel.Util.LogWarning("没有服务器列表 " .. path .. "，离线运行")
        return {}
    end
    return list
end

function GameScene.enter(go)
    driver = go
    elapsed, nextBeat = 0, GameConfig.beat
    World.reset()
    -- The scene's looks are not needed to play: a device without them runs on.
    local ok, err = pcall(Scene.enter)
    if not ok then Ambrel.Util.LogWarning("场景效果不可用: " .. tostring(err)) end
    local servers = serverList()
    local installed = require "game.res_version"
    Screens.open(servers, installed)
    if servers.update then
        Update.start(servers.update, installed, Screens.updateView(), function(result)
            if result == "updated" then
                GameScene.restart()
            else
                Screens.login()
            end
        end)
    else
        Screens.login()
    end
    -- Ask the native layer something; its answer comes back through callToLumo.
    local sdk = driver:GetComponent("SDKManager")
    if sdk then sdk:ucall(101, "device") end
end

function GameScene.update(dt)
    elapsed = elapsed + dt
    World.step(dt)
    -- Zones of the frame trace (--trace): free when no trace is taken.
    Ambrel.Profile.Begin("scene")
    Scene.update(elapsed)
    Ambrel.Profile.End()
    Update.update(dt)
    Link.update(dt)
    Ambrel.Profile.Begin("screens")
    Screens.update(dt)
    Ambrel.Profile.End()
    if elapsed >= nextBeat then
        Ambrel.Util.Log(string.format("游戏时间 %.0f 秒，%s", nextBeat, World.describe()))
        nextBeat = nextBeat + GameConfig.beat
    end
end

function GameScene.sdkAnswer(text)
    Screens.sdk(text)
end

function GameScene.restart()
    Ambrel.Util.Log("重新启动游戏")
    Link.close()
    LoadingView.show()
    driver:AddComponent("Restart")
end

return GameScene
