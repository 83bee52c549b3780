-- The loading view made by the boot driver; it survives restarts. The game hides its picture
-- once its own screens are up and shows it again before it starts over.
local LoadingView = {}

local function canvas()
    local view = engine.SceneObject.Find("loadingGo")
    return view and view.transform:Find("loadingCanvas")
end

function LoadingView.hide()
    local c = canvas()
    if c then c.sceneObject:SetActive(false) end
end

function LoadingView.show()
    local c = canvas()
    if c then c.sceneObject:SetActive(true) end
end

return LoadingView
