-- The hot update over the shell's Ambrel.Update: the update server's signed manifest names the
-- release and its files; a newer one is downloaded beside the installed files, checked file by
-- file, and switched to in one step, and the game starts again on it. Releases live under the
-- data directory's "hot/" folder; the package's own files are the base version.
local GameConfig = require "GameConfig"

local Update = {}
local hot -- the Ambrel.Update of this start
local state -- the running check, nil when none runs
Update.dir = "" -- the current release's files, "" for the package's own

local function log(fmt, ...)
    Ambrel.Util.Log("热更新: " .. string.format(fmt, ...))
end

-- Scripts of the current release come before the package's.
local function releaseLoader(root)
    return function(name)
        local path = root .. "lua/" .. name:gsub("%.", "/") .. ".lua"
        local f = io.open(path, "rb")
        if not f then return "\n\tno file '" .. path .. "'" end
        local source = f:read("*a")
        f:close()
        return assert(loadstring(source, "@" .. path))
    end
end

-- Once per start, before the game's other scripts load.
function Update.boot()
    local base = require "game.res_version" -- the package's own, before any release is searched
    hot = Ambrel.Update.New(Ambrel.Util.DataPath .. "hot", base)
    for id, key in pairs(GameConfig.updateKeys or {}) do hot:AddKey(id, key) end
    hot:Boot()
    if hot.RolledBackFrom ~= "" then
        Ambrel.Util.LogWarning("热更新: 版本 " .. hot.RolledBackFrom .. " 未能启动，已退回 " .. hot.InstalledVersion)
    end
    Update.dir = hot.CurrentDir
    if Update.dir ~= "" then
        table.insert(package.loaders, 1, releaseLoader(Update.dir))
        package.loaded["game.res_version"] = nil
    end
end

-- The game's start-up went well on this release: it is kept.
function Update.confirm()
    if hot then hot:Confirm() end
end

-- A file of the game's resources: the current release's copy when it has one.
function Update.path(relative)
    if Update.dir ~= "" then
        local f = io.open(Update.dir .. relative, "rb")
        if f then
            f:close()
            return Update.dir .. relative
        end
    end
    return Ambrel.Util.DataPath .. relative
end

-- view: { progress(done, total), status(text) }; finished(result) with "uptodate", "updated"
-- or "failed".
function Update.start(baseUrl, installed, view, finished)
    state = { finished = finished, view = view }
    local url = baseUrl .. "release.json"
    log("检查 %s (本地版本 %s)", url, installed)
    view.status("正在检查更新…")
    local function fallBack(what, why)
        log("%s（%s），使用本地资源 %s", what, why, installed)
        view.status(what .. "，使用本地资源")
        finished("failed")
    end
    hot:Check(url, function(status, text)
        if status == "uptodate" then
            log("已是最新 %s", text)
            view.status("资源已是最新 " .. text)
            view.progress(1, 1)
            state.after, state.result = 0.8, "uptodate" -- long enough to be read
            return
        elseif status == "refused" then
            return fallBack("更新被拒绝", text)
        elseif status ~= "available" then
            return fallBack("无法取得版本信息", text)
        end
        log("发现新版本 %s", text)
        view.status(string.format("下载更新 %s …", text))
        view.progress(0, 1)
        local quarter = 0
        hot:Apply(function(done, total, file)
            view.progress(done, total)
            if total > 0 and math.floor(done * 4 / total) > quarter then
                quarter = math.floor(done * 4 / total)
                log("进度 %d%%（%s）", quarter * 25, file)
            end
        end, function(ok, why)
            if not ok then return fallBack("更新失败", why) end
            log("进度 100%%，版本 %s 就绪", why)
            view.status("更新完成 " .. why)
            state.after, state.result = 1.2, "updated" -- the bar's motion ends first
        end)
    end)
end

function Update.update(dt)
    if not (state and state.after) then return end
    state.after = state.after - dt
    if state.after <= 0 then
        state.after = nil
        if state.result == "updated" then
            log("完成，重新启动以运行新脚本")
            state.view.status("更新完成，正在重新启动…")
        end
        state.finished(state.result)
    end
end

return Update
