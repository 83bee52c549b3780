#include "engine/io/url.h"

#include <cctype>

#include "engine/io/error.h"

namespace engine {
namespace {

// A scheme is letters, digits, "+", "-" or "." after a first letter, ended by ":". One letter
// before ":" is a drive ("C:/..."), not a scheme.
std::string lowerScheme(std::string_view url) {
    std::size_t i = 0;
    if (url.empty() || !std::isalpha(static_cast<unsigned char>(url[0]))) return {};
    while (i < url.size() && (std::isalnum(static_cast<unsigned char>(url[i])) || url[i] == '+' ||
                              url[i] == '-' || url[i] == '.'))
        ++i;
    if (i < 2 || i >= url.size() || url[i] != ':') return {};
    std::string s(url.substr(0, i));
    for (auto& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string collapseLeadingSlashes(std::string_view rest) {
    std::size_t i = 0;
    while (i < rest.size() && rest[i] == '/') ++i;
#ifdef _WIN32
    // file:///C:/dir and file://C:\dir name the drive's own path; no root stands before it.
    const std::string_view p = rest.substr(i);
    if (p.size() >= 2 && std::isalpha(static_cast<unsigned char>(p[0])) && p[1] == ':')
        return std::string(p);
#endif
    return "/" + std::string(rest.substr(i));
}

}  // namespace

std::string pathFromFileUrl(std::string_view url) {
    return collapseLeadingSlashes(url.substr(url.find(':') + 1));
}

FetchSource parseFetchSource(std::string_view url) {
    FetchSource s;
    const std::string scheme = lowerScheme(url);
    if (scheme.empty()) {
        s.kind = FetchSource::Kind::File;
        s.path = std::string(url);
    } else if (scheme == "file") {
        s.kind = FetchSource::Kind::File;
        s.path = pathFromFileUrl(url);
    } else if (scheme == "http" || scheme == "https") {
        s.kind = FetchSource::Kind::Http;
        s.url = std::string(url);
    } else if (scheme == "jar") {
        std::string_view inner = url.substr(4);
        if (lowerScheme(inner) != "file")
            throw IoError(IoErrorKind::BadUrl,
                          "jar: URL must point into a local file: " + std::string(url));
        const std::size_t bang = inner.find("!/");
        if (bang == std::string_view::npos || bang + 2 >= inner.size())
            throw IoError(IoErrorKind::BadUrl, "jar: URL names no entry: " + std::string(url));
        s.kind = FetchSource::Kind::ZipEntry;
        s.path = pathFromFileUrl(inner.substr(0, bang));
        s.entry = std::string(inner.substr(bang + 2));
    } else {
        throw IoError(IoErrorKind::BadUrl, "unsupported URL scheme \"" + scheme +
                                               ":\" (file:, jar:file:, http: and https: are "
                                               "served): " +
                                               std::string(url));
    }
    if (s.kind == FetchSource::Kind::File && s.path.empty())
        throw IoError(IoErrorKind::BadUrl, "empty path");
    return s;
}

}  // namespace engine
