-- The hot update: the update server's manifest names the resource version and its archives with
-- their sizes and digests; when it differs from the version in place, each archive is
-- downloaded and checked, then all are unpacked into the data directory over the scripts and
-- pictures there, and the game starts again on them.
local cjson = require "cjson.safe"

local Update = {}
local state -- the running check, nil when none runs

local function log(fmt, ...)
    Ambrel.Util.Log("热更新: " .. string.format(fmt, ...))
end

-- What is wrong with a manifest that decoded, or nil: the server's answer is outside input, and
-- a field of the wrong type would otherwise stop the update midway with an exception.
local function badManifest(m)
    if type(m.version) ~= "string" or m.version == "" then return "version" end
    if type(m.files) ~= "table" then return "files" end
    for i, f in ipairs(m.files) do
        if type(f) ~= "table" then return "files[" .. i .. "]" end
        if type(f.name) ~= "string" or f.name == "" then return "files[" .. i .. "].name" end
        if type(f.size) ~= "number" or f.size < 0 or f.size ~= math.floor(f.size) then
            return f.name .. ".size"
        end
        if type(f.md5) ~= "string" then return f.name .. ".md5" end
    end
end

-- view: { progress(done, total), status(text) }; finished(result) with "uptodate", "updated"
-- or "failed".
function Update.start(baseUrl, installed, view, finished)
    local mgr = FileLoaderManager.New(Ambrel.Util.DataPath .. "download")
    mgr:SetUnCompressPath(Ambrel.Util.DataPath)
    state = { finished = finished, view = view }
    local url = baseUrl .. "version.json"
    log("检查 %s (本地版本 %s)", url, installed)
    view.status("正在检查更新…")
    mgr:LoadWWWText(url, function(_, _, text)
        local manifest = text and cjson.decode(text)
        if type(manifest) ~= "table" then
            log("无法取得版本信息，使用本地资源 %s", installed)
            return finished("failed")
        end
        local bad = badManifest(manifest)
        if bad then
            log("更新清单格式错误（%s），使用本地资源 %s", bad, installed)
            view.status("更新清单格式错误，使用本地资源")
            return finished("failed")
        end
        if manifest.version == installed then
            log("已是最新 %s", installed)
            view.status("资源已是最新 " .. installed)
            view.progress(1, 1)
            state.after, state.result = 0.8, "uptodate" -- long enough to be read
            return
        end
        local total = 0
        for _, f in ipairs(manifest.files) do total = total + f.size end
        log("发现新版本 %s：%d 个文件，%d 字节", manifest.version, #manifest.files, total)
        view.status(string.format("下载更新 %s …", manifest.version))
        view.progress(0, total)
        local done, index, verified = 0, 0, {}
        -- Every archive is checked before any is unpacked: a bad one leaves the resources in
        -- place as they were, not half of an update.
        local function unpackAll()
            for _, v in ipairs(verified) do
                local unpacked = false
                mgr:UnZipResource(v.file.name, v.saved, Ambrel.Util.DataPath, function(_, result)
                    unpacked = result == 1
                end, nil, true)
                os.remove(v.saved)
                if not unpacked then
                    log("%s 无法解压", v.file.name)
                    return finished("failed")
                end
            end
            log("进度 100%%，版本 %s 就绪", manifest.version)
            state.after, state.result = 1.2, "updated" -- the bar's motion ends first
        end
        local function nextFile()
            index = index + 1
            local f = manifest.files[index]
            if not f then return unpackAll() end
            view.status(string.format("下载更新 %s（%d/%d）", manifest.version, index, #manifest.files))
            -- Saved under a name that is not ".zip", so nothing is unpacked (and no script of
            -- it can run) before its size and digest match the manifest's.
            local saved = Ambrel.Util.DataPath .. "download/" .. f.name .. ".download"
            local started, refused = pcall(mgr.DownloadFile, mgr, baseUrl .. f.name, f.name .. ".download", function(_, file, _, size)
                local ok, digest = pcall(Ambrel.Util.md5file, saved)
                if size ~= file.size or not ok or digest ~= file.md5 then
                    for _, v in ipairs(verified) do os.remove(v.saved) end
                    os.remove(saved)
                    log("%s 校验失败（%d 字节，%s），保留本地资源 %s", file.name, size,
                        ok and digest or "无法读取", installed)
                    view.status("更新文件校验失败，使用本地资源")
                    return finished("failed")
                end
                verified[#verified + 1] = { file = file, saved = saved }
                done = done + file.size
                log("进度 %d%%（%s）", math.floor(done * 100 / total), file.name)
                view.progress(done, total)
                nextFile()
            end, f, function(_, file, err)
                log("下载 %s 失败：%s", file.name, tostring(err))
                view.status("更新失败，使用本地资源")
                finished("failed")
            end)
            if not started then
                for _, v in ipairs(verified) do os.remove(v.saved) end
                log("更新清单格式错误（%s），使用本地资源 %s", tostring(refused), installed)
                view.status("更新清单格式错误，使用本地资源")
                finished("failed")
            end
        end
        nextFile()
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
