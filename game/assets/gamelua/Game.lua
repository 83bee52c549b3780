-- The sample game's entry. The shell runs this file, then calls Start with the boot driver's
-- scene object; from then on every frame event arrives in cshapeCallLua.
-- The hot update's release first: the game's other scripts come from it when it has them.
local Update = require "game.update"
Update.boot()
local GameScene = require "GameScene"
local cjson = require "cjson.safe"

function Start(driver)
    Ambrel.Util.Log(string.format("%s %s 启动于 %s（数据目录 %s）", Ambrel.AppConst.AppName,
        Ambrel.AppConst.Version, driver.name, Ambrel.Util.DataPath))
    GameScene.enter(driver)
    -- Reached only when the start went well: the release stays (else the next start goes back).
    Update.confirm()
end

function cshapeCallLua(code, arg)
    if code == 1 then
        GameScene.update(arg)
    elseif code == 4 then
        Ambrel.Util.Log(arg and "游戏暂停" or "游戏继续")
    end
end

function callToLumo(text)
    local msg = cjson.decode(text)
    if type(msg) == "table" then
        Ambrel.Util.Log(string.format("SDK 回调 %s: %s", tostring(msg.code), tostring(msg.data)))
    else
        Ambrel.Util.LogWarning("SDK 回调不是 JSON: " .. text)
    end
    GameScene.sdkAnswer(text)
end
