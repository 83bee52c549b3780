#pragma once
// A fresh Lua state with the network classes bound, so a case is a few lines of script. Values
// come back as Lua expressions; byte arrays are compared as hex text ("01 00 ff").
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/lua/bind.h"
#include "engine/lua/state.h"
#include "src/net/wrap_net.h"
#include "tests/support/log_capture.h"

namespace net_lua_test {

using engine::lua::ScriptError;
using engine::lua::Value;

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

class NetLuaTest : public ::testing::Test {
  protected:
    testing_support::LogCapture log;
    engine::ManualClock clock;
    engine::Engine engine{&clock};
    engine::lua::State state;

    NetLuaTest() {
        Korvane::bindNetwork(state.L());
        state.doString(kHelpers);
    }

    std::vector<Value> run(const std::string& code) { return state.doString(code); }
    Value eval(const std::string& expr) {
        auto r = run("return " + expr);
        return r.empty() ? Value() : r[0];
    }
    std::string str(const std::string& expr) { return eval(expr).asString(); }
    // The error text of code that must fail.
    std::string error(const std::string& code) {
        try {
            run(code);
        } catch (const ScriptError& e) {
            return e.text();
        }
        ADD_FAILURE() << "no error from: " << code;
        return {};
    }
};

}  // namespace net_lua_test
