-- The soak's session (tools/soak.sh): log in once, then leave the game to play on by itself
-- (chat, heartbeats to the server, its scene and effects) for AMBREL_SOAK_SECONDS.
local seconds = tonumber(os.getenv("AMBREL_SOAK_SECONDS") or "") or 60

test("plays on after the login", function(t)
    t.waitLog("登录界面", 60)
    t.wait(0.5)
    t.click(0.383, 0.847)
    t.waitLog("服务器连接成功", 60)
    t.wait(0.3)
    t.click(0.617, 0.847)
    t.waitLog("背包", 60)
    t.wait(seconds)
end, { seconds = seconds + 120 })
