-- The main screen: chat with clickable item and player links, a reward line with inline icons,
-- the bag as a scrolling list, a quantity picker whose plus button repeats while held, a buy
-- button and an item card.
local UI = require "game.ui"
local Link = require "game.link"
local Protocol = require "game.protocol"
local World = require "game.world"
local ItemDialog = require "game.screens.item_dialog"
local Update = require "game.update"

local MainView = {}

local QUALITY_COLOUR = { [0] = "#e8e8e8", "#7ee08a", "#8ab8ff", "#ffb648" }
local CHANNEL_COLOUR = { ["系统"] = "#ffd27a", ["世界"] = "#9fd8ff", ["队伍"] = "#a8f0b0" }
local MAX_LINES = 6

local function iconPath(name)
    return Update.path("art/icons/" .. name .. ".png")
end

-- The link targets of a text in order, as the link text numbers them (from 1).
local function links(text)
    local out = {}
    for href in text:gmatch("<a href=([^>%s]+)>") do out[#out + 1] = href end
    return out
end

function MainView.new(role)
    local root = UI.open("ui/MainView")
    local view = { root = root, items = {}, byId = {}, count = 1 }
    local lines, chat = UI.find(root, "chat/lines"), {}
    UI.setText(root, "top/role", string.format("%s  <color=#9fb4cc>%s</color>", role.roleName, role.serverName))

    local function status(s) UI.setText(root, "status", s) end
    local function itemByHref(href)
        return view.byId[tonumber(href:match("^item_(%d+)$") or -1)]
    end

    local function addChat(msg)
        local go = engine.Templates.Instantiate("ui/ChatLine", lines)
        local t = go:GetComponent("UIText")
        UI.style(t, 24)
        t.IsLinkText = true
        local colour = CHANNEL_COLOUR[msg.channel] or "#e8e8e8"
        t.text = string.format("<color=%s>[%s]</color> %s", colour, msg.channel, msg.text)
        local n, targets = #chat + 1, links(msg.text)
        t.onLinkClick:AddListener(function(k)
            local href = targets[k] or "?"
            Ambrel.Util.Log(string.format("聊天链接 第%d行 第%d个: %s", n, k, href))
            local item = itemByHref(href)
            if item then
                UI.setText(root, "chat/tip", string.format("<color=%s>%s</color> · 背包中有 %d",
                    QUALITY_COLOUR[item.quality], item.name, item.count))
            else
                UI.setText(root, "chat/tip", "玩家 " .. (href:match("^role_(%d+)$") or href))
            end
        end)
        chat[n] = go
        if #chat > MAX_LINES then
            chat[#chat - MAX_LINES]:Destroy()
        end
    end
    Link.on(Protocol.CHAT, addChat)

    -- The reward line: icons go where the text left room for them.
    local reward = UI.get(root, "chat/reward", "LinkImageText")
    UI.style(reward, 24, "#f4ecd8")
    local icons = {}
    reward.funLoadSprite = function(name)
        local go = engine.Templates.Instantiate("ui/Icon", reward.sceneObject)
        local s = UI.sprite(iconPath(name))
        local image = go:GetComponent("Image")
        if s then image.sprite = s else image.color = UI.colour("#ffd27a") end
        return go
    end
    local rewardLine = "今日奖励 <quad name=gold size=26 width=1/> 金币×120  <quad name=gem size=26 width=1/> 赤焰石×2  "
    reward.text = rewardLine .. "<a href=mail u=1>领取</a>"
    -- Its one link is number 1; a touch elsewhere on the line reports -1. Once taken, the line
    -- says so and offers nothing more (the icons keep their places: the text before is the same).
    local rewardTaken = false
    reward.onLinkClick:AddListener(function(k)
        if k == 1 and not rewardTaken then
            rewardTaken = true
            Ambrel.Util.Log("奖励已领取（链接 1）")
            status("奖励已放入背包")
            reward.text = rewardLine .. "<color=#8a93a3>已领取</color>"
        end
    end)
    local function placeIcons()
        local positions = reward.m_positionList
        if not positions or #positions == 0 then return false end
        for i, name in ipairs({ "gold", "gem" }) do
            local p = positions[i]
            if p then
                icons[i] = icons[i] or reward.funLoadSprite(name)
                icons[i]:GetComponent("RectTransform").anchoredPosition = engine.Vector2.New(p.x, p.y)
            end
        end
        return true
    end

    -- The bag.
    local content = UI.find(root, "bag/list/mask/content")
    local function select(item)
        view.selected = item
        for _, it in ipairs(view.items) do
            it.button.color = it == item and engine.Color.New(0.35, 0.5, 0.75, 1) or engine.Color.New(0.11, 0.16, 0.24, 1)
        end
    end
    Link.on(Protocol.ITEM_LIST, function(msg)
        for _, item in ipairs(msg.items) do
            local row = engine.Templates.Instantiate("ui/ItemRow", content)
            UI.skin(row)
            row:GetComponent("UIData").param = tostring(item.id)
            item.row, item.button = row, row:GetComponent("UIButton")
            item.button.ClickScale = false -- a row that grew would leave the list's layout
            -- The icons come with the hot update; without it the quality's colour stands in.
            item.sprite = UI.sprite(iconPath(item.icon))
            local icon = UI.get(row, "icon", "Image")
            if item.sprite then icon.sprite = item.sprite else icon.color = UI.colour(QUALITY_COLOUR[item.quality]) end
            UI.setText(row, "name", string.format("<color=%s>%s</color>", QUALITY_COLOUR[item.quality], item.name))
            UI.setText(row, "count", "×" .. item.count)
            item.button.onPointerClick = function()
                -- The tag says which item the row shows; the row's place in the list does not.
                local picked = view.byId[tonumber(row:GetComponent("UIData").param)]
                select(picked)
                Ambrel.Util.Log("选中物品 " .. picked.id .. " " .. picked.name)
            end
            view.items[#view.items + 1] = item
            view.byId[item.id] = item
        end
        select(view.items[1])
        Ambrel.Util.Log(string.format("背包 %d 件物品", #msg.items))
    end)
    local scroll = content:GetComponent("UIScrollContent")
    local lastScrollLog = -1
    if scroll then
        scroll.onPositionChange = function()
            local y = content:GetComponent("RectTransform").anchoredPosition.y
            local first = math.floor(y / 78) + 1
            UI.setText(root, "bag/scroll", string.format("第 %d 项起", first))
            if engine.Time.time - lastScrollLog > 0.5 then
                lastScrollLog = engine.Time.time
                Ambrel.Util.Log(string.format("物品列表滚动 %.0f", y))
            end
        end
    end

    -- Quantity and buying.
    local function showCount() UI.setText(root, "shop/count", tostring(view.count)) end
    local plus = UI.get(root, "shop/plus", "UIButton")
    plus.EnableContinuousClick = true
    plus.StartTriggerTime = 0.3
    plus.TriggerInterval = 0.05
    local repeats = 0
    plus.onPointerUp = function()
        if repeats > 0 then Ambrel.Util.Log(string.format("长按连击 %d 次", repeats)) end
        repeats = 0
    end
    UI.wire(root, {
        -- A repeated click of a held button comes without a pointer event.
        plus = function(_, ev)
            view.count = math.min(99, view.count + 1)
            showCount()
            if ev then Ambrel.Util.Log("数量 " .. view.count) else repeats = repeats + 1 end
        end,
        minus = function() view.count = math.max(1, view.count - 1); showCount() end,
        buy = function()
            if not view.selected then return end
            Ambrel.Util.Log(string.format("购买 %d ×%d", view.selected.id, view.count))
            Link.send(Protocol.buy(view.selected.id, view.count))
        end,
        detail = function()
            if view.selected then ItemDialog.show(view.selected, view.selected.sprite) end
        end,
    })
    Link.on(Protocol.BOUGHT, function(msg)
        Ambrel.Util.Log("购买结果: " .. msg.text)
        status(msg.text)
        if msg.ok and view.byId[msg.itemId] then
            local item = view.byId[msg.itemId]
            item.count = item.count + msg.count
            UI.setText(item.row, "count", "×" .. item.count)
        end
    end)

    Link.send(Protocol.items())
    Ambrel.Util.Log("主界面")

    local iconsPlaced = false
    function view.update()
        if not iconsPlaced then iconsPlaced = placeIcons() end
        local h = World.hour()
        UI.setText(root, "top/clock", string.format("%02d:%02d", math.floor(h), math.floor(h % 1 * 60)))
    end
    function view.sdk(text) UI.setText(root, "sdk", "SDK: " .. text) end
    return view
end

return MainView
