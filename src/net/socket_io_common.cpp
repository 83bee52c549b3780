// The part of the socket layer that reads the same on every platform: the words for failures,
// the lookup, the stream's options and the retried transfers.
#include <string>

#include "src/net/socket_io_platform.h"

namespace Korvane::socket::detail::io {

using platform::native;

// Rows are searched from the front and the first match wins. ECONNREFUSED on POSIX and
// WSAECONNREFUSED on Windows both end as the text of ConnectionRefused.
std::string errorText(int code) {
    for (const platform::ErrorRow& r : platform::errorRows())
        if (r.code == code) return std::string(text(r.error));
    return platform::unknownErrorText(code);
}

// Resolver codes need their own table because the same number can mean something else there: on
// Windows WSAEINVAL reads as BadFlags here but as InvalidArgument in errorText().
std::string lookupErrorText(int code) {
    for (const platform::ResolverRow& r : platform::resolverRows())
        if (r.code == code) return std::string(text(r.error));
    return platform::unknownLookupText(code);
}

Family ipv4() {
    return AF_INET;
}
Family anyFamily() {
    return AF_UNSPEC;
}

void Addresses::Free::operator()(addrinfo* a) const {
    freeaddrinfo(a);
}

Addresses lookup(const std::string& host, const char* service, Family family, std::string* error) {
    // Must come before getaddrinfo, which fails on Windows until Winsock has been started.
    platform::startup();
    Addresses found;
    // Windows reads an empty name as this machine; elsewhere it names nothing, and scripts see
    // one behaviour.
    if (host.empty()) {
        if (error) *error = text(ResolverError::NoName);
        return found;
    }
    addrinfo hints{};
    hints.ai_family = family;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo* res = nullptr;
    int rc = getaddrinfo(host.c_str(), service, &hints, &res);
    if (rc != 0) {
        // Translated at once, because on POSIX the EAI_SYSTEM case still reads errno, which a
        // later call could overwrite.
        if (error) *error = lookupErrorText(rc);
        return found;
    }
    // The entries of list_ point into this chain, so an Address is valid only while the Addresses
    // that owns the chain lives.
    found.owner_.reset(res);
    for (addrinfo* a = res; a; a = a->ai_next)
        found.list_.push_back({a->ai_family, a->ai_addr, int(a->ai_addrlen)});
    if (found.empty() && error) *error = "no address found for host " + host;
    return found;
}

bool setStreamOptions(Handle s, int bufferSize) {
    int one = 1;
    auto opt = [](const int& v) { return reinterpret_cast<const char*>(&v); };
    // The && stops at the first option that fails, so lastError() belongs to that one; options set
    // before it stay set.
    return setsockopt(native(s), IPPROTO_TCP, TCP_NODELAY, opt(one), sizeof one) == 0 &&
           setsockopt(native(s), SOL_SOCKET, SO_SNDBUF, opt(bufferSize), sizeof bufferSize) == 0 &&
           setsockopt(native(s), SOL_SOCKET, SO_RCVBUF, opt(bufferSize), sizeof bufferSize) == 0;
}

Connect startConnect(Handle s, const Address& to) {
    if (::connect(native(s), to.addr, socklen_t(to.length)) == 0) return Connect::Done;
    return platform::connectPending(lastError()) ? Connect::Pending : Connect::Failed;
}

int connectResult(Handle s) {
    int err = 0;
    socklen_t len = sizeof err;
    // Reading SO_ERROR also clears it, so a second call after a failed connect can return 0. Keep
    // the first result.
    if (getsockopt(native(s), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&err), &len) != 0)
        return lastError();
    return err;
}

namespace {

// A send or receive (`call` makes one attempt), made again after a signal.
template <class Call>
Transfer retried(Call call, Transfer::Kind onZero) {
    for (;;) {
        const long r = call();
        if (r > 0) return {Transfer::Moved, std::size_t(r)};
        // A zero result carries no error code: a receive reports EndOfStream, a send Failed with
        // error 0. A receive asked for zero bytes would look like the end of the stream, so n must
        // be above zero.
        if (r == 0) return {onZero};
        // Fetched before anything else runs, since another call could replace the code.
        const int err = lastError();
        if (platform::interrupted(err)) continue;
        if (platform::wouldBlock(err)) return {Transfer::WouldBlock};
        return {Transfer::Failed, 0, err};
    }
}

}  // namespace

// Moved may cover only part of the buffer: with n = 1000 and room for 300, the result is {Moved,
// 300} and the caller sends the remaining 700.
Transfer sendSome(Handle s, const std::uint8_t* p, std::size_t n) {
    return retried([&] { return platform::sendOnce(s, p, n); }, Transfer::Failed);
}

Transfer receiveSome(Handle s, std::uint8_t* into, std::size_t n) {
    return retried([&] { return platform::receiveOnce(s, into, n); }, Transfer::EndOfStream);
}

}  // namespace Korvane::socket::detail::io
