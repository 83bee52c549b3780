#pragma once
// The bridge to the phone's native SDK layer: coded calls out, callback texts in (addressed to
// the scene object "Driver" and handed to the script function "callToLumo").
#include <memory>
#include <optional>
#include <string>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "src/bridge/native_layer.h"

namespace Ambrel {

class LuaManager;

class SDKManager : public engine::Component {
  public:
    // Synchronous; an error of the native side reaches the caller. Absent when it answers null.
    std::optional<std::string> ucall(int code, const std::string& data = "");
    void callToLumo(const std::string& data);
    void log(const std::string& content);
    void showLogEnable(bool enable) { _showLog = enable; }

    std::string typeName() const override { return "SDKManager"; }

  protected:
    void awake() override;
    void onDestroy() override { lua = nullptr; }
    bool onMessage(std::string_view method, std::string_view text) override;

  private:
    bool _showLog = true;
    // The native layer: the Java activity on Android, the desktop's own answers elsewhere.
    std::unique_ptr<NativeLayer> androidJo;
    engine::Ref<LuaManager> lua;
};

}  // namespace Ambrel
