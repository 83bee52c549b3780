-- A packet round trip against the game server named in the data directory (the test peer in
-- make test): the sample's link connects at start, sends a greeting and logs the answer.
test("a greeting packet comes back from the game server", function(t)
    -- The sample restarts itself early in a first run; this test wants its link to stay.
    require("GameConfig").restartAfter = nil
    local ok = pcall(Ambrel.Util.GetFileText, engine.Application.writableDataDir .. "/demo-server.txt")
    t.expect(ok, "the data directory names no game server (demo-server.txt)")
    t.waitLog("server link status 1", 5)
    t.waitLog("server answered: id 1001, 你好, server", 5)
end)
