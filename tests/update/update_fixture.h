/*
 * Gives a test everything an update needs in one process: a served folder, an install root, a
 * signing key and an engine that moves only when stepped. A test publishes a release, opens an
 * updater on the root, then checks and applies; the helpers turn those callback calls into
 * blocking ones by stepping frames until the callback has fired. Because the root outlives an
 * updater, opening another one on it acts as the next start of the program.
 */
#pragma once
// An engine on a hand-stepped clock with a component for the update's tasks, over releases
// published to the fault server.
#include <gtest/gtest.h>

#include <optional>

#include "engine/core/engine.h"
#include "engine/io/fetch.h"
#include "src/update/hot_update.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"
#include "tests/update/release_maker.h"

namespace update_test {

class Host : public engine::Component {};

class UpdateTest : public ::testing::Test {
  protected:
    // Declaration order matters from here to server: the paths are built from dir, the engine
    // takes the clock's address and host is created by the engine. Destruction runs backwards, so
    // the server goes first and dir outlives the engine.
    testing_support::LogCapture log;
    testing_support::TempDir dir;
    fs::path served = dir.path() / "served";
    fs::path root = dir.path() / "hot";
    Signer signer;
    engine::ManualClock clock;
    engine::Engine engine{&clock};
    Host& host = engine.createObject("host").addComponent<Host>();
    std::unique_ptr<FaultServer> server;

    void SetUp() override {
        // The folder has to exist before the server is started over it.
        fs::create_directories(served);
        server = std::make_unique<FaultServer>(served);
    }

    // Writes the release's files and its signed manifest under served/<version>/.
    std::string publish(const std::string& version, const Files& files,
                        const std::string& keyId = "k1") {
        // Files go first, so by the time a new version's manifest can be fetched, what it lists is
        // in place.
        writeFiles(served / version, files);
        writeAll(served / version / "release.json",
                 envelope(signer, keyId, manifestText(version, files)));
        return server->url("/" + version + "/release.json");
    }
    // Each call replaces the whole plan; nothing is merged with the one before.
    void faults(const nlohmann::json& j) { writeAll(served / "faults.json", j.dump()); }
    std::uint64_t bytesServed() {
        return fetchJson(server->url("/_stats"))["bytes"].get<std::uint64_t>();
    }
    nlohmann::json fetchJson(const std::string& url) {
        std::optional<engine::FetchResult> got;
        // The closure is a named local because the coroutine reaches got and url through it after
        // suspending; a temporary closure would be gone by then.
        auto body = [&]() -> engine::Task { got = co_await engine::fetch(url); };
        auto t = host.startTask(body());
        runUntil([&] { return got.has_value(); });
        return nlohmann::json::parse(got->text());
    }

    std::shared_ptr<Ambrel::update::HotUpdate> open(const std::string& base = "1.0.0") {
        auto u = std::make_shared<Ambrel::update::HotUpdate>(engine::utf8FromPath(root), base);
        u->mono = &host;
        u->AddKey("k1", signer.publicKey());
        u->settings.backoff = 0.25;
        u->settings.fetch.stallTimeout = 2;
        // Boot comes last, once the component, key and settings are in place.
        u->Boot();
        return u;
    }

    // The condition is tested before each frame and once more after the loop, so it must be
    // repeatable without side effects. The defaults allow 4000 frames of 0.05, 200 of engine time.
    // The assert needs a void function and leaves only this one, so callers carry on after a
    // timeout.
    template <class Done>
    void runUntil(Done done, double dt = 0.05, int maxFrames = 4000) {
        for (int i = 0; i < maxFrames && !done(); ++i) {
            engine::waitForNetwork(0.005);
            engine.step(dt);
        }
        ASSERT_TRUE(done()) << "did not finish in " << maxFrames << " frames";
    }

    std::pair<std::string, std::string> check(Ambrel::update::HotUpdate& u,
                                              const std::string& url) {
        std::optional<std::pair<std::string, std::string>> got;
        u.Check(url, [&](const std::string& s, const std::string& t) { got.emplace(s, t); });
        runUntil([&] { return got.has_value(); });
        // After a timeout this gives two empty strings instead of throwing.
        return got.value_or(std::pair<std::string, std::string>{});
    }
    struct Applied {
        bool ok = false;
        std::string text;
        std::vector<Ambrel::update::DownloadProgress> progress;
    };
    Applied apply(Ambrel::update::HotUpdate& u) {
        Applied a;
        bool over = false;
        // Progress reports are copied in the order they arrive. The final callback sets over last,
        // when ok and text are already filled in.
        u.Apply([&](const Ambrel::update::DownloadProgress& p) { a.progress.push_back(p); },
                [&](bool ok, const std::string& t) {
                    a.ok = ok;
                    a.text = t;
                    over = true;
                });
        runUntil([&] { return over; });
        return a;
    }

    // The files of the release in use, read back from disk.
    Files installedFiles(Ambrel::update::HotUpdate& u) { return readFiles(u.currentDir()); }
};

}  // namespace update_test
