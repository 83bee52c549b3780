-- The sample game's own tests, run by the player against the package:
--   ambrel --run-tests game/tests game
test("the game starts and keeps its loading view", function(t)
    t.waitLog("started on Driver", 5)
    t.expect(t.find("loadingGo"), "the loading view survives")
end)

test("game time passes and the world turns", function(t)
    t.waitLog("game time 1 s", 3)
    t.waitLog("game time 2 s, ", 3)
end)
