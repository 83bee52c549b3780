/*
 * Turns the bytes of a served envelope into a checked Manifest, or throws UpdateError. The path
 * runs through openSignedManifest: it parses the outer JSON, decodes the signature, has the
 * KeyRing verify it over the inner text, and only then hands that same text to parseManifest.
 * Nothing inside the inner text is interpreted before the signature matches, so the order of these
 * steps must stay. The ring has to be filled through add beforehand, since an empty one refuses
 * every envelope.
 */
#include "src/update/manifest.h"

#include <openssl/evp.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <set>

#include "src/provision/archive_paths.h"
#include "src/update/version.h"

namespace Ambrel::update {
namespace {

using nlohmann::json;

// The third argument of json::parse turns its exceptions off, so bad text comes back as a
// discarded value and leaves here as an UpdateError. The object check lets callers look fields up
// by name.
json parseJson(std::string_view text, const char* what) {
    json j = json::parse(text, nullptr, false);
    if (j.is_discarded()) throw UpdateError(std::string(what) + " is not JSON");
    if (!j.is_object()) throw UpdateError(std::string(what) + " is not a JSON object");
    return j;
}

// The result refers into j, so j must outlive it. Missing, of another type and empty are all one
// error.
const std::string& stringField(const json& j, const char* name, const std::string& where) {
    auto it = j.find(name);
    if (it == j.end() || !it->is_string() || it->get_ref<const std::string&>().empty())
        throw UpdateError(where + ": \"" + name + "\" must be a non-empty string");
    return it->get_ref<const std::string&>();
}

// Upper-case digits are refused because the downloader compares digests as plain strings, where
// "AB" and "ab" would differ.
bool isSha256Hex(const std::string& s) {
    if (s.size() != 64) return false;
    for (char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

ManifestFile parseFile(const json& f, std::size_t index) {
    const std::string where = "manifest file " + std::to_string(index + 1);
    if (!f.is_object()) throw UpdateError(where + " is not an object");
    ManifestFile out;
    out.path = stringField(f, "path", where);
    // stringField has refused an empty path, so back() has a character to read. A trailing slash
    // would name a folder, not a file.
    if (!isSafeEntryName(out.path) || out.path.back() == '/')
        throw UpdateError(where + ": path \"" + out.path + "\" leads outside the release folder");
    auto size = f.find("size");
    // The unsigned test refuses negative numbers and fractions, and must come before get. The
    // limit itself is allowed: 4294967296 passes, 4294967297 does not.
    if (size == f.end() || !size->is_number_unsigned() ||
        size->get<std::uint64_t>() > kMaxFileBytes)
        throw UpdateError(where + " (" + out.path + "): \"size\" must be a whole number of bytes");
    out.size = size->get<std::uint64_t>();
    out.sha256 = stringField(f, "sha256", where);
    if (!isSha256Hex(out.sha256))
        throw UpdateError(where + " (" + out.path +
                          "): \"sha256\" must be 64 lower-case hexadecimal digits");
    return out;
}

// Two entries for one file, or a file where another needs a folder, cannot both land.
void checkPathsFit(const std::vector<ManifestFile>& files) {
    // Each path contributes all its parent folders: "a/b/c.lua" adds "a" and "a/b", so a file
    // named "a/b" clashes. The clash is looked for after the loop, when all folders are known,
    // which makes the order of the entries irrelevant.
    std::set<std::string> paths, folders;
    for (const auto& f : files) {
        if (!paths.insert(f.path).second)
            throw UpdateError("manifest names \"" + f.path + "\" twice");
        for (auto slash = f.path.find('/'); slash != std::string::npos;
             slash = f.path.find('/', slash + 1))
            folders.insert(f.path.substr(0, slash));
    }
    for (const auto& p : paths)
        if (folders.count(p))
            throw UpdateError("manifest names \"" + p + "\" as a file and as a folder");
}

// These deleters let unique_ptr release the OpenSSL objects on each way out of verify, the
// throwing ones included.
struct FreeKey {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct FreeCtx {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};

}  // namespace

// The sum cannot overflow for a parsed manifest: 100000 files of 4 GiB come to about 4.3e14 bytes.
std::uint64_t Manifest::totalBytes() const {
    std::uint64_t n = 0;
    for (const auto& f : files) n += f.size;
    return n;
}

Manifest parseManifest(std::string_view text) {
    const json j = parseJson(text, "the manifest");
    Manifest m;
    m.text = std::string(text);
    m.version = stringField(j, "version", "manifest");
    if (!isVersion(m.version))
        throw UpdateError("manifest: version \"" + m.version + "\" is not dotted numbers");
    // Leaving minShell out is fine and keeps the member empty, but a minShell that is present must
    // be a valid version.
    if (auto it = j.find("minShell"); it != j.end()) {
        m.minShell = stringField(j, "minShell", "manifest");
        if (!isVersion(m.minShell))
            throw UpdateError("manifest: minShell \"" + m.minShell + "\" is not dotted numbers");
    }
    auto files = j.find("files");
    if (files == j.end() || !files->is_array())
        throw UpdateError("manifest: \"files\" must be an array");
    // Checked before the loop, so an oversized list is refused without building its entries.
    if (files->size() > kMaxManifestFiles)
        throw UpdateError("manifest names more than " + std::to_string(kMaxManifestFiles) +
                          " files");
    for (std::size_t i = 0; i < files->size(); ++i) m.files.push_back(parseFile((*files)[i], i));
    checkPathsFit(m.files);
    return m;
}

std::string decodeBase64(std::string_view text, std::string_view what) {
    const auto bad = [&] { return UpdateError(std::string(what) + " is not base64"); };
    if (text.empty() || text.size() % 4 != 0) throw bad();
    // Every four characters decode to three bytes, padding included, so this is the size before
    // trimming.
    std::string out(text.size() / 4 * 3, '\0');
    const int n =
        EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                        reinterpret_cast<const unsigned char*>(text.data()), int(text.size()));
    if (n < 0) throw bad();
    // EVP_DecodeBlock counts the padding's bytes as zeros.
    std::size_t len = std::size_t(n);
    // One byte goes for each "=" at the end. "TQ==" decodes to three bytes and keeps one, "M"; a
    // 32-byte key is 44 characters with one "=", so 33 becomes 32.
    if (text.back() == '=') --len;
    if (text.size() >= 2 && text[text.size() - 2] == '=') --len;
    out.resize(len);
    return out;
}

std::string encodeBase64(std::string_view bytes) {
    // EVP_EncodeBlock also writes a terminating NUL, hence the extra byte, which the resize drops
    // again. For 32 bytes the buffer is 45 long and the result 44.
    std::string out((bytes.size() + 2) / 3 * 4 + 1, '\0');
    const int n =
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                        reinterpret_cast<const unsigned char*>(bytes.data()), int(bytes.size()));
    out.resize(std::size_t(n));
    return out;
}

void KeyRing::add(const std::string& id, const std::string& publicKey) {
    if (id.empty()) throw UpdateError("an update key needs an id");
    std::string raw = decodeBase64(publicKey, "update key \"" + id + "\"");
    if (raw.size() != 32)
        throw UpdateError("update key \"" + id + "\" is not a 32-byte Ed25519 public key");
    // Adding an id a second time replaces its key. The raw bytes are stored, the form verify gives
    // to OpenSSL.
    keys_[id] = std::move(raw);
}

// An unknown id throws, while a signature that does not match returns false; openSignedManifest
// words the two differently.
bool KeyRing::verify(const std::string& id, std::string_view message,
                     std::string_view signature) const {
    auto it = keys_.find(id);
    if (it == keys_.end())
        throw UpdateError("the manifest is signed with key \"" + id +
                          "\", which this package does not hold");
    std::unique_ptr<EVP_PKEY, FreeKey> key(EVP_PKEY_new_raw_public_key(
        EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(it->second.data()),
        it->second.size()));
    std::unique_ptr<EVP_MD_CTX, FreeCtx> ctx(EVP_MD_CTX_new());
    // Ed25519 does its own hashing, so no digest is named here and the whole message goes to
    // EVP_DigestVerify in a single call.
    if (!key || !ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        throw UpdateError("Ed25519 is not available from the crypto library");
    // Only 1 means a match. Zero and negative results both count as no match.
    return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.data()),
                            signature.size(),
                            reinterpret_cast<const unsigned char*>(message.data()),
                            message.size()) == 1;
}

Manifest openSignedManifest(std::string_view served, const KeyRing& keys) {
    const json j = parseJson(served, "the served manifest");
    if (!j.contains("signature") || !j.contains("manifest"))
        throw UpdateError("the manifest is not signed");
    if (keys.empty())
        throw UpdateError("this package holds no update keys, so no manifest can be trusted");
    // key and text refer into j, so the bytes verified are the very bytes parsed below.
    const std::string& key = stringField(j, "key", "signed manifest");
    const std::string& text = stringField(j, "manifest", "signed manifest");
    const std::string signature =
        decodeBase64(stringField(j, "signature", "signed manifest"), "the signature");
    if (!keys.verify(key, text, signature))
        throw UpdateError("the manifest's signature does not match key \"" + key + "\"");
    return parseManifest(text);
}

}  // namespace Ambrel::update
