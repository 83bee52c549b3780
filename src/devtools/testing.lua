-- The helpers of the game's test files, installed into the game's Lua state by the test runner.
-- A test file calls test(name, function(t) ... end); t offers:
--   t.wait(seconds)                    game time
--   t.frames(n)                        n frames
--   t.waitFor(fn, seconds, what)       until fn() returns a true value (returned); fails after
--                                      seconds (default 10) naming what
--   t.waitLog(text, seconds)           until a log line holds text (plain search) since the
--                                      test began or since the last matched line; returns it
--   The limit of waitFor is game seconds. That of waitLog is game seconds and no less than as
--   many seconds of the wall clock: the stepped clock runs far ahead of real time, and the log
--   line of a server's answer or of a download comes in real time.
--   t.logged(text)                     whether a log line of this test holds text
--   t.click(x, y) / t.press(x, y) / t.release() / t.move(x, y)
--                                      the mouse, at fractions of the screen from its top-left
--   t.clickOn(objectOrPath)            a click at the middle of a canvas object's rectangle
--   t.key(name)                        a key press and release ("escape", "a", "return", ...)
--   t.find(path)                       engine.SceneObject.Find, failing when it finds nothing
--   t.expect(cond, message)            fails when cond is false or nil
--   t.equal(got, want, message)        fails when got ~= want, showing both
--   t.fail(message)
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

-- A limit of game time and wall-clock time both.
local function deadline(seconds)
    local game, real = engine.Time.time + seconds, native.clock() + seconds
    return function() return engine.Time.time >= game and native.clock() >= real end
end

function t.waitFor(fn, seconds, what)
    local limit = engine.Time.time + (seconds or 10)
    while true do
        local v = fn()
        if v then return v end
        if engine.Time.time >= limit then
            error(where(2) .. "waited " .. tostring(seconds or 10) .. " s for " ..
                tostring(what or "a condition"), 0)
        end
        yield()
    end
end

function t.waitLog(text, seconds)
    local over = deadline(seconds or 10)
    while true do
        local i, line = native.findLog(text, M.lastLog)
        if i > 0 then
            M.lastLog = i
            return line
        end
        if over() then
            error(where(2) .. "no log line with \"" .. text .. "\" within " ..
                tostring(seconds or 10) .. " s", 0)
        end
        yield()
    end
end

function t.logged(text)
    return (native.findLog(text, 0)) > 0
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

function test(name, fn)
    if type(name) ~= "string" or type(fn) ~= "function" then
        error("test(name, function(t) ... end) expects a name and a function", 2)
    end
    M.tests[#M.tests + 1] = { name = name, fn = fn }
end

-- Runs a test file's text; returns how many tests it declared.
function M.load(text, chunk)
    M.tests = {}
    local fn, err = loadstring(text, chunk)
    if not fn then error(err, 0) end
    fn()
    return #M.tests
end

function M.name(i)
    return M.tests[i] and M.tests[i].name or ""
end

function M.begin(i)
    local entry = M.tests[i]
    M.lastLog = 0
    M.co = coroutine.create(function() entry.fn(t) end)
end

-- One frame of the running test: "running", "passed", or "failed" and the error with its
-- traceback.
function M.step()
    local ok, err = coroutine.resume(M.co)
    if not ok then
        local text = tostring(err)
        return "failed", text .. "\n" .. debug.traceback(M.co)
    end
    if coroutine.status(M.co) == "dead" then return "passed" end
    return "running"
end

__ambrel_test = M
