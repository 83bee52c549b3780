#pragma once
// Who and where the application is. The player fills this from its options so that any
// platform's roads can run on this machine; everything else only reads it.
#include <optional>
#include <string>
#include <string_view>

namespace engine {

enum class RuntimePlatform {
    LinuxDesktop,
    WindowsDesktop,
    WindowsEditor,
    OSXDesktop,
    OSXEditor,
    LinuxEditor,
    Android,
    IPhone,
};

enum class NetworkReachability { NotReachable, ViaCarrier, ViaLocalArea };

// Screen sleep settings as the phone operating systems know them.
struct SleepTimeout {
    static constexpr int NeverSleep = -1;
    static constexpr int SystemSetting = -2;
};

std::string_view platformName(RuntimePlatform p);
std::optional<RuntimePlatform> parsePlatform(std::string_view name);
bool isEditor(RuntimePlatform p);
bool isMobile(RuntimePlatform p);

struct Platform {
    RuntimePlatform identity = RuntimePlatform::LinuxDesktop;
    // Where the application's own files are: a folder, or on Android the package (a zip file).
    std::string applicationDataPath;
    // Where the application may write (one per installation).
    std::string writableDataDir;
    // The person starting the run named that folder: then every writable place of every
    // platform lies under it, the ones that by default lie elsewhere (the desktop's data in
    // the package, the Windows logs beside it) included.
    bool writableDirChosen = false;
    // The packaged asset directory: a path, or on Android a jar:file://...!/assets URL.
    std::string assetDir;
    std::string workingDirectory;
    std::string appVersion = "1.0.0";
    NetworkReachability reachability = NetworkReachability::ViaLocalArea;
    int sleepTimeout = SleepTimeout::SystemSetting;
    // Frames per second the loop paces itself to; -1 leaves pacing to the platform default.
    int targetFrameRate = -1;

    // Derives the directories of `identity` from the application package and the writable
    // folder: on Android the package must be a zip file and the assets are read out of it.
    static Platform make(RuntimePlatform identity, const std::string& package,
                         const std::string& writableDir);
};

// The process-wide identity. Only the main thread touches it.
Platform& platform();
// Back to the host's defaults (tests start from here).
void resetPlatform();

// Name of the packaged asset folder inside an application package.
inline constexpr std::string_view kAssetFolder = "assets";

}  // namespace engine
