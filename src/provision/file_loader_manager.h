#pragma once
// The scripts' front end for downloads, text fetches and unpacking: a download root, an unpack
// folder, and the component that runs the frame tasks. Every request gets a loader of its own.
#include <string>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "src/provision/file_loader.h"

namespace Ambrel {

// The component that runs download tasks: `cached` while its object lives, else the boot
// driver of the scene object "Driver" (kept in `cached`). Throws when there is none.
engine::Component& findTaskRunner(engine::Ref<engine::Component>& cached);

class FileLoaderManager {
  public:
    using ScriptFunction = engine::lua::ScriptFunction;
    using Value = engine::lua::Value;

    explicit FileLoaderManager(std::string path) : _localPath(std::move(path)) {}

    // The component that runs the frame tasks; found as the boot driver when absent.
    engine::Ref<engine::Component> mono;

    void SetLocalPath(std::string path) { _localPath = std::move(path); }
    void SetUnCompressPath(std::string path) { _unCompressPath = std::move(path); }

    // `progressCallBack` is accepted and never called: these downloads report no progress.
    // `file` is taken by the archive rules (relative, no "..", no backslash or drive) and an
    // error reaches the caller for any other name, before anything starts.
    void DownloadFile(const std::string& url, const std::string& file,
                      ScriptFunction successCallBack = {}, Value target = {},
                      ScriptFunction failCallBack = {}, ScriptFunction progressCallBack = {},
                      int loadType = 0);
    void LoadWWWText(const std::string& url, ScriptFunction completeCallBack = {},
                     Value target = {});
    void UnZipResource(const std::string& fileName, const std::string& zipFilePath,
                       const std::string& unZipPath = "", ScriptFunction callback = {},
                       Value target = {}, bool needDelete = true);

  private:
    engine::Component& runner();

    std::string _localPath;
    std::string _unCompressPath;
};

}  // namespace Ambrel
