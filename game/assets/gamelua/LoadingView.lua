-- The loading view made by the boot driver; it survives restarts.
local LoadingView = {}

function LoadingView.hide()
    local view = engine.SceneObject.Find("loadingGo")
    if view then
        Ambrel.Util.Log("loading view " .. view.name .. " is still there")
    end
end

return LoadingView
