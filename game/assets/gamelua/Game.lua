-- The sample game's entry. The shell runs this file, then calls Start with the boot driver's
-- scene object; from then on every frame event arrives in cshapeCallLua.
local GameConfig = require "GameConfig"
local GameScene = require "GameScene"
local LoadingView = require "LoadingView"
local cjson = require "cjson"

local startedAt

function Start(driver)
    startedAt = engine.Time.time
    Ambrel.Util.Log(string.format("%s %s started on %s (data in %s)", Ambrel.AppConst.AppName,
        Ambrel.AppConst.Version, driver.name, Ambrel.Util.DataPath))
    LoadingView.hide()
    GameScene.enter(driver)
end

function cshapeCallLua(code, arg)
    if code == 1 then
        GameScene.update(arg)
        -- One restart early in the first run shows what survives it (a later start begins after it).
        if GameConfig.restartAfter and startedAt < 3 and engine.Time.time - startedAt >= GameConfig.restartAfter then
            GameConfig.restartAfter = nil
            GameScene.restart()
        end
    elseif code == 2 then
        GameScene.fixed()
    elseif code == 4 then
        Ambrel.Util.Log(arg and "paused" or "resumed")
    end
end

function callToLumo(text)
    local ok, msg = pcall(cjson.decode, text)
    if ok and type(msg) == "table" then
        Ambrel.Util.Log(string.format("native layer answered code %s: %s", tostring(msg.code), tostring(msg.data)))
    else
        Ambrel.Util.LogWarning("native layer sent something that is not JSON: " .. text)
    end
end
