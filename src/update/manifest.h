#pragma once
// A release of the hot update and the proof that its publisher made it.
//
// What the update server serves is an envelope, JSON:
//   {"key": "<key id>", "signature": "<base64 Ed25519 signature>", "manifest": "<text>"}
// where the signature is over the bytes of the manifest text, itself JSON:
//   {"version": "1.0.1", "minShell": "1.0.0",
//    "files": [{"path": "lua/game/notice.lua", "size": 812, "sha256": "<64 hex digits>"}, ...]}
// The package carries the public keys it trusts, each under an id; a manifest names the key
// that signed it, so a publisher can move to a new key while older packages still hold the old
// one. File paths follow the archive rules (relative, no "..", no backslash or drive).
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace Ambrel::update {

// A refusal or failure of the hot update; its text is what the scripts are told.
class UpdateError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct ManifestFile {
    std::string path;
    std::uint64_t size = 0;
    std::string sha256;  // lower-case hex
};

struct Manifest {
    std::string version;
    std::string minShell;  // empty when the manifest sets none
    std::vector<ManifestFile> files;
    std::string text;  // the signed text as it came
    std::uint64_t totalBytes() const;
};

// Bounds on what a manifest may ask: far above a game's release, far below harm.
inline constexpr std::size_t kMaxManifestFiles = 100000;
inline constexpr std::uint64_t kMaxFileBytes = std::uint64_t(4) << 30;

// Parses and checks a manifest text. Throws UpdateError naming the field at fault.
Manifest parseManifest(std::string_view text);

class KeyRing {
  public:
    // `publicKey` is the 32-byte Ed25519 public key in base64. Throws UpdateError for an id
    // that is empty or a key that is not one.
    void add(const std::string& id, const std::string& publicKey);
    bool empty() const { return keys_.empty(); }
    // Whether `signature` (raw bytes) is `id`'s signature of `message`. Throws UpdateError when
    // no key has that id.
    bool verify(const std::string& id, std::string_view message, std::string_view signature) const;

  private:
    std::map<std::string, std::string> keys_;  // id to raw key bytes
};

// Opens a served envelope: checks its signature with `keys` and parses the manifest in it.
// Throws UpdateError for an unsigned manifest, a key the ring does not hold, a bad signature
// and every fault parseManifest finds.
Manifest openSignedManifest(std::string_view served, const KeyRing& keys);

// Base64 (standard alphabet, padded); throws UpdateError naming `what` for bad text.
std::string decodeBase64(std::string_view text, std::string_view what);
std::string encodeBase64(std::string_view bytes);

}  // namespace Ambrel::update
