-- An item's card over a blurred, tinted picture of the scene; a touch anywhere outside the
-- card (a hot area over the whole screen) closes it.
local UI = require "game.ui"

local ItemDialog = {}
local open -- the dialog on screen, if any

local QUALITY = { [0] = "普通", "精良", "稀有", "传说" }

function ItemDialog.show(item, iconSprite)
    if open then ItemDialog.close() end
    local root = UI.open("ui/ItemDialog")
    local backdrop = UI.get(root, "backdrop", "Image")
    local cam = engine.Camera.main
    local shot = cam and ScreenShot.GenerateBlurBlendColorScreenShot(cam, engine.Color.New(0.08, 0.12, 0.2, 0.45), 3)
    if shot then
        backdrop.sprite = engine.Sprite.New(shot)
        Ambrel.Util.Log(string.format("详情对话框打开（模糊背景 %dx%d）: %s", shot.width, shot.height, item.name))
    else
        backdrop.color = engine.Color.New(0.05, 0.07, 0.1, 0.85) -- no render targets: a plain veil
        Ambrel.Util.Log("详情对话框打开（无模糊背景）: " .. item.name)
    end
    if iconSprite then UI.get(root, "card/icon", "Image").sprite = iconSprite end
    UI.setText(root, "card/name", item.name)
    UI.setText(root, "card/desc", string.format("%s · 拥有 %d", QUALITY[item.quality] or "", item.count))
    UI.get(root, "closer", "UIHotArea").onPointerClick = function() ItemDialog.close() end
    open = { root = root, shot = shot }
end

function ItemDialog.close()
    if not open then return end
    open.root:Destroy()
    if open.shot then open.shot:Release() end
    open = nil
    Ambrel.Util.Log("对话框关闭")
end

function ItemDialog.isOpen() return open ~= nil end

return ItemDialog
