#pragma once
// One download or unzip job for the scripts. Outcomes are reported by calling the script
// functions handed in, each with the caller's `target` value. Everything runs on the main
// thread; a frame task keeps its loader alive until it ends.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/component.h"
#include "engine/core/task.h"
#include "engine/lua/script_function.h"
#include "engine/lua/value.h"

namespace Ambrel {

class FileLoader : public std::enable_shared_from_this<FileLoader> {
  public:
    using ScriptFunction = engine::lua::ScriptFunction;
    using Value = engine::lua::Value;

    explicit FileLoader(std::string unCompressPath = "");

    void LoadWWWText(engine::Component* mono, const std::string& url, const std::string& file,
                     ScriptFunction completeCallBack = {}, Value target = {});
    void DownloadFileAsync(engine::Component* mono, const std::string& url, const std::string& file,
                           ScriptFunction successCallBack, Value target,
                           ScriptFunction failCallBack = {}, int loadType = 0);
    // Blocks its caller until the download is over.
    void DownloadFileWithProgress(const std::string& URL, const std::string& filename,
                                  ScriptFunction successCallBack = {}, Value target = {},
                                  ScriptFunction failCallBack = {},
                                  ScriptFunction progressCallBack = {}, int loadType = 0);
    void UnZip(const std::string& zipFilePath, std::string unZipDir = "");
    void UnZipResource(const std::string& zipFileName, const std::string& zipFilePath,
                       std::string unZipPath = "", ScriptFunction callback = {}, Value target = {},
                       bool needDelete = true);

    // Reports the rounded percentage when it changed.
    void UpdateProgress(float v);

    // Suffix of the file a download is written to before it takes the target's name.
    static constexpr const char* kTempSuffix = "_tempfile";

  private:
    static engine::Task LoadWWW(std::shared_ptr<FileLoader> self, std::string url,
                                std::string localAbsPath, int type);
    static engine::Task LoadWWWFile(std::shared_ptr<FileLoader> self, std::string url,
                                    std::string localPath);
    void OnDownloadFileCompleted(std::int64_t dataLength = 0);
    template <class... A>
    void report(const ScriptFunction& fn, const A&... args);

    std::string _file;
    std::string _downLoadPath;
    ScriptFunction _successCallBack;
    ScriptFunction _failCallBack;
    ScriptFunction _progressCallBack;
    ScriptFunction _completeCallBack;
    Value _luaTarget;
    int _loadType = 0;
    int _progress = 0;
    std::string _unCompressPath;
    // The archive the last download saved, which only its own unpacking may delete.
    std::string _downloadedArchive;
};

}  // namespace Ambrel
