#pragma once
// The script host: owns the one Lua state the game's scripts run in. The rest of the shell
// reaches the scripts through CallFunction.
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/lua/frame_pump.h"
#include "engine/lua/state.h"
#include "engine/lua/value.h"
#include "src/script/lua_loader.h"

namespace Ambrel {

class LuaManager : public engine::Component {
  public:
    // The live script host; reads as absent once that host is destroyed.
    static inline engine::Ref<LuaManager> instance;

    std::unique_ptr<engine::lua::State> lua;
    std::unique_ptr<LuaLoader> loader;
    engine::Ref<engine::lua::FramePump> loop;

    void InitStart();
    void DoFile(const std::string& filename);
    void LuaDoString(const std::string& luStr);
    // Absent when there is no such function or it returned nothing.
    std::optional<std::vector<engine::lua::Value>> CallFunction(
        std::string_view funcName, std::span<const engine::lua::Value> args = {}) {
        // A closed host has nothing left to call (the scripts may close it themselves).
        if (!lua || !lua->isOpen()) [[unlikely]] {
            settleClose();
            return std::nullopt;
        }
        auto results = lua->callFunction(funcName, args);
        if (!lua || !lua->L()) [[unlikely]]
            settleClose();
        return results;
    }
    void LuaGC();
    void Close();

    std::string typeName() const override { return "LuaManager"; }

    // The table of every class the scripts see, the engine's own included (at their place in
    // the order, engine::lua::bindEngineModule). It is given by the program that links the
    // shell together, since it reaches into every part of it.
    using BindingTable = void (*)(lua_State*);
    static void setBindingTable(BindingTable table) { bindingTable_ = table; }

  protected:
    void awake() override;
    void onDestroy() override { Close(); }

  private:
    void OpenLibs();
    void InitLuaPath();
    void InitLuaBundle();
    void StartMain();
    void StartLooper();
    void settleClose();
    engine::lua::State& state();
    static inline BindingTable bindingTable_ = nullptr;
};

}  // namespace Ambrel
