// A player's hot update and nothing else, for the test that kills it: boots the update root,
// confirms the release it starts on (the game started fine), checks the manifest and applies
// it. Exit status 0 when the release is in place or was already, 1 when the update failed.
//
// usage: update_apply ROOT BASE_VERSION MANIFEST_URL PUBLIC_KEY
#include <cstdio>
#include <memory>
#include <string>

#include "engine/core/engine.h"
#include "engine/io/fetch.h"
#include "src/update/hot_update.h"

namespace {
class Host : public engine::Component {};
}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: update_apply ROOT BASE_VERSION MANIFEST_URL PUBLIC_KEY\n");
        return 2;
    }
    engine::ManualClock clock;
    engine::Engine engine(&clock);
    Host& host = engine.createObject("host").addComponent<Host>();
    auto u = std::make_shared<Ambrel::update::HotUpdate>(argv[1], argv[2]);
    u->mono = &host;
    u->AddKey("k1", argv[4]);
    u->Boot();
    u->Confirm();
    int status = -1;
    u->Check(argv[3], [&](const std::string& s, const std::string& text) {
        if (s == "uptodate") {
            status = 0;
        } else if (s != "available") {
            std::fprintf(stderr, "%s: %s\n", s.c_str(), text.c_str());
            status = 1;
        } else {
            u->Apply({}, [&](bool ok, const std::string& why) {
                if (!ok) std::fprintf(stderr, "apply: %s\n", why.c_str());
                status = ok ? 0 : 1;
            });
        }
    });
    while (status < 0) {
        engine::waitForNetwork(0.002);
        engine.step(0.02);
    }
    return status;
}
