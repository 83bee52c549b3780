/*
 * Makes HotUpdate usable from Lua as the class Ambrel.Update. bindUpdate registers the
 * constructor, the methods and the property table that declared builds. Many properties read and
 * write the object's settings directly, while Check and Apply wrap script functions in C++
 * callbacks, so results travel from HotUpdate through a lambda into Lua.
 */
#include "src/update/wrap_update.h"

#include "engine/lua/bind.h"
#include "src/update/hot_update.h"

namespace Ambrel {

namespace {

using update::HotUpdate;

// Pairs each property's name with its accessors and help text. Entries given a single member have
// no setter lambda here; the settings use a getter and setter pair because their values sit in a
// nested struct.
const auto& declared() {
    using U = HotUpdate;
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid and later calls reuse the table. The setters for Parallel and Attempts raise
    // anything below 1 to 1, so a script that writes 0 reads back 1. The times are stored as
    // given.
    static const auto table =
        engine::declare<U>()
            .property("InstalledVersion", &U::installedVersion,
                      "The release the game runs on (the package's own version before any).")
            .property("CurrentDir", &U::currentDir,
                      "The folder of the current release's files, or empty for the package's.")
            .property("LastFailure", &U::lastFailure,
                      "Why the last check, apply or start failed; empty when none did.")
            .property("RolledBackFrom", &U::rolledBackFrom,
                      "The release whose first start failed and was undone at this start, or "
                      "empty.")
            .property("AvailableVersion", &U::availableVersion,
                      "The version the last successful check offers, or empty.")
            .property("Busy", &U::busy, "A check or an apply is running.")
            .property("mono", &U::mono,
                      "The component whose frame tasks run the downloads (default: the boot "
                      "driver's).")
            .property(
                "Parallel", [](const U& u) { return u.settings.parallel; },
                [](U& u, int n) { u.settings.parallel = n < 1 ? 1 : n; },
                "Files downloaded at once (default 4, at least 1).")
            .property(
                "Attempts", [](const U& u) { return u.settings.attempts; },
                [](U& u, int n) { u.settings.attempts = n < 1 ? 1 : n; },
                "Tries per file before the update fails (default 5, at least 1).")
            .property(
                "Backoff", [](const U& u) { return u.settings.backoff; },
                [](U& u, double s) { u.settings.backoff = s; },
                "Seconds before the first retry, doubled each retry (default 0.5).")
            .property(
                "BackoffCap", [](const U& u) { return u.settings.backoffCap; },
                [](U& u, double s) { u.settings.backoffCap = s; },
                "The longest wait between retries in seconds (default 8).")
            .property(
                "ConnectTimeout", [](const U& u) { return u.settings.fetch.connectTimeout; },
                [](U& u, double s) { u.settings.fetch.connectTimeout = s; },
                "Seconds a connection may take (default 15).")
            .property(
                "StallTimeout", [](const U& u) { return u.settings.fetch.stallTimeout; },
                [](U& u, double s) { u.settings.fetch.stallTimeout = s; },
                "Seconds without a byte after which a transfer fails (default 30).")
            .property(
                "LowSpeedBytes", [](const U& u) { return double(u.settings.fetch.lowSpeedBytes); },
                [](U& u, double n) {
                    // Converting a negative double to an unsigned integer is undefined in C++, so
                    // anything not above zero, NaN included, becomes 0, which means no limit.
                    // Fractions are cut off: 1500.7 is stored as 1500, and 0.5 also ends up as 0.
                    u.settings.fetch.lowSpeedBytes = n > 0 ? std::uint64_t(n) : 0;
                },
                "Fewer bytes than this within LowSpeedWindow fail a transfer (0: no limit).")
            .property(
                "LowSpeedWindow", [](const U& u) { return u.settings.fetch.lowSpeedWindow; },
                [](U& u, double s) { u.settings.fetch.lowSpeedWindow = s; },
                "The window of the low-speed limit in seconds.")
            .property(
                "Deadline", [](const U& u) { return u.settings.fetch.deadline; },
                [](U& u, double s) { u.settings.fetch.deadline = s; },
                "Seconds one file's transfer may take in all (0: no deadline).");
    return table;
}

}  // namespace

// Methods with plain arguments are bound by member pointer. Check and Apply need lambdas, because
// a script function has to be turned into the callable the C++ side takes.
void bindUpdate(lua_State* L) {
    using namespace engine::lua;
    // Signed, resumable hot updates with an atomic switch and a rollback of a failed first start.
    Class<HotUpdate>(L, "Ambrel.Update")
        .ctor<std::string, std::string>(
            help("Updates kept below root for a package of baseVersion.", {"root", "baseVersion"}))
        .method("AddKey", &HotUpdate::AddKey,
                help("Trusts an Ed25519 public key (base64) under its id; a manifest names the "
                     "key it is signed with.",
                     {"id", "publicKey"}))
        .method("Boot", &HotUpdate::Boot,
                help("Once per start, before the game's scripts load: picks the current release "
                     "and undoes one whose first start failed."))
        .method("Confirm", &HotUpdate::Confirm,
                help("The game started well on the current release: it is kept, the one before "
                     "it may go."))
        .method(
            "Check",
            [](HotUpdate& u, const std::string& url, ScriptFunction done) {
                // done is captured by value because the answer may come after this call has
                // returned, when the parameter is gone. An empty function is skipped, so a script
                // that wants no answer causes no call.
                u.Check(url, [done](const std::string& status, const std::string& text) {
                    if (done) done.call({status, text});
                });
            },
            help("Fetches and verifies the signed manifest at url; done's status is "
                 "\"available\", \"uptodate\", \"refused\" or \"failed\".",
                 {"url", "done(status: string, text: string)"}))
        .method(
            "Apply",
            [](HotUpdate& u, ScriptFunction progress, ScriptFunction done) {
                // The two callbacks are separate objects, each holding its own copy of its script
                // function, so either can be left empty without affecting the other.
                u.Apply(
                    [progress](const update::DownloadProgress& p) {
                        // The byte counts become doubles for Lua. That loses nothing here: doubles
                        // are exact for whole numbers up to 2^53, about 9.0e15, and the largest
                        // manifest accepted totals about 4.3e14 bytes.
                        if (progress) progress.call({double(p.done), double(p.total), p.current});
                    },
                    [done](bool ok, const std::string& text) {
                        // The arguments keep the order given in the help text, first the boolean
                        // and then the text, whose meaning depends on it.
                        if (done) done.call({ok, text});
                    });
            },
            help("Downloads the checked release and switches to it once every file is in and "
                 "verified; done's text is the new version or why it failed.",
                 {"progress(doneBytes: number, totalBytes: number, file: string)",
                  "done(ok: boolean, text: string)"}))
        .properties(declared())
        .tostring([](const HotUpdate& u) { return "Ambrel.Update " + u.installedVersion(); });
}

}  // namespace Ambrel
