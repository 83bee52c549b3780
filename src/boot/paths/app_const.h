#pragma once
// The application's constants and the few static settings the scripts may change.
#include <string>

#include "engine/platform/platform.h"

namespace Ambrel {

class AppConst {
  public:
    static constexpr bool DebugMode = false;
    static constexpr int PlayerMode = 3;
    static constexpr bool LuaByteMode = false;
    static constexpr bool LuaBundleMode = false;
    static constexpr int GameFrameRate = 30;
    static constexpr const char* AppName = "Ambrel";
    static constexpr const char* LuaTempDir = "luaTemp/";
    // Extension of packed resource bundles on this platform family.
    static constexpr const char* ExtName = ".pak";
    // The folder inside the application data path that holds the packaged files.
    static constexpr std::string_view AssetDir = engine::kAssetFolder;

    // Replaced by the native layer's answer at start-up, before any path is computed.
    static inline std::string Version = "1.0";
    static inline std::string FrameworkPath;
    static inline std::string PcLuaPath;
    static inline std::string PcResPath;

    // Computed on every read: the platform may be set up after this class is first used.
    static std::string FrameworkRoot() {
        return engine::platform().applicationDataPath + "/Ambrel";
    }
};

}  // namespace Ambrel
