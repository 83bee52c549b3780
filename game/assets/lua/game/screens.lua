-- Which screen is up: the hot update's view, the login screen or the main screen. The screens
-- need the game's widgets; a shell without them runs the same flow with the log alone.
local LoadingView = require "LoadingView"

local Screens = {}
local servers, installed, current, sdkText
local usable = false

local function try(what, fn, ...)
    if not usable then return nil end
    local ok, result = pcall(fn, ...)
    if ok then return result end
    Ambrel.Util.LogError("screen " .. what .. " failed: " .. tostring(result))
    return nil
end

function Screens.open(list, version)
    servers, installed = list, version
    usable = Korvane.ui ~= nil and engine.Templates ~= nil
    if not usable then
        Ambrel.Util.LogWarning("没有界面控件，只记录流程")
    end
end

function Screens.updateView()
    local view = try("update", function() return require("game.screens.update_view").new(installed) end)
    current = view
    return {
        status = function(s) if view then view.status(s) end end,
        progress = function(done, total) if view then view.progress(done, total) end end,
    }
end

local function enterMain(role)
    current = try("main", function() return require("game.screens.main_view").new(role) end)
    if current and sdkText then current.sdk(sdkText) end
end

function Screens.login()
    if current and current.close then current.close() end
    LoadingView.hide()
    current = try("login", function()
        return require("game.screens.login_view").new(servers, installed, enterMain)
    end)
    if not usable then
        -- Without screens the flow still logs in, so the link and its messages are exercised.
        local game = servers.game
        local Link = require "game.link"
        if game then Link.open(game.ip, game.port) end
    end
end

function Screens.update(dt)
    if current and current.update then current.update(dt) end
end

function Screens.sdk(text)
    sdkText = text
    if current and current.sdk then current.sdk(text) end
end

return Screens
