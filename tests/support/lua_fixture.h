#pragma once
// A fresh engine (hand-stepped clock) and Lua state per test, with the message log captured, so
// a case is a few lines of Lua.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/lua/bind.h"
#include "engine/lua/state.h"
#include "tests/support/log_capture.h"

namespace lua_test {

using engine::lua::ScriptError;
using engine::lua::Value;

// What type() says of a byte-array object: an FFI value under LuaJIT, a bound object otherwise.
inline const std::string kBytesType = engine::lua::kLuaJit ? "cdata" : "userdata";

class LuaTest : public ::testing::Test {
  protected:
    testing_support::LogCapture log;
    engine::ManualClock clock;
    engine::Engine engine{&clock};
    engine::lua::State state;

    lua_State* L() { return state.L(); }
    std::vector<Value> run(const std::string& code) { return state.doString(code); }
    // The one result of an expression.
    Value eval(const std::string& expr) {
        auto r = run("return " + expr);
        return r.empty() ? Value() : r[0];
    }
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

// A folder of script files under the temp directory, removed with the test.
class ScriptDir {
  public:
    explicit ScriptDir(const std::string& tag)
        : root_(std::filesystem::temp_directory_path() /
                ("ambrel_lua_" + tag + "_" + std::to_string(::getpid()))) {
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_);
    }
    ~ScriptDir() { std::filesystem::remove_all(root_); }
    std::string path() const { return root_.string(); }
    void write(const std::string& rel, const std::string& text) const {
        auto p = root_ / rel;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << text;
    }

  private:
    std::filesystem::path root_;
};

}  // namespace lua_test
