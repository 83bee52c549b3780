#pragma once
// A fresh Lua state with the network classes bound, so a case is a few lines of script. Values
// come back as Lua expressions; byte arrays are compared as hex text ("01 00 ff").
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "src/net/wrap_net.h"
#include "tests/support/lua_fixture.h"

namespace net_lua_test {

using lua_test::ScriptError;
using lua_test::Value;

// hex(b): the bytes of a byte-array object or a Lua string as "01 00 ff".
constexpr const char* kHelpers = R"(
    ByteArray = Korvane.socket.ByteArray
    SocketNative = Korvane.socket.SocketNative
    Encrypt = Korvane.encrypt.Encrypt
    function hex(b)
      local s = type(b) == "string" and b or tostring(b)
      local out = {}
      for i = 1, #s do out[i] = string.format("%02x", s:byte(i)) end
      return table.concat(out, " ")
    end
)";

class NetLuaTest : public lua_test::LuaTest {
  protected:
    NetLuaTest() {
        Korvane::bindNetwork(state.L());
        state.doString(kHelpers);
    }

    std::string str(const std::string& expr) { return eval(expr).asString(); }
};

}  // namespace net_lua_test
