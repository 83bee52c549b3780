#!/usr/bin/env python3
"""The demo's scripted session, run twice offscreen at a small size over one data directory.

The first run must extract the package, take the hot update, restart on it and go through
every screen; the second must find the files in place and the resources up to date. Each
interaction is checked from the game's own log lines and from the screenshots' pixels. Two more
runs, each on a fresh data directory, are offered an update spoiled on the way (a file altered,
the manifest's signature stripped): the game must refuse it before using any of it and play on
with the resources it has.

usage: demo_session_test.py SOURCE_DIR BUILD_DIR
"""
import pathlib
import re
import struct
import subprocess
import sys
import tempfile
import zlib

SIZE = (640, 360)
SHOTS = ["01-update", "02-login", "03-linked", "04-main", "05-scrolled", "06-bought", "07-dialog"]


def read_png(path: pathlib.Path):
    """8-bit RGB or RGBA, non-interlaced (what the player writes): (width, height, rows of
    (r, g, b) tuples)."""
    data = path.read_bytes()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", f"{path} is not a PNG"
    at, idat, width = 8, b"", 0
    while at < len(data):
        n, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + n]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            assert depth == 8 and colour in (2, 6), f"{path}: depth {depth}, colour type {colour}"
            channels = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            idat += body
        at += 12 + n
    raw, stride = zlib.decompress(idat), width * channels
    rows, prev = [], bytearray(stride)
    for y in range(height):
        f, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b, c = prev[i], prev[i - channels] if i >= channels else 0
            if f == 1:
                line[i] = (line[i] + a) & 255
            elif f == 2:
                line[i] = (line[i] + b) & 255
            elif f == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append([tuple(line[x * channels:x * channels + 3]) for x in range(width)])
        prev = line
    return width, height, rows


class Shot:
    def __init__(self, path):
        self.w, self.h, self.rows = read_png(path)

    def at(self, fx, fy):
        """The pixel at a fraction of the screen from its top-left corner."""
        return self.rows[min(self.h - 1, int(fy * self.h))][min(self.w - 1, int(fx * self.w))]

    def region(self, x0, y0, x1, y1):
        return [self.rows[y][int(x0 * self.w):int(x1 * self.w)]
                for y in range(int(y0 * self.h), int(y1 * self.h))]

    def sharpest_step(self, *box):
        """The largest brightness step between horizontal neighbours in a region."""
        best = 0
        for row in self.region(*box):
            for a, b in zip(row, row[1:]):
                best = max(best, abs(sum(a) - sum(b)) // 3)
        return best


def saturation(p):
    return max(p) - min(p)


failures = []


def check(ok, what):
    print(("ok   " if ok else "FAIL ") + what)
    if not ok:
        failures.append(what)


def run_demo(src, build, out, data, *extra):
    cmd = [str(src / "tools/demo.sh"), str(build), "--out", str(out), "--data", str(data),
           "--size", f"{SIZE[0]}x{SIZE[1]}", "--headless", *extra]
    p = subprocess.run(cmd, cwd=src, capture_output=True, text=True, timeout=240)
    if p.returncode != 0:
        print(p.stdout[-4000:], p.stderr[-4000:])
    check(p.returncode == 0, f"the demo ran to its end (exit {p.returncode})")
    return p.stdout, (out / "run.log").read_text() if (out / "run.log").exists() else ""


def first_run(src, build, tmp):
    out = tmp / "first"
    stdout, log = run_demo(src, build, out, tmp / "data")
    has = lambda pattern: re.search(pattern, log)
    check(has(r"热更新: 发现新版本 1\.0\.1"), "the first run finds the update")
    check(has(r"热更新: 进度 100%，版本 1\.0\.1 就绪"), "the update's progress reached 100")
    check(has(r"重新启动游戏") and has(r"登录界面 资源版本 1\.0\.1"),
          "the game restarted and runs the updated scripts")
    check(has(r"服务器连接成功") and has(r"登录成功: 无名侠客 @ 晨曦之城"), "linked and logged in")
    check(has(r"背包 12 件物品"), "the bag lists the server's twelve items")
    check(has(r"聊天链接 第3行 第2个: item_2003"), "the chat link click reports link 2 of line 3")
    check(len(re.findall(r"奖励已领取（链接 1）", log)) == 1,
          "the reward line's link reports number 1, and only the first touch takes the reward")
    scrolled = [int(y) for y in re.findall(r"物品列表滚动 (\d+)", log)]
    check(scrolled and max(scrolled) > 150, f"the item list scrolled ({scrolled})")
    repeats = has(r"长按连击 (\d+) 次")
    check(repeats and int(repeats.group(1)) >= 10, "holding plus repeated its click")
    counts = [int(n) for n in re.findall(r"数量 (\d+)", log)]
    bought = has(r"购买 \d+ ×(\d+)")
    check(bought and counts and int(bought.group(1)) == counts[-1] > int(repeats.group(1)),
          f"the purchase carries the count shown ({counts})")
    check(has(r"购买结果: 购得 \S+ ×\d+"), "the server confirmed the purchase")
    check(has(r"详情对话框打开（模糊背景 320x180）"), "the dialog opened over a blurred shot")
    check(has(r"对话框关闭"), "a touch outside the card closed the dialog")
    check(has(r"SDK 回调 101: device"), "the SDK bridge's callback reached the script")
    check(has(r"画面效果: 泛光与暗角 开启"), "bloom and vignette are on")

    names = sorted(p.stem for p in out.glob("*.png"))
    check(names == SHOTS, f"one numbered shot a screen ({names})")
    if names != SHOTS:
        return
    shot = {n: Shot(out / f"{n}.png") for n in SHOTS}
    check(all((s.w, s.h) == SIZE for s in shot.values()), "the shots have the screen's size")
    # The bar fills from the left in its gold, and is full when the shot is taken.
    bar, end = shot["01-update"].at(0.2, 0.924), shot["01-update"].at(0.835, 0.924)
    check(bar[0] > 150 and bar[2] < 120, f"the progress bar is drawn ({bar})")
    check(end[0] > 150 and end[2] < 120, f"the progress bar is full in the shot ({end})")
    # Grey until the link is up, gold after it.
    grey, gold = shot["02-login"].at(0.617, 0.86), shot["03-linked"].at(0.617, 0.86)
    check(saturation(grey) < 20 and saturation(gold) > 60,
          f"the enter button is grey before the link and coloured after ({grey}, {gold})")
    # The list moved: its rows are elsewhere after the drag.
    before = shot["04-main"].region(0.6, 0.3, 0.97, 0.75)
    after = shot["05-scrolled"].region(0.6, 0.3, 0.97, 0.75)
    check(before != after, "the bag's rows moved")
    # The pillar's sharp edge in the scene above the chat panel, soft behind the dialog.
    sharp = shot["04-main"].sharpest_step(0.2, 0.12, 0.4, 0.25)
    soft = shot["07-dialog"].sharpest_step(0.2, 0.12, 0.4, 0.25)
    check(sharp > 30 and soft < sharp / 2, f"the dialog's background is blurred ({sharp} -> {soft})")


def second_run(src, build, tmp):
    stdout, log = run_demo(src, build, tmp / "second", tmp / "data")
    check("files already in place" in stdout, "the second run finds the files in place")
    check("热更新: 已是最新 1.0.1" in log and "发现新版本" not in log,
          "the second run finds the resources up to date")
    check("登录成功" in log and "对话框关闭" in log, "the second run goes through every screen too")


def refused_update_run(src, build, tmp, name, spoil, says):
    """A fresh data directory offered an update spoiled on the way: refused before anything of
    it is used, and the game plays on with the resources it has."""
    update = tmp / f"{name}-update"
    subprocess.run([sys.executable, str(src / "tools/pack_game.py"), "--update", str(src / "game"),
                    str(update)], check=True, capture_output=True)
    spoil(update)
    data = tmp / f"{name}-data"
    _, log = run_demo(src, build, tmp / name, data, "--update", str(update))
    check(says in log, f"{name}: the update is refused ({says})")
    check("重新启动游戏" not in log and "登录界面 资源版本 1.0.0" in log,
          f"{name}: the game plays on with the resources it has")
    check(not (data / "1_0_0/hot/versions").exists() and not (data / "1_0_0/art/icons").exists(),
          f"{name}: nothing of the update is in place")


def alter_file(update):
    """One file of the release with the same size and other bytes."""
    script = update / "lua/game/res_version.lua"
    data = bytearray(script.read_bytes())
    data[data.index(b"1.0.1")] = ord("9")
    script.write_bytes(bytes(data))


def strip_signature(update):
    """The manifest served as it is, without its signature."""
    (update / "release.json").write_text((update / "manifest.json").read_text())


def main():
    src, build = pathlib.Path(sys.argv[1]).resolve(), pathlib.Path(sys.argv[2]).resolve()
    with tempfile.TemporaryDirectory(prefix="ambrel-demo-") as t:
        tmp = pathlib.Path(t)
        first_run(src, build, tmp)
        second_run(src, build, tmp)
        refused_update_run(src, build, tmp, "altered", alter_file, "wrong file from the server")
        refused_update_run(src, build, tmp, "unsigned", strip_signature,
                           "更新被拒绝（the manifest is not signed）")
    if failures:
        sys.exit(f"{len(failures)} check(s) failed")


if __name__ == "__main__":
    main()
