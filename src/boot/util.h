#pragma once
// Where the shell finds its files on each platform. The first result of each rule is kept for
// the rest of the process: paths must not move under running code when settings change later.
#include <cstdint>
#include <string>
#include <vector>

namespace Ambrel {

class Util {
  public:
    // The data directory (extracted and downloaded files), ending with "/".
    static const std::string& DataPath();
    // The packaged asset directory as a path or URL prefix, ending with "/".
    static const std::string& AppContentPath();
    // A URL prefix for the packaged or data files, ending with "/".
    static const std::string& GetRelativePath();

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
