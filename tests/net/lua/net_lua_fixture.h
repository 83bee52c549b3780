#pragma once
// A fresh Lua state with the network classes bound, so a case is a few lines of script. Values
// come back as Lua expressions; byte arrays are compared as hex text ("01 00 ff").
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/lua/state.h"
#include "engine/lua/state_data.h"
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

// Each case's script (its `script`, the body of function(a)) run through run(f), which `harness`
// defines after kHelpers, in a new state on one road: the bound functions alone (fast off) or
// what scripts get under LuaJIT. Gives the text run returns for each case.
template <class Case, std::size_t N>
std::vector<std::string> runOnRoad(bool fast, const char* harness, const Case (&cases)[N]) {
    engine::lua::State state;
    engine::lua::StateData::of(state.L()).fastCalls = fast;
    Korvane::bindNetwork(state.L());
    state.doString(kHelpers);
    state.doString(harness);
    std::vector<std::string> out;
    for (const Case& c : cases) {
        auto r = state.doString(std::string("return run(function(a) ") + c.script + " end)");
        out.push_back(r.empty() ? "(nothing)" : r[0].asString());
    }
    return out;
}

}  // namespace net_lua_test
