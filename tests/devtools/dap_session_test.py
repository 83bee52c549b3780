#!/usr/bin/env python3
"""An editor's debugging session on the sample game, over the player's debug port.

The player runs the fixture test (fixtures/debugging) against the sample package with
--debug-wait on a port the system picks. The client first sends what a broken or hostile
client would (the player must answer or hang up, and go on serving), then attaches: a
breakpoint in the login screen's click handler is hit by the test's click, the stack, locals,
evaluation and a step over are checked; a script error in a frame handler stops with its text;
a second editor is turned away; the client detaches; a second session pauses the running game
and drops its connection, and the game plays its test to the end.

usage: dap_session_test.py PLAYER SOURCE_DIR WORK_DIR [PLAYER ARGS...]
"""
import os
import pathlib
import re
import socket
import subprocess
import sys
import threading

sys.path.insert(0, str(pathlib.Path(__file__).parent))
from dap_client import DapClient  # noqa: E402

player, src, work = sys.argv[1], pathlib.Path(sys.argv[2]), pathlib.Path(sys.argv[3])
extra = sys.argv[4:]
game = src / "game"
login_view = game / "assets/lua/game/screens/login_view.lua"
click_line = next(i for i, line in enumerate(login_view.read_text().splitlines(), 1)
                  if "if not game.ip then" in line)

failures = []


def check(ok, what):
    print(("ok   " if ok else "FAIL ") + what, flush=True)
    if not ok:
        failures.append(what)


def closed(sock):
    """Whether the player hung up (reads to the end, within a few seconds)."""
    sock.settimeout(10)
    try:
        while sock.recv(65536):
            pass
        return True
    except (ConnectionResetError, BrokenPipeError):
        return True
    except socket.timeout:
        return False


work.mkdir(parents=True, exist_ok=True)
cmd = [*os.environ.get("AMBREL_TARGET_RUN", "").split(), player, "--renderer", "null",
       "--run-tests", str(src / "tests/devtools/fixtures/debugging"), "--data-dir",
       str(work / "data"), "--debug", "0", "--debug-wait", *extra, str(game)]
proc = subprocess.Popen(cmd, stderr=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
port = None
for line in proc.stderr:
    m = re.search(r"debugger listening on 127\.0\.0\.1:(\d+)", line)
    if m:
        port = int(m.group(1))
        break
assert port, "the player named no debug port"
# The rest of its terminal output is read on the side, so that a full pipe never holds it.
late_err = []
drain = threading.Thread(target=lambda: late_err.extend(proc.stderr), daemon=True)
drain.start()

try:
    # --- what a broken client sends: a hang-up, never a crash
    for what, data in [
        ("a header without a length", b"Nonsense: 12\r\n\r\n{}"),
        ("a length beyond the limit", b"Content-Length: 999999999999\r\n\r\n"),
        ("a length that is no number", b"Content-Length: twelve\r\n\r\n"),
        ("a header that never ends", b"Content-Length: 5" + b" " * 20000),
    ]:
        s = socket.create_connection(("127.0.0.1", port))
        s.sendall(data)
        check(closed(s), f"{what}: the player hangs up")
        s.close()
    c = DapClient(port)
    c.send_raw(b"Content-Length: 9\r\n\r\nnot json!")
    r = c.wait_for(lambda m: m.get("type") == "response", "the answer to bad JSON")
    check(not r["success"] and "JSON" in r["message"], "bad JSON gets an error response")
    r = c.request("frobnicate", {}, expect_success=False)
    check(not r["success"] and "unknown request" in r["message"], "an unknown request is refused")
    r = c.request("stackTrace", {"threadId": 1}, expect_success=False)
    check(not r["success"], "no stack while the game runs")
    r = c.request("evaluate", {"expression": "1", "context": "repl"}, expect_success=False)
    check(not r["success"], "nothing to evaluate before the game has started")

    # --- attach
    caps = c.request("initialize", {"adapterID": "ambrel", "linesStartAt1": True})["body"]
    check(caps["supportsConditionalBreakpoints"] and caps["supportsLogPoints"],
          "initialize names the capabilities")
    c.event("initialized")
    c.request("attach", {})
    bps = c.request("setBreakpoints", {"source": {"path": str(login_view)},
                                       "breakpoints": [{"line": click_line}]})["body"]
    check(bps["breakpoints"][0]["verified"], "the breakpoint is set")
    c.request("setExceptionBreakpoints", {"filters": ["errors"]})
    c.request("configurationDone")

    # --- a second editor is turned away while this one is attached
    other = DapClient(port)
    refusal = other.read_message()
    check(refusal and "another editor" in refusal["body"]["output"] and other.read_message() is None,
          "a second editor is told and closed")
    other.close()

    # --- the click hits the breakpoint
    stop = c.event("stopped")["body"]
    check(stop["reason"] == "breakpoint", f"stopped at the breakpoint ({stop})")
    frames = c.request("stackTrace", {"threadId": 1})["body"]["stackFrames"]
    top = frames[0]
    check(top["line"] == click_line and
          pathlib.Path(top["source"]["path"]) == login_view.resolve(),
          f"the top frame is the handler in the package's file ({top})")
    scopes = c.request("scopes", {"frameId": top["id"]})["body"]["scopes"]
    check([s["name"] for s in scopes] == ["Locals", "Upvalues", "Globals"], "three scopes")
    ups = c.request("variables", {"variablesReference": scopes[1]["variablesReference"]})
    names = {v["name"]: v for v in ups["body"]["variables"]}
    check("server" in names and names["server"]["type"] == "function",
          f"the handler's upvalues ({sorted(names)})")
    # The frame below is UI.wire's closure, which holds the button component.
    wire = c.request("scopes", {"frameId": frames[1]["id"]})["body"]["scopes"][1]
    held = {v["name"]: v for v in c.request(
        "variables", {"variablesReference": wire["variablesReference"]})["body"]["variables"]}
    button = held.get("button", {})
    check("UIButton" in button.get("type", "") and button.get("variablesReference", 0) > 0,
          f"a component shows its class and opens to its metatable ({button})")
    r = c.request("evaluate", {"expression": "type(server) .. ' ' .. tostring(game.ip)",
                               "frameId": top["id"], "context": "hover"})["body"]
    check(r["result"] == '"function nil"', f"evaluate in the frame ({r['result']})")
    r = c.request("evaluate", {"expression": "nope.nope", "frameId": top["id"]},
                  expect_success=False)
    check(not r["success"] and "nope" in r["message"], "a failing evaluation is an error answer")
    c.request("next", {"threadId": 1})
    stop = c.event("stopped")["body"]
    frames = c.request("stackTrace", {"threadId": 1})["body"]["stackFrames"]
    check(stop["reason"] == "step" and frames[0]["line"] != click_line,
          f"a step over moves on (line {frames[0]['line']})")
    c.request("continue", {"threadId": 1})

    # --- a script error in a frame handler, which the shell catches
    stop = c.event("stopped")["body"]
    check(stop["reason"] == "exception" and "fixture error: on purpose" in stop.get("text", ""),
          f"stopped on the script error with its text ({stop.get('text')})")
    frames = c.request("stackTrace", {"threadId": 1})["body"]["stackFrames"]
    check(frames[0]["name"] == "[C] error" and "source" not in frames[0],
          f"C frames are shown as such ({frames[0]})")
    handler = next(f for f in frames if "source" in f)
    r = c.request("evaluate", {"expression": "why", "frameId": handler["id"]})["body"]
    check(r["result"] == '"on purpose"', "the failing frame's locals")
    loc = c.request("scopes", {"frameId": handler["id"]})["body"]["scopes"][0]
    r = c.request("setVariable", {"variablesReference": loc["variablesReference"],
                                  "name": "why", "value": "'changed'"})["body"]
    check(r["value"] == '"changed"', "set a variable")
    c.request("continue", {"threadId": 1})

    # --- detach: the game plays on
    c.request("disconnect", {})
    while c.read_message() is not None:
        pass
    check(True, "detached: the player closed the connection")
    check(any("登录界面" in o for o in c.outputs), "the game's log lines came as output events")
    c.close()

    # --- a second session: pause the running game, evaluate there (which lets the test go on),
    # then drop the connection without a word: the game must run on
    c = DapClient(port)
    c.request("initialize", {"adapterID": "ambrel"})
    c.request("attach", {})
    c.request("configurationDone")
    r = c.request("evaluate", {"expression": "type(UpdateBeat)", "context": "repl"})["body"]
    check(r["result"] == '"table"', f"the console evaluates in the globals while running ({r})")
    c.request("pause", {"threadId": 1})
    stop = c.event("stopped")["body"]
    check(stop["reason"] == "pause", "a pause stops the game")
    c.request("evaluate", {"expression": "print('debugging fixture: resumed')", "frameId": 0})
    c.close()

    out = proc.stdout.read()
    proc.wait(timeout=120)
    drain.join(10)
    check(proc.returncode == 0, f"the game played on to the end of its test (exit {proc.returncode})")
    if proc.returncode != 0:
        print(out[-3000:], "".join(late_err)[-3000:])
finally:
    if proc.poll() is None:
        proc.kill()
        proc.wait()

if failures:
    print(f"{len(failures)} checks failed")
    sys.exit(1)
print("all checks passed")
