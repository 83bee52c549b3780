#pragma once
// Where the shell finds its files on each platform. The first result of each rule is kept for
// the rest of the process: paths must not move under running code when settings change later.
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace engine {
class SceneObject;
}

namespace Ambrel {

// What a script can hand to the value conversions: nil, a boolean, a number or a text.
using UtilValue = std::variant<std::monostate, bool, double, std::string>;

// The data directory that `DataPath` gives for an application version, without its cache.
std::string dataPathFor(const std::string& version);

class Util {
  public:
    // The data directory (extracted and downloaded files), ending with "/".
    static const std::string& DataPath();
    // The packaged asset directory as a path or URL prefix, ending with "/".
    static const std::string& AppContentPath();
    // A URL prefix for the packaged or data files, ending with "/".
    static const std::string& GetRelativePath();

    // Value conversions: nil gives 0, numbers round half to even, numeric texts are parsed;
    // anything else, or a value out of range, throws std::invalid_argument / std::out_of_range.
    static std::int32_t Int(const UtilValue& o);
    static std::int64_t Long(const UtilValue& o);
    static float Float(const UtilValue& o);
    static float Random(float min, float max);                       // min <= r <= max
    static std::int32_t Random(std::int32_t min, std::int32_t max);  // min <= r < max
    static std::string Uid(const std::string& uid);
    static std::int64_t GetTime();  // milliseconds since 1970-01-01 UTC

    static engine::SceneObject* Child(engine::SceneObject* go, const std::string& subnode);
    static engine::SceneObject* Peer(engine::SceneObject* go, const std::string& subnode);
    static void ClearChild(engine::SceneObject* go);
    // 32 lower-case hexadecimal digits.
    static std::string md5(const std::string& source);
    // Throws std::runtime_error "md5file() fail, error:" + the reason.
    static std::string md5file(const std::string& file);
    static std::string GetFileText(const std::string& path);
    // To the game log when there is one, else to the engine's message log.
    static void Log(const std::string& str);
    static void LogWarning(const std::string& str);
    static void LogError(const std::string& str);

    static bool NetAvailable();
    static bool IsWifi();
    static bool CheckEnvironment() { return true; }

    static void AddResSearchPath(const std::string& path);
    static std::string GetResSearchPath(const std::string& path);
    // Editor check of the packaged folder (-1) and the generated binding sources (-2); 0 is fine.
    static int CheckRuntimeFile();

    // Forgets the cached paths and search directories. Only tests need a fresh process state.
    static void resetForTests();

    // Relative folder below FrameworkRoot where the binding runtime keeps generated sources.
    static constexpr const char* kGeneratedBindingDir = "/Lua/Generate";

  private:
    static inline std::string _dataPath;
    static inline std::string _relativePath;
    static inline std::string _contentPath;
    static inline std::vector<std::string> _resSearchPaths;
};

}  // namespace Ambrel
