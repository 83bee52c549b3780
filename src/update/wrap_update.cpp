#include "src/update/wrap_update.h"

#include "engine/lua/bind.h"
#include "src/update/hot_update.h"

namespace Ambrel {

void bindUpdate(lua_State* L) {
    using namespace engine::lua;
    using update::HotUpdate;
    // Signed, resumable hot updates with an atomic switch and a rollback of a failed first start.
    Class<HotUpdate>(L, "Ambrel.Update")
        // New(root, baseVersion): the folder the releases live in; the package's own version.
        .ctor<std::string, std::string>()
        // AddKey(id, publicKey): a trusted Ed25519 public key (base64) under its id.
        .method("AddKey", &HotUpdate::AddKey)
        // Boot(): once per start before the game's scripts load; rolls back a failed start.
        .method("Boot", &HotUpdate::Boot)
        // Confirm(): the game started well on the current release.
        .method("Confirm", &HotUpdate::Confirm)
        // Check(url, done): done(status, text) with "available", "uptodate", "refused", "failed".
        .method("Check",
                [](HotUpdate& u, const std::string& url, ScriptFunction done) {
                    u.Check(url, [done](const std::string& status, const std::string& text) {
                        if (done) done.call({status, text});
                    });
                })
        // Apply(progress, done): progress(doneBytes, totalBytes, file); done(ok, versionOrWhy).
        .method("Apply",
                [](HotUpdate& u, ScriptFunction progress, ScriptFunction done) {
                    u.Apply(
                        [progress](const update::DownloadProgress& p) {
                            if (progress)
                                progress.call({double(p.done), double(p.total), p.current});
                        },
                        [done](bool ok, const std::string& text) {
                            if (done) done.call({ok, text});
                        });
                })
        .property("InstalledVersion", &HotUpdate::installedVersion)
        .property("CurrentDir", &HotUpdate::currentDir)
        .property("LastFailure", &HotUpdate::lastFailure)
        .property("RolledBackFrom", &HotUpdate::rolledBackFrom)
        .property("AvailableVersion", &HotUpdate::availableVersion)
        .property("Busy", &HotUpdate::busy)
        .property("mono", &HotUpdate::mono)
        // Parallel: files downloaded at once (default 4).
        .property(
            "Parallel", [](const HotUpdate& u) { return u.settings.parallel; },
            [](HotUpdate& u, int n) { u.settings.parallel = n < 1 ? 1 : n; })
        // Attempts: tries per file before the update fails (default 5).
        .property(
            "Attempts", [](const HotUpdate& u) { return u.settings.attempts; },
            [](HotUpdate& u, int n) { u.settings.attempts = n < 1 ? 1 : n; })
        // Backoff, BackoffCap: seconds before the first retry, and the longest wait (0.5, 8).
        .property(
            "Backoff", [](const HotUpdate& u) { return u.settings.backoff; },
            [](HotUpdate& u, double s) { u.settings.backoff = s; })
        .property(
            "BackoffCap", [](const HotUpdate& u) { return u.settings.backoffCap; },
            [](HotUpdate& u, double s) { u.settings.backoffCap = s; })
        // ConnectTimeout, StallTimeout: seconds (15, 30).
        .property(
            "ConnectTimeout", [](const HotUpdate& u) { return u.settings.fetch.connectTimeout; },
            [](HotUpdate& u, double s) { u.settings.fetch.connectTimeout = s; })
        .property(
            "StallTimeout", [](const HotUpdate& u) { return u.settings.fetch.stallTimeout; },
            [](HotUpdate& u, double s) { u.settings.fetch.stallTimeout = s; })
        // LowSpeedBytes, LowSpeedWindow: fewer bytes than this in the window fail a transfer.
        .property(
            "LowSpeedBytes",
            [](const HotUpdate& u) { return double(u.settings.fetch.lowSpeedBytes); },
            [](HotUpdate& u, double n) {
                u.settings.fetch.lowSpeedBytes = n > 0 ? std::uint64_t(n) : 0;
            })
        .property(
            "LowSpeedWindow", [](const HotUpdate& u) { return u.settings.fetch.lowSpeedWindow; },
            [](HotUpdate& u, double s) { u.settings.fetch.lowSpeedWindow = s; })
        // Deadline: seconds one file's transfer may take, 0 for none.
        .property(
            "Deadline", [](const HotUpdate& u) { return u.settings.fetch.deadline; },
            [](HotUpdate& u, double s) { u.settings.fetch.deadline = s; })
        .tostring([](const HotUpdate& u) { return "Ambrel.Update " + u.installedVersion(); });
}

}  // namespace Ambrel
