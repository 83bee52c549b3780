/*
 * Turns an in-memory map of paths to contents into a signed release on disk and serves it over
 * loopback HTTP. The files are laid out under a folder, a manifest lists each with its size and
 * SHA-256, and the envelope carries that text with its signature. Reading a folder back yields the
 * same kind of map, so a test can compare an installed release with its source by plain equality.
 * The maker and the server share nothing but the folder.
 */
#pragma once
// Releases made at test time (a signing key of the test's own, manifests, signed envelopes) and
// the fault server that serves them (fault_server.py), for the tests and the benchmark alike.
#include <openssl/evp.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>
#include <string>

#include "engine/io/digest.h"
#include "engine/platform/utf8_path.h"
#include "src/update/manifest.h"
#include "tests/support/child_process.h"

#ifndef AMBREL_UPDATE_TEST_DIR
#error "AMBREL_UPDATE_TEST_DIR names the folder of fault_server.py"
#endif

namespace update_test {

namespace fs = std::filesystem;
using Files = std::map<std::string, std::string>;  // path to content

// A file that cannot be opened reads as an empty string, the same as an empty file.
inline std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}
inline void writeAll(const fs::path& p, const std::string& bytes) {
    fs::create_directories(p.parent_path());
    // The temporary stream closes at the end of the statement, so a reader that opens the file
    // after this call gets all the bytes written.
    std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}
// A release's files (UTF-8 names, '/' between folders) written under `dir`, and read back.
inline void writeFiles(const fs::path& dir, const Files& files) {
    for (const auto& [path, bytes] : files) writeAll(dir / engine::pathFromUtf8(path), bytes);
}
// Keys come back relative to the folder with '/' between parts, the form writeFiles takes. An
// empty name gives an empty map, a folder that does not exist throws, and empty subfolders leave
// no trace.
inline Files readFiles(const std::string& utf8Dir) {
    Files out;
    if (utf8Dir.empty()) return out;
    const fs::path d = engine::pathFromUtf8(utf8Dir);
    for (const auto& e : fs::recursive_directory_iterator(d))
        if (e.is_regular_file())
            out[engine::genericUtf8FromPath(fs::relative(e.path(), d))] = readAll(e.path());
    return out;
}
// Bytes that do not compress and differ per seed.
inline std::string noise(std::size_t n, unsigned seed) {
    std::string s(n, '\0');
    // The + 1 makes seed 0 start from state 1: a state of zero would stay zero through every shift
    // and xor. The same seed gives the same bytes, and a shorter run is a prefix of a longer one.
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
    // The destructor frees key_, so a copy would free the same key twice.
    Signer(const Signer&) = delete;
    Signer& operator=(const Signer&) = delete;

    std::string publicKey() const {
        unsigned char raw[32];
        // Goes in as the buffer's capacity and comes back as the number of bytes written; a raw
        // Ed25519 public key is 32 bytes.
        std::size_t len = sizeof raw;
        EVP_PKEY_get_raw_public_key(key_, raw, &len);
        return Ambrel::update::encodeBase64(std::string_view(reinterpret_cast<char*>(raw), len));
    }
    std::string sign(std::string_view message) const {
        EVP_MD_CTX* ctx = EVP_MD_CTX_new();
        // Ed25519 does its own hashing, so no digest is named, and the message has to go through
        // the one-shot EVP_DigestSign, not piecewise updates.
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
    // Without a minimum the key is left out altogether, not written as an empty string.
    if (!minShell.empty()) j["minShell"] = minShell;
    // The map iterates in path order, so equal file sets give the same text.
    for (const auto& [path, bytes] : files)
        j["files"].push_back(
            {{"path", path}, {"size", bytes.size()}, {"sha256", sha256Hex(bytes)}});
    return j.dump();
}

// The manifest travels as a JSON string, not as a nested object: parsing the envelope then gives
// back exactly the bytes that were signed, whatever their key order or spacing.
inline std::string envelope(const Signer& s, const std::string& keyId, const std::string& text) {
    return nlohmann::json{{"key", keyId}, {"signature", s.sign(text)}, {"manifest", text}}.dump();
}

// The fault server (fault_server.py) over `root`; gone with this object.
class FaultServer {
  public:
    explicit FaultServer(const fs::path& root, double rate = 0, double lifetime = 300,
                         double latency = 0) {
        std::vector<std::string> argv{
            "python3",    std::string(AMBREL_UPDATE_TEST_DIR) + "/fault_server.py",
            "--root",     root.string(),
            "--lifetime", std::to_string(lifetime)};
        // Rate and latency reach the command line only when above zero; otherwise the script's own
        // defaults hold.
        if (rate > 0) argv.insert(argv.end(), {"--rate", std::to_string(rate)});
        if (latency > 0) argv.insert(argv.end(), {"--latency", std::to_string(latency)});
        process_ = std::make_unique<testing_support::ChildProcess>(
            argv, fs::path(), testing_support::ChildProcess::Options{true, true});
        // The server's first output line is its port, so the constructor returns only once that
        // line was read. Empty or non-numeric text becomes 0 and ends in the exception below,
        // which still destroys process_.
        port_ = std::atoi(process_->readLine(20000).c_str());
        if (port_ <= 0) throw std::runtime_error("the fault server did not start");
    }
    // The path has to begin with '/', since it is appended right after the port.
    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }

  private:
    std::unique_ptr<testing_support::ChildProcess> process_;
    int port_ = 0;
};

}  // namespace update_test
