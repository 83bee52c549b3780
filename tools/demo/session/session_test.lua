-- The demo's session, run by tools/demo.sh as the game's tests are: what a person would do, as
-- positions on the screen, waiting on the game's own log lines between the steps. Positions
-- are fractions of the screen from its top-left corner; the screens are laid out for 1280x720
-- and scale with the screen, so the same positions serve every size.

-- The hot update: a first run downloads it and the game restarts on it (the next test runs in
-- the restarted game); a later one finds it up to date, and an update that fails its check is
-- refused: the game plays on to its login screen.
test("the hot update", function(t)
    local line = t.waitLog({ "热更新: 发现新版本", "热更新: 已是最新", "使用本地资源" }, 40)
    if line:find("发现新版本", 1, true) then
        t.expectRestart()
        -- The shot comes when the bar is full: the download's last byte is in (or the update
        -- was refused and the game plays on).
        t.waitLog({ "热更新: 进度 100%", "使用本地资源" }, 40)
    end
    t.wait(0.5)
    t.shot("update")
    t.waitLog("登录界面", 40)
end)

test("every screen", function(t)
    -- Login: link to the server, then log in with the button that was grey until then.
    t.waitLog("登录界面", 40)
    t.wait(0.5)
    t.shot("login")
    t.click(0.383, 0.847)
    t.waitLog("服务器连接成功", 40)
    t.wait(0.3)
    t.shot("linked")
    t.click(0.617, 0.847)

    -- The main screen: a link in the chat, the reward line's link, the bag scrolled, a row
    -- picked.
    t.waitLog("背包", 40)
    t.wait(0.8)
    t.shot("main")
    t.click(0.194, 0.461)
    t.waitLog("聊天链接", 40)
    t.click(0.349, 0.729)
    t.waitLog("奖励已领取", 40)
    t.wait(0.3)
    -- Taken: the line offers nothing more, a second touch there takes nothing.
    t.click(0.349, 0.729)
    t.wait(0.3)
    t.drag(0.781, 0.72, 0.781, 0.36, 0.6)
    t.waitLog("物品列表滚动", 40)
    -- The list glides on after the finger lifts; a touch while it moves would only stop it.
    t.wait(1.6)
    t.shot("scrolled")
    t.click(0.781, 0.30)
    t.waitLog("选中物品", 40)

    -- Hold the plus button: its click repeats; then buy that many.
    t.hold(0.719, 0.919, 1.2)
    t.waitLog("数量", 40)
    t.click(0.820, 0.919)
    t.waitLog("购买结果", 40)
    t.wait(0.4)
    t.shot("bought")

    -- The item card over the blurred scene; a touch outside the card closes it.
    t.click(0.930, 0.919)
    t.waitLog("详情对话框打开", 40)
    t.wait(0.4)
    t.shot("dialog")
    t.click(0.08, 0.14)
    t.waitLog("对话框关闭", 40)
    t.wait(0.3)
end, { seconds = 120, freshGame = false })
