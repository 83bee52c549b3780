-- Settings of the sample game.
return {
    -- Seconds of game time after the first start at which the game restarts itself once.
    restartAfter = 2,
    -- Seconds between the heartbeat lines.
    beat = 1,
}
