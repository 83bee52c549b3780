-- Settings of the sample game.
return {
    -- The server list in the writable data directory: where the update and game servers are.
    serverList = "serverlist.json",
    account = "demo_player",
    -- Seconds between heartbeats to the game server.
    heartbeat = 5,
    -- Seconds between the game-time lines in the log.
    beat = 5,
}
