#!/usr/bin/env python3
"""Folds the complete events of a frame trace (ambrel --trace) into folded stacks, one line per
stack of nested zones on a thread with its own time in microseconds (the time of the zone less
that of the zones inside it), so flame-graph tools draw where the threads' time went.

    trace_to_folded.py TRACE.json > frames.folded
    perl flamegraph.pl --countname us frames.folded > frames.svg
"""
import collections
import json
import sys


def fold(events):
    by_thread = collections.defaultdict(list)
    names = {}
    for e in events:
        if e.get("ph") == "X":
            by_thread[e["tid"]].append(e)
        elif e.get("ph") == "M" and e.get("name") == "thread_name":
            names[e["tid"]] = e["args"]["name"]
    out = collections.Counter()
    for tid, zones in by_thread.items():
        # Outer zones first where two start together: the longer holds the shorter.
        zones.sort(key=lambda e: (e["ts"], -e["dur"]))
        stack = []  # (end, name, own time so far)
        root = names.get(tid, "thread %d" % tid)

        def close(upto):
            while stack and stack[-1][0] <= upto + 1e-3:
                end, name, own, path = stack.pop()
                out[path] += own

        for e in zones:
            close(e["ts"])
            if stack:
                stack[-1][2] -= e["dur"]
            path = ";".join([root] + [s[1] for s in stack] + [e["name"].replace(" ", "_")])
            stack.append([e["ts"] + e["dur"], e["name"].replace(" ", "_"), e["dur"], path])
        close(float("inf"))
    return out


def main():
    with open(sys.argv[1], encoding="utf-8") as f:
        events = json.load(f)["traceEvents"]
    for path, us in sorted(fold(events).items()):
        if us >= 1:
            print("%s %d" % (path, round(us)))


main()
