-- Settings of the sample game.
return {
    -- The server list in the writable data directory: where the update and game servers are.
    serverList = "serverlist.json",
    account = "demo_player",
    -- Seconds between heartbeats to the game server.
    heartbeat = 5,
    -- Seconds between the game-time lines in the log.
    beat = 5,
    -- The keys a hot update's manifest may be signed with, by id (release.py pubkey). This is
    -- the demo's key; a game lists its own, and may list the next one before it moves to it.
    updateKeys = {
        ["demo-2027"] = "cLiDaFEZDZFpkgTvtQIRMqIaEVyfztDQhmDznCnvx/c=",
    },
}
