#pragma once
// Releases made and signed at test time, the fault server that serves them, and an engine on
// a hand-stepped clock with a component for the update's tasks.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>

#include "engine/core/engine.h"
#include "engine/io/digest.h"
#include "engine/io/fetch.h"
#include "src/update/hot_update.h"
#include "tests/support/child_process.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"

#ifndef AMBREL_UPDATE_TEST_DIR
#error "AMBREL_UPDATE_TEST_DIR names the folder of fault_server.py"
#endif

namespace update_test {

namespace fs = std::filesystem;
using Files = std::map<std::string, std::string>;  // path to content

inline std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}
inline void writeAll(const fs::path& p, const std::string& bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}
// Bytes that do not compress and differ per seed.
inline std::string noise(std::size_t n, unsigned seed) {
    std::string s(n, '\0');
    std::uint32_t x = seed * 2654435761u + 1;
    for (auto& c : s) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = char(x);
    }
    return s;
}

// An Ed25519 key pair of the test's own.
class Signer {
  public:
    Signer() {
        EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
        EVP_PKEY_keygen_init(ctx);
        EVP_PKEY_keygen(ctx, &key_);
        EVP_PKEY_CTX_free(ctx);
    }
    ~Signer() { EVP_PKEY_free(key_); }
    Signer(const Signer&) = delete;
    Signer& operator=(const Signer&) = delete;

    std::string publicKey() const {
        unsigned char raw[32];
        std::size_t len = sizeof raw;
        EVP_PKEY_get_raw_public_key(key_, raw, &len);
        return Ambrel::update::encodeBase64(std::string_view(reinterpret_cast<char*>(raw), len));
    }
    std::string sign(std::string_view message) const {
        EVP_MD_CTX* ctx = EVP_MD_CTX_new();
        EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, key_);
        unsigned char sig[64];
        std::size_t len = sizeof sig;
        EVP_DigestSign(ctx, sig, &len, reinterpret_cast<const unsigned char*>(message.data()),
                       message.size());
        EVP_MD_CTX_free(ctx);
        return Ambrel::update::encodeBase64(std::string_view(reinterpret_cast<char*>(sig), len));
    }

  private:
    EVP_PKEY* key_ = nullptr;
};

inline std::string sha256Hex(const std::string& bytes) {
    return engine::toHex(engine::sha256(bytes));
}

inline std::string manifestText(const std::string& version, const Files& files,
                                const std::string& minShell = "") {
    nlohmann::json j = {{"version", version}, {"files", nlohmann::json::array()}};
    if (!minShell.empty()) j["minShell"] = minShell;
    for (const auto& [path, bytes] : files)
        j["files"].push_back(
            {{"path", path}, {"size", bytes.size()}, {"sha256", sha256Hex(bytes)}});
    return j.dump();
}

inline std::string envelope(const Signer& s, const std::string& keyId, const std::string& text) {
    return nlohmann::json{{"key", keyId}, {"signature", s.sign(text)}, {"manifest", text}}.dump();
}

// The fault server (fault_server.py) over `root`; gone with this object.
class FaultServer {
  public:
    explicit FaultServer(const fs::path& root, double rate = 0) {
        std::vector<std::string> argv{"python3",
                                      std::string(AMBREL_UPDATE_TEST_DIR) + "/fault_server.py",
                                      "--root", root.string()};
        if (rate > 0) argv.insert(argv.end(), {"--rate", std::to_string(rate)});
        process_ = std::make_unique<testing_support::ChildProcess>(
            argv, fs::path(), testing_support::ChildProcess::Options{true, true});
        port_ = std::atoi(process_->readLine(20000).c_str());
        if (port_ <= 0) throw std::runtime_error("the fault server did not start");
    }
    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }

  private:
    std::unique_ptr<testing_support::ChildProcess> process_;
    int port_ = 0;
};

class Host : public engine::Component {};

class UpdateTest : public ::testing::Test {
  protected:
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
        fs::create_directories(served);
        server = std::make_unique<FaultServer>(served);
    }

    // Writes the release's files and its signed manifest under served/<version>/.
    std::string publish(const std::string& version, const Files& files,
                        const std::string& keyId = "k1") {
        for (const auto& [path, bytes] : files) writeAll(served / version / path, bytes);
        writeAll(served / version / "release.json",
                 envelope(signer, keyId, manifestText(version, files)));
        return server->url("/" + version + "/release.json");
    }
    void faults(const nlohmann::json& j) { writeAll(served / "faults.json", j.dump()); }
    std::uint64_t bytesServed() {
        return fetchJson(server->url("/_stats"))["bytes"].get<std::uint64_t>();
    }
    nlohmann::json fetchJson(const std::string& url) {
        std::optional<engine::FetchResult> got;
        auto body = [&]() -> engine::Task { got = co_await engine::fetch(url); };
        auto t = host.startTask(body());
        runUntil([&] { return got.has_value(); });
        return nlohmann::json::parse(got->text());
    }

    std::shared_ptr<Ambrel::update::HotUpdate> open(const std::string& base = "1.0.0") {
        auto u = std::make_shared<Ambrel::update::HotUpdate>(root.string(), base);
        u->mono = &host;
        u->AddKey("k1", signer.publicKey());
        u->settings.backoff = 0.25;
        u->settings.fetch.stallTimeout = 2;
        u->Boot();
        return u;
    }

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
    Files installedFiles(Ambrel::update::HotUpdate& u) {
        Files out;
        const std::string d = u.currentDir();
        if (d.empty()) return out;
        for (const auto& e : fs::recursive_directory_iterator(d))
            if (e.is_regular_file())
                out[fs::relative(e.path(), d).generic_string()] = readAll(e.path());
        return out;
    }
};

}  // namespace update_test
