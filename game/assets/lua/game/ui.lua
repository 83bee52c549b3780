-- Small helpers over the canvas for the game's screens: objects and components by path, texts,
-- the skin pictures, and the tags that designers put on objects (UIData).
local UI = {}
local sprites = {}

-- Button colours by the action their tag names; rows of lists and the rest take the last one.
local BUTTON = { connect = "#3c78b4", detail = "#3c78b4", enter = "#c8902e", buy = "#c8902e",
                 minus = "#3c5a78", plus = "#3c5a78", [""] = "#1c2a3c" }

-- "#rrggbb" or "#rrggbbaa" as a colour.
function UI.colour(hex)
    local r, g, b, a = hex:match("^#(%x%x)(%x%x)(%x%x)(%x?%x?)$")
    local n = function(x) return tonumber(x, 16) / 255 end
    return engine.Color.New(n(r), n(g), n(b), a ~= "" and n(a) or 1)
end

-- The look of a text widget made by a template (the widget types carry no fields in files).
function UI.style(t, size, hex, alignment)
    t.fontSize = size
    t.color = UI.colour(hex or "#f4ecd8")
    t.alignment = alignment or engine.Alignment.MiddleLeft
    t.horizontalOverflow = engine.HorizontalOverflow.Wrap
    t.verticalOverflow = engine.VerticalOverflow.Overflow
    t.richText = true
end

function UI.find(root, path)
    return engine.Templates.Find(root, path)
end

function UI.get(root, path, kind)
    local o = path and path ~= "" and UI.find(root, path) or root
    if not o then error("no object " .. tostring(path) .. " below " .. tostring(root and root.name), 2) end
    return o:GetComponent(kind)
end

function UI.setText(root, path, s)
    local o = UI.find(root, path)
    local t = o and (o:GetComponent("Text") or o:GetComponent("UIText") or o:GetComponent("LinkImageText"))
    if t then t.text = s end
end

-- A picture of the package (art/...) or any absolute path, loaded once.
function UI.sprite(path)
    local s = sprites[path]
    if s == nil then
        local ok, loaded = pcall(engine.Sprite.Load, path, 100)
        s = ok and loaded or false
        if not ok then Ambrel.Util.LogWarning("图片不可用 " .. path .. ": " .. tostring(loaded)) end
        sprites[path] = s
    end
    return s or nil
end

local function sliced(image, path, border)
    local s = UI.sprite(path)
    if not (s and image) then return end
    image.sprite = s
    image.type = engine.ImageType.Sliced
    image:SetBorder(border, border, border, border)
end

-- Panels tagged "panel" get the rounded panel, buttons the rounded button, all the way down.
function UI.skin(o)
    local data = o:GetComponent("UIData")
    if data and data.param == "panel" then sliced(o:GetComponent("Image"), "art/ui/panel.png", 14) end
    local button = o:GetComponent("UIButton")
    if button then
        sliced(button, "art/ui/button.png", 16)
        button.color = UI.colour(BUTTON[data and data.param] or BUTTON[""])
    end
    for i = 0, o.childCount - 1 do UI.skin(o:GetChild(i)) end
end

-- Every button below `root` whose tag names an action in `actions` calls it when clicked; the
-- screens wire themselves from their templates' tags, not from object names.
function UI.wire(root, actions)
    local function walk(o)
        local button, data = o:GetComponent("UIButton"), o:GetComponent("UIData")
        if button and data and actions[data.param] then
            local fn = actions[data.param]
            button.onPointerClick = function(ev) fn(button, ev) end
        end
        for i = 0, o.childCount - 1 do walk(o:GetChild(i)) end
    end
    walk(root)
end

function UI.open(path, parent)
    local o = engine.Templates.Instantiate(path)
    UI.skin(o)
    return o
end

return UI
