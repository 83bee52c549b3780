#pragma once
// A blocking HTTP(S) request: the constructor returns once the response has begun, and the
// body is read in the caller's chunks. http and https only, also after a redirect.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "engine/io/http_options.h"

namespace engine {

namespace detail {
class HttpStreamImpl;
}

class HttpStream {
  public:
    // Blocks until the response's status and headers are in. Throws IoError: BadUrl for any
    // other scheme, HttpStatus for a status outside 2xx, and the connection's failures and
    // time-outs.
    explicit HttpStream(const std::string& url, const HttpOptions& options = {});
    HttpStream(HttpStream&&) noexcept;
    HttpStream& operator=(HttpStream&&) noexcept;
    ~HttpStream();

    long status() const;
    // The declared length of the body; nullopt when the server does not say.
    std::optional<std::int64_t> contentLength() const;
    // Blocks until at least one byte is in or the body has ended; 0 at the end. Throws IoError
    // when the transfer fails or times out midway.
    std::size_t read(std::span<std::uint8_t> buffer);
    std::size_t read(std::span<char> buffer);
    // Ends the transfer; reading afterwards yields 0.
    void close();

  private:
    std::unique_ptr<detail::HttpStreamImpl> impl_;
};

}  // namespace engine
