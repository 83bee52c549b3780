-- The hot update's view: status line and progress bar over the loading picture.
local UI = require "game.ui"

local UpdateView = {}

function UpdateView.new(installed)
    local root = UI.open("ui/UpdateView")
    UI.setText(root, "version", "资源版本 " .. installed)
    local bar = UI.get(root, "bottom/barBg/bar", "UIProgressBar")
    bar.color = UI.colour("#f0b838")
    -- Progress comes in bytes every frame of the download: a short motion keeps the bar with it.
    bar:SetMotionSpeed(6)
    local view = { root = root }
    function view.status(s) UI.setText(root, "bottom/status", s) end
    -- The bar moves over frames and runs on past a full bar when a step begins a new total.
    function view.progress(done, total)
        bar:SetValue(done, total, true, true)
        local kb = total > 1 and string.format("%d / %d KB", math.ceil(done / 1024), math.ceil(total / 1024)) or ""
        UI.setText(root, "bottom/percent", kb)
    end
    function view.close() root:Destroy() end
    return view
end

return UpdateView
