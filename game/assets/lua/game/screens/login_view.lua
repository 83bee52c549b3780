-- The login screen: the notice of the resources in place, the server, a button that links to
-- it and one that logs in, greyed until the link is up.
local GameConfig = require "GameConfig"
local UI = require "game.ui"
local Link = require "game.link"
local Protocol = require "game.protocol"

local LoginView = {}

function LoginView.new(servers, installed, onLoggedIn)
    local notice = require "game.notice"
    local root = UI.open("ui/LoginView")
    local game = servers.game or {}
    local enter = UI.get(root, "enter", "UIButton")
    enter:SetGrey(true)
    UI.setText(root, "notice/head", notice.title)
    UI.setText(root, "notice/body", notice.text)
    UI.setText(root, "version", "资源版本 " .. installed)
    local function server(state)
        UI.setText(root, "server", string.format("服务器  %s  %s", game.name or "未配置", state))
    end
    server("未连接")
    Ambrel.Util.Log("登录界面 资源版本 " .. installed)

    Link.onStatus(function(status)
        if status == 1 then
            Ambrel.Util.Log("服务器连接成功")
            server("<color=#7ee08a>已连接</color>")
            enter:SetGrey(false)
        else
            server("<color=#ff8a7a>已断开</color>")
            enter:SetGrey(true)
        end
    end)
    Link.on(Protocol.LOGIN_RESULT, function(msg)
        if not msg.ok then return server("登录失败") end
        Ambrel.Util.Log(string.format("登录成功: %s @ %s", msg.roleName, msg.serverName))
        root:Destroy()
        onLoggedIn(msg)
    end)
    UI.wire(root, {
        connect = function()
            if not game.ip then return server("没有服务器地址") end
            server("连接中…")
            Link.open(game.ip, game.port)
        end,
        enter = function()
            if not Link.connected then return end -- greyed: the link is not up yet
            Link.send(Protocol.login(GameConfig.account, installed))
        end,
    })
    return { root = root }
end

return LoginView
