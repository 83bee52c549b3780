// The player's start-up chain as the Windows desktop application, with a stand-in for the game
// window's keyboard: a line in the key file ("tab", "backquote") goes down in the next frame,
// "quit" ends the run. Usage: console_player PACKAGE DATA_DIR KEY_FILE
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/canvas/canvas_components.h"
#include "engine/core/engine.h"
#include "engine/gfx/components.h"
#include "engine/platform/platform.h"
#include "src/boot/driver.h"
#include "src/diag/console_keys.h"
#include "src/script/lua_manager.h"
#include "src/script/surface/binding_table.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: console_player PACKAGE DATA_DIR KEY_FILE\n");
        return 2;
    }
    const fs::path package = fs::absolute(argv[1]), keyFile = argv[3];
    engine::platform() = engine::Platform::make(engine::RuntimePlatform::WindowsDesktop,
                                                package.string(), fs::absolute(argv[2]).string());
    Ambrel::LuaManager::setBindingTable(&Ambrel::installBindingTable);

    std::string down;  // the key of this frame
    Ambrel::SetGameKeyboard([&down](Ambrel::ConsoleToggleKey k) {
        return (k == Ambrel::ConsoleToggleKey::Tab && down == "tab") ||
               (k == Ambrel::ConsoleToggleKey::BackQuote && down == "backquote");
    });

    engine::Engine e;
    engine::canvas::registerCanvasComponents(e.registry());
    engine::registerGraphicsComponents(e.registry());  // the sample's camera
    Ambrel::registerBootComponents(e.registry());
    e.setResourceRoot(package);
    e.loadScene("InitScene");
    while (!e.quitting()) {
        down.clear();
        if (fs::exists(keyFile)) {
            std::ifstream(keyFile) >> down;
            fs::remove(keyFile);
            if (down == "quit") break;
        }
        e.runFrame();
    }
    return 0;
}
