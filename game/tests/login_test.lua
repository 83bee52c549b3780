-- A packet round trip against the game server: a click links to it, the login packet goes out
-- and its answer brings up the main screen; a link in the chat the server sends is clicked.
local function login(t)
    t.waitLog("登录界面", 10)
    t.clickOn("LoginView/connect")
    t.waitLog("服务器连接成功", 10)
    t.clickOn("LoginView/enter")
    return t.waitLog("登录成功", 10)
end

test("logging in over the game server reaches the main screen", function(t)
    local line = login(t)
    t.expect(line:find("@", 1, true), "the login result names role and server: " .. line)
    t.waitLog("主界面", 5)
    t.expect(t.find("MainView"), "the main screen is up")
    t.expect(not engine.SceneObject.Find("LoginView"), "the login screen is gone")
end)

test("a link in the chat answers a click", function(t)
    login(t)
    t.waitLog("背包", 10)
    t.wait(0.8)
    -- A link of the chat lines, where the demo's session clicks one.
    t.click(0.194, 0.461)
    local line = t.waitLog("聊天链接", 5)
    t.expect(line:find("item_", 1, true) or line:find("role_", 1, true), line)
end)
