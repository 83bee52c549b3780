#pragma once
// First-run extraction: puts the packaged scripts and files into the data directory, then
// starts the script host. Attached by the boot driver; everything runs on the main thread, in
// the creation step and in frame tasks.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/task.h"

namespace Ambrel {

class GameManager : public engine::Component {
  public:
    void Init();
    engine::Task OnExtractCodeZip();
    void UnZipResource();
    void UnLuaZip(const std::string& zipFilePath, std::string unZipDir);
    void CheckExtractResource();
    engine::Task OnExtractResource();
    void CheckExtractGameLua();
    engine::Task OnExtractGameLua();
    void OnResourceInited();

    static constexpr const char* kStartupScripts[] = {"gamelua/Game.lua", "gamelua/GameScene.lua",
                                                      "gamelua/GameConfig.lua",
                                                      "gamelua/LoadingView.lua"};

  protected:
    void awake() override { Init(); }

  private:
    // Android reads packaged files through the fetch facility; elsewhere they are plain files.
    engine::Task fetchBytes(std::string source, std::vector<std::uint8_t>& bytes);
    engine::Task fetchInto(std::string source, std::string target);
};

}  // namespace Ambrel
