#include "src/bridge/native_layer.h"

#include <nlohmann/json.hpp>

#include "engine/core/engine.h"
#include "engine/jni/java_bridge.h"
#include "engine/jni/player_class.h"
#include "engine/platform/platform.h"

namespace Ambrel {
namespace {

class JavaLayer final : public NativeLayer {
  public:
    // Throws when there is no VM, so a constructed layer has had a bridge and call() uses it
    // without testing again.
    JavaLayer() {
        auto* bridge = engine::JavaBridge::instance();
        if (!bridge) throw std::runtime_error("the Java VM is not running");
        activity_ = bridge->staticObjectField(engine::javaPlayer::kClass,
                                              engine::javaPlayer::kActivityField,
                                              engine::javaPlayer::kActivitySignature);
    }
    std::optional<std::string> call(int code, const std::string& data) override {
        return engine::JavaBridge::instance()->callStringMethod(activity_, "lumoToAndroid", code,
                                                                data);
    }

  private:
    engine::JavaObject activity_;
};

class DesktopLayer final : public NativeLayer {
  public:
    std::optional<std::string> call(int code, const std::string& data) override {
        if (code == 4) return engine::platform().appVersion;
        // Without a running engine the message is dropped; the caller gets an empty text either
        // way.
        if (auto* e = engine::Engine::current())
            e->queueMessage("Driver", "callToLumo", desktopCallbackText(code, data));
        return std::string();
    }
};

}  // namespace

std::unique_ptr<NativeLayer> makeJavaNativeLayer() {
    return std::make_unique<JavaLayer>();
}
std::unique_ptr<NativeLayer> makeDesktopNativeLayer() {
    return std::make_unique<DesktopLayer>();
}

std::string desktopCallbackText(int code, const std::string& data) {
    // Built as JSON rather than pasted into a template: a data text with quotes or backslashes
    // must not break the object or forge its "code" member.
    nlohmann::ordered_json j;
    // The code is sent as text: code 7 with data a"b gives {"code":"7","data":"a\"b"}.
    j["code"] = std::to_string(code);
    j["data"] = data;
    // With the replace handler, invalid UTF-8 in the data becomes a replacement character instead
    // of making dump() throw.
    return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace Ambrel
