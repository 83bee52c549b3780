/*
 * Computes MD5 digests through OpenSSL's EVP interface and writes them as hexadecimal text. Memory
 * input goes through one update, a file through many, and both end in the same final step.
 */
#include "engine/io/digest.h"

#include <openssl/evp.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "engine/io/error.h"
#include "engine/io/file.h"

namespace engine {
namespace {

// Serves one digest: after finish() the context takes no more data, so each caller makes a new
// object.
class Md5 {
  public:
    Md5() : ctx_(EVP_MD_CTX_new()) {
        if (!ctx_ || EVP_DigestInit_ex(ctx_.get(), EVP_md5(), nullptr) != 1)
            throw std::runtime_error("MD5 is not available from the crypto library");
    }
    void update(const void* p, std::size_t n) {
        // An empty view may carry a null pointer, so zero bytes never reach OpenSSL; the digest is
        // then that of empty input.
        if (n && EVP_DigestUpdate(ctx_.get(), p, n) != 1)
            throw std::runtime_error("MD5 update failed");
    }
    Md5Digest finish() {
        Md5Digest d{};
        unsigned int len = 0;
        if (EVP_DigestFinal_ex(ctx_.get(), d.data(), &len) != 1 || len != d.size())
            throw std::runtime_error("MD5 final failed");
        return d;
    }

  private:
    struct Free {
        void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
    };
    // Built before the constructor's body runs, so the context is freed even when the
    // initialisation throws.
    std::unique_ptr<EVP_MD_CTX, Free> ctx_;
};

}  // namespace

Md5Digest md5(std::span<const std::uint8_t> bytes) {
    Md5 m;
    m.update(bytes.data(), bytes.size());
    return m.finish();
}

Md5Digest md5(std::string_view bytes) {
    Md5 m;
    m.update(bytes.data(), bytes.size());
    return m.finish();
}

Md5Digest md5File(const std::filesystem::path& file) {
    ReadableFile f(file);
    Md5 m;
    char buf[64 * 1024];
    while (const std::size_t n = f.read(std::span<char>(buf))) m.update(buf, n);
    return m.finish();
}

std::string toHex(const Md5Digest& d) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string s;
    s.reserve(32);
    for (auto b : d) {
        // High half first: 0xA7 gives 10 and 7, written "a7".
        s += kDigits[b >> 4];
        s += kDigits[b & 15];
    }
    return s;
}

}  // namespace engine
