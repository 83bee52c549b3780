/*
 * Builds, starts and inspects one run of the application for the provisioning tests. package()
 * lays the game out on disk for a platform, boot() points the engine's platform at that layout and
 * starts it, and the stepping and report functions then read what the scripts saw. The chosen
 * platform and the temporary root tie these together: the same layout function serves packaging
 * and booting, so both agree on every path. A test must therefore package before it boots.
 */
#include "tests/provision/provision_fixture.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#endif

#include "engine/io/fetch.h"
#include "engine/lua/lua_api.h"
#include "src/script/surface/binding_table.h"

namespace provision_test {
namespace {

// The shell's bindings plus one probe: the screen sleep setting has no script binding, and a
// test must see it as it stands when Start runs.
void bindingsWithProbe(lua_State* L) {
    // The binding table goes in first and the probe is added beside it as a global. The probe
    // reads the platform on each call, so it gives the value of that moment.
    Ambrel::installBindingTable(L);
    lua_pushcfunction(L, [](lua_State* s) -> int {
        lua_pushinteger(s, engine::platform().sleepTimeout);
        return 1;
    });
    lua_setglobal(L, "testSleepTimeout");
}

struct Layout {
    fs::path appData, packageDir, writable, dataDir;
};

// With version folder "2_3_1", Android and iPhone keep their data in data/2_3_1 under the root,
// while the editor keeps it in proj/2_3_1, outside the writable folder.
Layout layoutFor(RuntimePlatform p, const fs::path& r, const std::string& versionFolder) {
    switch (p) {
        case RuntimePlatform::Android:
            return {r / "app.apk", r / "pkg/assets", r / "data", r / "data" / versionFolder};
        case RuntimePlatform::IPhone:
            return {r / "app", r / "app/Raw", r / "data", r / "data" / versionFolder};
        case RuntimePlatform::OSXEditor:
            return {r / "proj/Assets", r / "proj/Assets/assets", r / "data",
                    r / "proj" / versionFolder};
        default:  // the desktop: the data directory is the packaged folder itself
            return {r / "app", r / "app/assets", r / "data", r / "app/assets"};
    }
}

// Turns "2.3.1" into "2_3_1".
std::string versionFolder(std::string v) {
    for (auto& c : v)
        if (c == '.') c = '_';
    return v;
}

}  // namespace

// The first argument is the subcommand and is quoted in the error, so the list must not be empty.
void makeGame(const std::vector<std::string>& args) {
    std::vector<std::string> argv{"python3",
                                  std::string(AMBREL_PROVISION_TEST_DIR) + "/make_game.py"};
    argv.insert(argv.end(), args.begin(), args.end());
    if (run(argv) != 0) throw std::runtime_error("make_game.py " + args.at(0) + " failed");
}

#ifdef _WIN32
// The C runtime's stat has neither a file number nor more than seconds: the system's own
// file information has both (the index stays with the file, the time in 100 ns steps).
std::map<std::string, FileStamp> stamps(const fs::path& dir) {
    std::map<std::string, FileStamp> out;
    for (auto& e : fs::recursive_directory_iterator(dir)) {
        if (!e.is_regular_file() || e.is_symlink()) continue;
        HANDLE h = CreateFileW(e.path().c_str(), FILE_READ_ATTRIBUTES,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (h == INVALID_HANDLE_VALUE) continue;
        BY_HANDLE_FILE_INFORMATION info{};
        const bool ok = GetFileInformationByHandle(h, &info);
        CloseHandle(h);
        if (!ok) continue;
        // The high half is widened before the shift, because shifting a 32-bit value by 32 is
        // undefined.
        const auto join = [](DWORD high, DWORD low) {
            return (std::uint64_t(high) << 32) | std::uint64_t(low);
        };
        out[fs::relative(e.path(), dir).generic_string()] = {
            join(info.nFileIndexHigh, info.nFileIndexLow),
            std::int64_t(
                join(info.ftLastWriteTime.dwHighDateTime, info.ftLastWriteTime.dwLowDateTime)) *
                100};
    }
    return out;
}
#else
// lstat does not follow links, so a symbolic link is skipped, as folders are. A missing `dir`
// throws, so callers check that it exists first.
std::map<std::string, FileStamp> stamps(const fs::path& dir) {
    std::map<std::string, FileStamp> out;
    for (auto& e : fs::recursive_directory_iterator(dir)) {
        struct stat st {};
        if (lstat(e.path().c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        out[fs::relative(e.path(), dir).generic_string()] = {
            std::uint64_t(st.st_ino),
            std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
    }
    return out;
}
#endif

void ProvisionTest::SetUp() {
    Ambrel::LuaManager::setBindingTable(&bindingsWithProbe);
}

// The engine goes before the state its components may still use. The binding table stays set,
// which lets fresh() call this without a new SetUp.
void ProvisionTest::TearDown() {
    shutDown();
    engine::resetPlatform();
    Ambrel::AppConst::Version = "1.0";
    Ambrel::Util::resetForTests();
}

// The engine is shut down before its folders are deleted, and the log is cleared last so that
// nothing logged during the teardown reaches the next case.
void ProvisionTest::fresh() {
    TearDown();
    fs::remove_all(root.path());
    fs::create_directories(root.path());
    log.clear();
}

void ProvisionTest::package(RuntimePlatform p, bool withZip) {
    platform = p;
    Layout l = layoutFor(p, root.path(), versionFolder(kVersion));
    packageDir = l.packageDir;
    dataDir = l.dataDir;
    std::vector<std::string> args{"package", packageDir.string()};
    if (withZip) args.push_back("--zip");
    makeGame(args);
    if (p == RuntimePlatform::Android) repackage();
}

// Uses the platform that package() stored. Removing an archive that does not exist yet is no
// error, so the first build takes this path too.
void ProvisionTest::repackage() {
    Layout l = layoutFor(platform, root.path(), versionFolder(kVersion));
    fs::remove(l.appData);
    makeGame({"apk", packageDir.string(), l.appData.string()});
}

void ProvisionTest::boot() {
    shutDown();
    Layout l = layoutFor(platform, root.path(), versionFolder(kVersion));
    Ambrel::AppConst::Version = "1.0";
    Ambrel::Util::resetForTests();
    auto& p = engine::platform();
    // This assignment replaces the whole platform state, so the version has to be set after it,
    // and both before the engine exists.
    p = engine::Platform::make(platform, l.appData.string(), l.writable.string());
    p.appVersion = kVersion;
    engine = std::make_unique<engine::Engine>(&clock);
    engine->createObject("Driver").addComponent<Ambrel::GameManager>();
}

void ProvisionTest::shutDown() {
    engine.reset();
    engine::closeCachedPackage();  // the package may be replaced or removed next
}

bool ProvisionTest::hostStarted() {
    return Ambrel::LuaManager::instance.get() != nullptr && report().started;
}

// Checks before each step, so 0 means the scripts started inside boot(), and a start on the very
// last step still returns `frames`; -1 means they never did.
int ProvisionTest::stepUntilStarted(int frames) {
    for (int i = 0; i < frames; ++i) {
        if (hostStarted()) return i;
        engine->step(kDt);
    }
    return hostStarted() ? frames : -1;
}

StartReport ProvisionTest::report() {
    StartReport r;
    auto* host = Ambrel::LuaManager::instance.get();
    if (!host) return r;
    auto v = host->CallFunction("Report");
    // No host, no result or a false first value all give the default report. Past this check the
    // script must return seven values, as at() throws on a shorter list.
    if (!v || v->empty() || !(*v)[0].asBool()) return r;
    const auto& x = *v;
    r.started = true;
    r.driver = x.at(1).asString();
    r.frame = x.at(2).asInt();
    r.time = x.at(3).asNumber();
    r.frameRate = int(x.at(4).asInt());
    r.sleepTimeout = int(x.at(5).asInt());
    r.tags = x.at(6).asString();
    return r;
}

std::string ProvisionTest::P() const {
    return Ambrel::Util::AppContentPath();
}

std::vector<std::string> ProvisionTest::copyLog() const {
    // rfind with position 0 matches only at the start of the text, so an entry that merely
    // contains the prefix is left out.
    static const std::string prefix = "正在解包文件:>";
    std::vector<std::string> out;
    for (auto& e : log.entries())
        if (e.kind == engine::LogKind::Plain && e.text.rfind(prefix, 0) == 0)
            out.push_back(e.text.substr(prefix.size()));
    return out;
}

std::vector<std::string> ProvisionTest::exceptions() const {
    std::vector<std::string> out;
    for (auto& e : log.entries())
        if (e.kind == engine::LogKind::Exception) out.push_back(e.text);
    return out;
}

}  // namespace provision_test
