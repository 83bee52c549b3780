#!/usr/bin/env python3
"""The layer check against small trees: what it must refuse and what it must let through."""
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "cmake"))
import check_layers  # noqa: E402

TABLE = """
# bottom first
engine/core
engine/io engine/lua
engine/canvas
src/net
src/boot/paths
src/boot
"""

# Present in every tree, so any include of them resolves.
BASE = {
    "engine/core/engine.h": "",
    "engine/io/fetch.h": "",
    "engine/lua/state.h": "",
    "engine/lua/bind/class.h": "",
    "engine/canvas/image.h": "",
    "src/net/socket.h": "",
    "src/boot/paths/util.h": "",
    "src/boot/driver.h": "",
    "tests/support/fixture.h": "",
}


class LayerCheckTest(unittest.TestCase):
    def problems(self, files):
        with tempfile.TemporaryDirectory() as root:
            table = os.path.join(root, "layers.txt")
            with open(table, "w") as f:
                f.write(TABLE)
            for path, text in {**BASE, **files}.items():
                os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
                with open(os.path.join(root, path), "w") as f:
                    f.write(text)
            rank, _ = check_layers.read_table(table)
            return check_layers.check(root, rank)

    def test_allowed_includes(self):
        cases = {
            "own library": ("engine/io/a.cpp", '#include "engine/io/fetch.h"'),
            "a lower layer": ("engine/canvas/a.cpp", '#include "engine/io/fetch.h"'),
            "two layers down": ("engine/canvas/b.cpp", '#include "engine/core/engine.h"'),
            "a subfolder of its own library": ("engine/lua/a.cpp", '#include "engine/lua/bind/class.h"'),
            "from a subfolder upwards in its library": ("engine/lua/bind/a.cpp", '#include "engine/lua/state.h"'),
            "src on engine": ("src/net/a.cpp", '#include "engine/canvas/image.h"'),
            "a nested library's parent includes it": ("src/boot/a.cpp", '#include "src/boot/paths/util.h"'),
            "beside itself": ("engine/io/b.cpp", '#include "fetch.h"'),
            "a system header": ("engine/io/c.cpp", '#include <vector>\n#include "zip.h"'),
        }
        for name, (path, text) in cases.items():
            with self.subTest(name):
                self.assertEqual(self.problems({path: text}), [])

    def test_refused_includes(self):
        cases = {
            "a layer above": ("engine/core/a.cpp", '#include "engine/io/fetch.h"', "is a layer above engine/core"),
            "a peer": ("engine/io/a.cpp", '  #  include "engine/lua/state.h"', "engine/lua is a peer of engine/io"),
            "engine on src": ("engine/canvas/a.h", '#include "src/net/socket.h"', "engine/ never includes src/"),
            "a nested library on its parent": ("src/boot/paths/a.cpp", '#include "src/boot/driver.h"', "src/boot is a layer above src/boot/paths"),
            "a test helper": ("src/net/b.cpp", '#include "tests/support/fixture.h"', "not part of a library"),
            "a folder the table lacks": ("engine/audio/a.cpp", "", "in no layer"),
            "an include of such a folder": ("src/net/c.cpp", '#include "engine/audio/mix.h"', "in no layer"),
            "beside itself, resolved to a layer above": ("engine/core/b.cpp", '#include "../io/fetch.h"', "is a layer above"),
        }
        for name, (path, text, says) in cases.items():
            with self.subTest(name):
                found = self.problems({path: text})
                self.assertEqual(len(found), 1, found)
                self.assertIn(says, found[0])
                self.assertTrue(found[0].startswith(path), found[0])

    def test_a_library_listed_twice_is_refused(self):
        with tempfile.TemporaryDirectory() as root:
            table = os.path.join(root, "layers.txt")
            with open(table, "w") as f:
                f.write("engine/core\nengine/io engine/core\n")
            with self.assertRaises(ValueError):
                check_layers.read_table(table)


if __name__ == "__main__":
    unittest.main()
