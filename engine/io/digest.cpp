/*
 * Computes MD5 and SHA-256 digests through OpenSSL's EVP interface and turns digests into hex
 * text. Each digest takes the same path: newContext starts the algorithm, update adds bytes in
 * order, and finish closes the context and returns a fixed-size array. File contents join that
 * path through readPieces, so memory use does not grow with the file. A failure of the crypto
 * library throws std::runtime_error, not IoError.
 */
#include "engine/io/digest.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "engine/io/error.h"
#include "engine/io/file.h"

namespace engine {
namespace {

struct FreeCtx {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
using CtxPtr = std::unique_ptr<EVP_MD_CTX, FreeCtx>;

CtxPtr newContext(const EVP_MD* md, const char* name) {
    CtxPtr ctx(EVP_MD_CTX_new());
    if (!ctx || EVP_DigestInit_ex(ctx.get(), md, nullptr) != 1)
        throw std::runtime_error(std::string(name) + " is not available from the crypto library");
    return ctx;
}

// Empty input is skipped, since an empty view may carry a null pointer; the digest is the same
// without it.
void update(EVP_MD_CTX* ctx, const void* p, std::size_t n) {
    if (n && EVP_DigestUpdate(ctx, p, n) != 1) throw std::runtime_error("digest update failed");
}

// N must be the algorithm's digest size, 16 for MD5 and 32 for SHA-256: OpenSSL writes the whole
// digest into d before the length is checked.
template <std::size_t N>
std::array<std::uint8_t, N> finish(EVP_MD_CTX* ctx) {
    std::array<std::uint8_t, N> d{};
    unsigned int len = 0;
    if (EVP_DigestFinal_ex(ctx, d.data(), &len) != 1 || len != N)
        throw std::runtime_error("digest final failed");
    return d;
}

// A file shorter than upTo ends the loop without an error. With upTo at 100000 and full reads,
// feed gets 65536 bytes, then 34464.
template <class Feed>
void readPieces(const std::filesystem::path& file, std::uint64_t upTo, Feed feed) {
    ReadableFile f(file);
    char buf[64 * 1024];
    while (upTo > 0) {
        const std::size_t want = std::size_t(std::min<std::uint64_t>(upTo, sizeof buf));
        const std::size_t n = f.read(std::span<char>(buf, want));
        if (n == 0) break;
        feed(buf, n);
        upTo -= n;
    }
}

}  // namespace

Md5Digest md5(std::span<const std::uint8_t> bytes) {
    auto ctx = newContext(EVP_md5(), "MD5");
    update(ctx.get(), bytes.data(), bytes.size());
    return finish<16>(ctx.get());
}

Md5Digest md5(std::string_view bytes) {
    return md5(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                             bytes.size()));
}

Md5Digest md5File(const std::filesystem::path& file) {
    auto ctx = newContext(EVP_md5(), "MD5");
    readPieces(file, UINT64_MAX, [&](const char* p, std::size_t n) { update(ctx.get(), p, n); });
    return finish<16>(ctx.get());
}

struct Sha256::Ctx {
    CtxPtr ctx = newContext(EVP_sha256(), "SHA-256");
};

Sha256::Sha256() : ctx_(std::make_unique<Ctx>()) {}
Sha256::~Sha256() = default;
Sha256::Sha256(Sha256&&) noexcept = default;
Sha256& Sha256::operator=(Sha256&&) noexcept = default;

void Sha256::update(const void* p, std::size_t n) {
    // Qualified because the member of the same name hides the free function.
    engine::update(ctx_->ctx.get(), p, n);
}
void Sha256::reset() {
    // A fresh context drops whatever was fed before, finished or not.
    ctx_ = std::make_unique<Ctx>();
}
Sha256Digest Sha256::finish() {
    return engine::finish<32>(ctx_->ctx.get());
}

Sha256Digest sha256(std::string_view bytes) {
    Sha256 h;
    h.update(bytes.data(), bytes.size());
    return h.finish();
}

void feedFile(Sha256& into, const std::filesystem::path& file, std::uint64_t upTo) {
    readPieces(file, upTo, [&](const char* p, std::size_t n) { into.update(p, n); });
}

Sha256Digest sha256File(const std::filesystem::path& file, std::uint64_t upTo) {
    Sha256 h;
    feedFile(h, file, upTo);
    return h.finish();
}

std::string toHex(std::span<const std::uint8_t> d) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string s;
    s.reserve(d.size() * 2);
    for (auto b : d) {
        // High half first: 0x3A gives '3', then 'a'.
        s += kDigits[b >> 4];
        s += kDigits[b & 15];
    }
    return s;
}

}  // namespace engine
