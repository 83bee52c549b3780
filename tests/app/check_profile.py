#!/usr/bin/env python3
"""Checks a player run's frame trace against the trace-event format and its Lua profile
against the folded-stacks format, and that both hold the names given.

    check_profile.py TRACE.json FOLDED NAME... [-- FOLDED-NAME...]
A NAME ending in '*' matches any event name that starts with it. FOLDED "-": no Lua profile
(a PUC Lua build has no sampler)."""
import json
import re
import sys


def fail(msg):
    print("check_profile: " + msg)
    sys.exit(1)


def main():
    args = sys.argv[1:]
    trace, folded, names = args[0], args[1], args[2:]
    folded_names = []
    if "--" in names:
        at = names.index("--")
        names, folded_names = names[:at], names[at + 1:]
    with open(trace, encoding="utf-8") as f:
        doc = json.load(f)
    events = doc.get("traceEvents")
    if not isinstance(events, list) or not events:
        fail("no traceEvents array")
    seen, open_async, tids = set(), {}, set()
    for e in events:
        ph = e.get("ph")
        if ph not in ("X", "i", "C", "b", "e", "M"):
            fail("unknown phase in %r" % e)
        if not isinstance(e.get("name"), str) or not isinstance(e.get("pid"), int) or \
                not isinstance(e.get("tid"), int):
            fail("name, pid or tid missing in %r" % e)
        if ph != "M" and not isinstance(e.get("ts"), (int, float)):
            fail("no ts in %r" % e)
        if ph == "X" and not (isinstance(e.get("dur"), (int, float)) and e["dur"] >= 0):
            fail("complete event without a length: %r" % e)
        if ph == "b":
            open_async[(e["name"], e["id"])] = e
        if ph == "e" and open_async.pop((e["name"], e["id"]), None) is None:
            fail("async end without its begin: %r" % e)
        seen.add(e["name"])
        tids.add(e["tid"])
    if open_async:
        fail("async begins without their ends: %r" % list(open_async))
    for name in names:
        if name.endswith("*"):
            if not any(s.startswith(name[:-1]) for s in seen):
                fail("no event named %s in the trace" % name)
        elif name not in seen:
            fail("no event named %r in the trace (has %s)" % (name, sorted(seen)[:60]))
    if folded == "-":
        print("check_profile: %d events on %d threads: as expected" % (len(events), len(tids)))
        return
    line = re.compile(r"^(\S(?:.*\S)?) (\d+)$")
    frames, total = set(), 0
    with open(folded, encoding="utf-8") as f:
        for text in f:
            m = line.match(text.rstrip("\n"))
            if not m:
                fail("not a folded-stacks line: %r" % text)
            frames.update(m.group(1).split(";"))
            total += int(m.group(2))
    if total == 0:
        fail("the Lua profile holds no samples")
    for name in folded_names:
        if not any(name in fr for fr in frames):
            fail("no frame with %r in the Lua profile (has %s)" % (name, sorted(frames)[:40]))
    print("check_profile: %d events on %d threads, %d Lua samples: as expected" %
          (len(events), len(tids), total))


main()
