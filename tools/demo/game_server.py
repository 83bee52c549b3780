#!/usr/bin/env python3
"""The demo's game server: the sample game's side of the wire, on 127.0.0.1 with a port the OS
picks.

Frames are a 2-byte little-endian length and the body, both ways. A body is a little-endian
record in the client's codec: a 16-bit message number, then the message's fields (strings are
a 16-bit byte count and UTF-8 bytes, no terminator).

  client -> server                           server -> client
  1001 login    account, client version      1002 login result  ok byte, role id int,
                                                                role name, server name
  1201 items    (nothing)                    1102 chat line     channel, text with links
  1301 buy      item id int, count short     1202 item list     count short, then per item:
  1901 ping     (nothing)                                       id int, name, count int,
                                                                quality byte, icon name
                                             1302 bought        ok byte, item id int,
                                                                count short, text
                                             1902 pong

Chat texts carry link markup «<a href=KIND_ID><color=#RRGGBB>TEXT</color></a>»: the game's
link text makes them clickable. Prints "PORT <n>" once it listens and one line per message it
takes; ends after --lifetime seconds or when its standard input closes.
"""
import argparse
import asyncio
import struct
import sys

from lifetime import end_with_parent

SERVER_NAME = "晨曦之城"

ITEMS = [
    # id, name, count, quality (0 white .. 3 gold), icon
    (2001, "玄铁重剑", 1, 3, "sword"),
    (2002, "回春丹", 24, 1, "potion"),
    (2003, "凝霜戒", 1, 2, "ring"),
    (2004, "青木护符", 2, 1, "amulet"),
    (2005, "赤焰石", 9, 2, "gem"),
    (2006, "云纹长袍", 1, 2, "robe"),
    (2007, "疾风靴", 1, 1, "boots"),
    (2008, "苍龙鳞", 3, 3, "scale"),
    (2009, "回城卷轴", 12, 0, "scroll"),
    (2010, "灵泉水", 30, 0, "potion"),
    (2011, "紫金葫芦", 1, 3, "gourd"),
    (2012, "寒铁箭", 99, 0, "arrow"),
]
NAMES = {i[0]: i[1] for i in ITEMS}


def item_link(item_id: int, colour: str) -> str:
    return f"<a href=item_{item_id}><color={colour}>[{NAMES[item_id]}]</color></a>"


def role_link(role_id: int, name: str) -> str:
    return f"<a href=role_{role_id}><color=#66ccff>{name}</color></a>"


def chat_lines(role_id: int, role_name: str):
    return [
        ("系统", f"欢迎 {role_link(role_id, role_name)} 来到{SERVER_NAME}！"),
        ("世界", f"{role_link(1007, '青云子')}：刚打出一把 {item_link(2001, '#ffcc33')}，谁要？"),
        ("队伍", f"{role_link(1011, '白露')}：拿 {item_link(2003, '#c080ff')} 换你的 "
                 f"{item_link(2002, '#40d080')}，行吗？"),
    ]


class Writer:
    def __init__(self) -> None:
        self.b = bytearray()

    def short(self, v: int) -> "Writer":
        self.b += struct.pack("<h", v)
        return self

    def byte(self, v: int) -> "Writer":
        self.b += struct.pack("<B", v)
        return self

    def int(self, v: int) -> "Writer":
        self.b += struct.pack("<i", v)
        return self

    def string(self, s: str) -> "Writer":
        data = s.encode("utf-8")
        self.b += struct.pack("<H", len(data)) + data
        return self

    def frame(self) -> bytes:
        return struct.pack("<H", len(self.b)) + bytes(self.b)


class Reader:
    def __init__(self, body: bytes) -> None:
        self.b, self.at = body, 0

    def take(self, fmt: str):
        (v,) = struct.unpack_from(fmt, self.b, self.at)
        self.at += struct.calcsize(fmt)
        return v

    def short(self) -> int:
        return self.take("<h")

    def int(self) -> int:
        return self.take("<i")

    def string(self) -> str:
        n = self.take("<h")
        s = self.b[self.at:self.at + n].decode("utf-8", "replace")
        self.at += n
        return s


def say(text: str) -> None:
    print("game server: " + text, flush=True)


async def handle(reader, writer) -> None:
    role_id, role_name = 0, ""
    try:
        while True:
            (length,) = struct.unpack("<h", await reader.readexactly(2))
            if length <= 0:
                continue
            r = Reader(await reader.readexactly(length))
            msg = r.short()
            out = []
            if msg == 1001:
                account, version = r.string(), r.string()
                role_id, role_name = 10001, "无名侠客"
                say(f"login {account} (client {version})")
                out.append(Writer().short(1002).byte(1).int(role_id).string(role_name)
                           .string(SERVER_NAME))
                for channel, text in chat_lines(role_id, role_name):
                    out.append(Writer().short(1102).string(channel).string(text))
            elif msg == 1201:
                say(f"item list for {role_name or '?'}")
                w = Writer().short(1202).short(len(ITEMS))
                for item_id, name, count, quality, icon in ITEMS:
                    w.int(item_id).string(name).int(count).byte(quality).string(icon)
                out.append(w)
            elif msg == 1301:
                item_id, count = r.int(), r.short()
                name = NAMES.get(item_id)
                say(f"buy {item_id} x{count}")
                ok = name is not None and 0 < count <= 99
                text = f"购得 {name} ×{count}" if ok else "没有这件物品"
                out.append(Writer().short(1302).byte(int(ok)).int(item_id).short(count)
                           .string(text))
                if ok:
                    out.append(Writer().short(1102).string("系统").string(
                        f"{role_link(role_id, role_name)} 购得 {item_link(item_id, '#ffcc33')} ×{count}"))
            elif msg == 1901:
                out.append(Writer().short(1902))
            else:
                say(f"unknown message {msg}")
            for w in out:
                writer.write(w.frame())
            await writer.drain()
    except (asyncio.IncompleteReadError, ConnectionError, struct.error):
        pass
    finally:
        writer.close()


async def main() -> None:
    p = argparse.ArgumentParser()
    p.add_argument("--lifetime", type=float, default=120.0)
    args = p.parse_args()
    server = await asyncio.start_server(handle, "127.0.0.1", 0)
    print(f"PORT {server.sockets[0].getsockname()[1]}", flush=True)
    end_with_parent(args.lifetime)
    async with server:
        await server.serve_forever()


if __name__ == "__main__":
    sys.exit(asyncio.run(main()))
