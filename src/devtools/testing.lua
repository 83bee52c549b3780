-- The helpers of the game's test files, installed into the game's Lua state by the test runner.
-- A test file calls test(name, function(t) ... end [, options]); options.seconds is the test's
-- time limit (default 60), options.gameErrors = true lets the game's exceptions pass (a test of
-- how errors are shown), options.freshGame = false runs it on in the game the test before it in
-- the file left (a session whose steps build on each other); t offers:
--   t.wait(seconds)                    game time
--   t.frames(n)                        n frames
--   t.waitFor(fn, seconds, what)       until fn() returns a true value (returned); fails after
--                                      seconds (default 10) naming what
--   t.waitLog(text, seconds)           until a log line holds text (plain search; a list of
--                                      texts: any of them) since the test began or since the
--                                      last matched line; returns the line
--   The limit of waitFor is game seconds. That of waitLog is game seconds and no less than as
--   many seconds of the wall clock: the stepped clock runs far ahead of real time, and the log
--   line of a server's answer or of a download comes in real time. A wait sees the last 4096
--   lines of the log.
--   t.logged(text)                     whether a log line of this test holds text
--   t.click(x, y) / t.press(x, y) / t.release() / t.move(x, y)
--                                      the mouse, at fractions of the screen from its top-left
--   t.hold(x, y, seconds)              press there, keep it down, release
--   t.drag(x1, y1, x2, y2, seconds)    press at the first point, move to the second, release
--   t.clickOn(objectOrPath)            a click at the middle of a canvas object's rectangle
--   t.key(name)                        a key press and release ("escape", "a", "return", ...)
--   t.shot(name)                       this frame as SHOTDIR/NN-name.png (NN counts from 01)
--   t.expectRestart()                  the game may restart itself from now on (a hot update,
--                                      say): the test passes when it does, and the next one
--                                      runs in the restarted game
--   t.restarts(seconds)                t.expectRestart(), then fails if no restart comes
--                                      within seconds (default 30)
--   t.find(path)                       engine.SceneObject.Find, failing when it finds nothing
--   t.expect(cond, message)            fails when cond is false or nil
--   t.equal(got, want, message)        fails when got ~= want, showing both
--   t.fail(message)
-- os.exit fails the test instead of ending the run.
local native = __ambrel_test_native
local yield = coroutine.yield

local M = { tests = {}, co = nil, lastLog = 0 }
local t = {}

local function where(level)
    local info = debug.getinfo(level + 1, "Sl")
    if info and info.currentline and info.currentline > 0 then
        return info.short_src .. ":" .. info.currentline .. ": "
    end
    return ""
end

function t.fail(message)
    error(where(2) .. tostring(message or "failed"), 0)
end

function t.expect(cond, message)
    if not cond then error(where(2) .. tostring(message or "expectation failed"), 0) end
    return cond
end

function t.equal(got, want, message)
    if got ~= want then
        error(where(2) .. (message and (message .. ": ") or "") ..
            "got " .. tostring(got) .. ", want " .. tostring(want), 0)
    end
end

function t.frames(n)
    for _ = 1, n or 1 do yield() end
end

function t.wait(seconds)
    local untilTime = engine.Time.time + seconds
    repeat yield() until engine.Time.time + 1e-6 >= untilTime
end

-- Both clocks since a wait began, for the message of one that ran out.
local function since(game, real)
    return string.format("%.1f s of game time, %.1f s of wall time", engine.Time.time - game,
        native.clock() - real)
end

function t.waitFor(fn, seconds, what)
    seconds = seconds or 10
    local game, real = engine.Time.time, native.clock()
    while true do
        local v = fn()
        if v then return v end
        if engine.Time.time >= game + seconds then
            error(where(2) .. "waited " .. tostring(seconds) .. " s for " ..
                tostring(what or "a condition") .. " (" .. since(game, real) .. ")", 0)
        end
        yield()
    end
end

local function quoted(texts)
    local q = {}
    for i, s in ipairs(texts) do q[i] = "\"" .. s .. "\"" end
    return table.concat(q, " or ")
end

function t.waitLog(text, seconds)
    local texts = type(text) == "table" and text or { tostring(text) }
    seconds = seconds or 10
    local game, real = engine.Time.time, native.clock()
    local from = M.lastLog
    while true do
        local i, line, scanned = native.findLog(texts, from)
        if i > 0 then
            M.lastLog = i
            return line
        end
        from = scanned  -- each line is looked at once
        if engine.Time.time >= game + seconds and native.clock() >= real + seconds then
            error(where(2) .. "no log line with " .. quoted(texts) .. " within " ..
                tostring(seconds) .. " s (" .. since(game, real) .. ")", 0)
        end
        yield()
    end
end

function t.logged(text)
    return (native.findLog({ text }, 0)) > 0
end

function t.move(x, y) native.move(x, y) end
function t.press(x, y)
    native.move(x, y)
    native.button(true)
end
function t.release() native.button(false) end

-- Press and release in two frames, as a finger would: the canvas sees the down first.
function t.click(x, y)
    t.press(x, y)
    yield()
    t.release()
    yield()
end

function t.hold(x, y, seconds)
    t.press(x, y)
    yield()
    t.wait(seconds)
    t.release()
    yield()
end

function t.drag(x1, y1, x2, y2, seconds)
    t.press(x1, y1)
    yield()
    local start = engine.Time.time
    while true do
        local f = seconds > 0 and math.min(1, (engine.Time.time - start) / seconds) or 1
        t.move(x1 + (x2 - x1) * f, y1 + (y2 - y1) * f)
        yield()
        if f >= 1 then break end
    end
    -- The last move and the release in two frames, as a finger would.
    t.release()
    yield()
end

function t.find(path)
    if type(path) ~= "string" then return path end
    local o = engine.SceneObject.Find(path)
    if not o then error(where(2) .. "no scene object '" .. path .. "'", 0) end
    return o
end

function t.clickOn(target)
    local o = t.find(target)
    local x, y = native.centre(o)
    if not x then error(where(2) .. "'" .. tostring(o.name) .. "' has no rectangle on a canvas", 0) end
    t.click(x, y)
end

function t.key(name) native.key(name) end

-- One shot a frame: the picture is the frame this step ends in.
function t.shot(name)
    native.shot(tostring(name))
    yield()
end

function t.expectRestart() native.expectRestart() end

function t.restarts(seconds)
    native.expectRestart()
    t.wait(seconds or 30)
    error(where(2) .. "the game did not restart within " .. tostring(seconds or 30) .. " s", 0)
end

function test(name, fn, options)
    if type(name) ~= "string" or type(fn) ~= "function" or
        (options ~= nil and type(options) ~= "table") then
        error("test(name, function(t) ... end [, options]) expects a name, a function and " ..
            "an optional table", 2)
    end
    options = options or {}
    M.tests[#M.tests + 1] = { name = name, fn = fn, seconds = options.seconds,
        gameErrors = options.gameErrors == true, freshGame = options.freshGame ~= false }
end

-- A script's os.exit would end the run with the status it gives and no report.
os.exit = function(code)
    error("os.exit(" .. tostring(code) .. ") was called: a test run does not end that way", 2)
end

-- Runs a test file's text; returns how many tests it declared.
function M.load(text, chunk)
    M.tests = {}
    local fn, err = loadstring(text, chunk)
    if not fn then error(err, 0) end
    -- Compiled loops call no hooks: the file's own code stays interpreted, so a loop that
    -- never yields still meets its time limit.
    if jit then jit.off(fn, true) end
    fn()
    return #M.tests
end

function M.name(i)
    return M.tests[i] and M.tests[i].name or ""
end

-- The test's own time limit (0: the runner's), whether the game's exceptions fail it and
-- whether it needs a fresh game.
function M.options(i)
    local entry = M.tests[i] or {}
    return tonumber(entry.seconds) or 0, not entry.gameErrors, entry.freshGame ~= false
end

function M.begin(i)
    local entry = M.tests[i]
    M.lastLog = 0
    M.co = coroutine.create(function() entry.fn(t) end)
end

local function overdue()
    local why = native.overdue()
    if why ~= "" then error(why, 2) end
end

-- One frame of the running test: "running", "passed", or "failed" and the error with its
-- traceback. A step that runs too long without yielding is stopped from a count hook.
function M.step()
    debug.sethook(M.co, overdue, "", 10000)
    local ok, err = coroutine.resume(M.co)
    debug.sethook(M.co)
    if not ok then
        local text = tostring(err)
        return "failed", text .. "\n" .. debug.traceback(M.co)
    end
    if coroutine.status(M.co) == "dead" then return "passed" end
    return "running"
end

__ambrel_test = M
