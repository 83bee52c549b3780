-- The sample game's own tests, run by the player against the package (make test runs them
-- with the demo's game server named in the data directory):
--   ambrel --run-tests game/tests --data-dir DIR game
test("the login screen comes up with the link button", function(t)
    t.waitLog("登录界面", 10)
    local view = t.find("LoginView")
    t.expect(engine.Templates.Find(view, "connect"), "the login screen has its connect button")
    t.expect(not engine.SceneObject.Find("MainView"), "no main screen before the login")
end)

test("game time passes and the world turns", function(t)
    t.waitLog("游戏时间 5 秒", 10)
    t.waitLog("游戏时间 10 秒", 10)
end)
