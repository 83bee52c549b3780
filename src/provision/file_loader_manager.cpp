#include "src/provision/file_loader_manager.h"

#include <memory>
#include <stdexcept>

#include "engine/core/engine.h"
#include "engine/core/scene_object.h"
#include "src/provision/archive_paths.h"

namespace Ambrel {

engine::Component& findTaskRunner(engine::Ref<engine::Component>& cached) {
    if (auto* m = cached.get()) return *m;
    engine::Engine* e = engine::Engine::current();
    engine::SceneObject* driver = e ? e->find("Driver", true) : nullptr;
    engine::Component* boot = driver ? driver->getComponent("Driver") : nullptr;
    if (!boot)
        throw std::runtime_error("no scene object \"Driver\" with the boot driver runs downloads");
    cached = boot;
    return *boot;
}

engine::Component& FileLoaderManager::runner() {
    return findTaskRunner(mono);
}

void FileLoaderManager::DownloadFile(const std::string& url, const std::string& file,
                                     ScriptFunction successCallBack, Value target,
                                     ScriptFunction failCallBack, ScriptFunction, int loadType) {
    // The name often comes from a server's manifest: it may not climb out of the root.
    if (!isSafeEntryName(file))
        throw std::runtime_error("download name leads outside the download folder " + _localPath +
                                 ": \"" + file + "\"");
    engine::Component& m = runner();
    auto loader = std::make_shared<FileLoader>(_unCompressPath);
    loader->DownloadFileAsync(&m, url, _localPath + "/" + file, std::move(successCallBack),
                              std::move(target), std::move(failCallBack), loadType);
}

void FileLoaderManager::LoadWWWText(const std::string& url, ScriptFunction completeCallBack,
                                    Value target) {
    engine::Component& m = runner();
    // The empty file name passed below makes the loader skip saving and only hand over the text.
    auto loader = std::make_shared<FileLoader>("");
    loader->LoadWWWText(&m, url, "", std::move(completeCallBack), std::move(target));
}

void FileLoaderManager::UnZipResource(const std::string& fileName, const std::string& zipFilePath,
                                      const std::string& unZipPath, ScriptFunction callback,
                                      Value target, bool needDelete) {
    auto loader = std::make_shared<FileLoader>("");
    loader->UnZipResource(fileName, zipFilePath, unZipPath, std::move(callback), std::move(target),
                          needDelete);
}

}  // namespace Ambrel
