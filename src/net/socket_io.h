#pragma once
// The platform's stream sockets as the connection uses them: non-blocking sockets, a wait on
// one of them that another thread can break off, and failures as the same words everywhere.
// One implementation per platform (socket_io_posix.cpp, socket_io_windows.cpp), chosen by the
// build; nothing above this header sees a platform header.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct addrinfo;
struct sockaddr;

namespace Korvane::socket::detail::io {

#ifdef _WIN32
using Handle = std::uintptr_t;  // a SOCKET
inline constexpr Handle kNoHandle = ~Handle(0);
#else
using Handle = int;
inline constexpr Handle kNoHandle = -1;
#endif

// The platform's code of the last failed call on this thread (errno, WSAGetLastError()).
int lastError();
// That code as scripts read it, the same words on every platform.
std::string errorText(int code);
// What getaddrinfo returned, read the same way.
std::string lookupErrorText(int code);

// A socket address family as the platform numbers it.
using Family = int;
Family ipv4();
Family anyFamily();

struct Address {
    Family family;
    const ::sockaddr* addr;
    int length;
};

// What a lookup found, in the resolver's order; owns the addresses it hands out.
class Addresses {
  public:
    Addresses() = default;
    bool empty() const { return list_.empty(); }
    const Address& front() const { return list_.front(); }
    auto begin() const { return list_.begin(); }
    auto end() const { return list_.end(); }

  private:
    friend Addresses lookup(const std::string&, const char*, Family, std::string*);
    struct Free {
        void operator()(addrinfo* a) const;
    };
    std::unique_ptr<addrinfo, Free> owner_;
    std::vector<Address> list_;
};

// The stream addresses of host (and service, when not null) in family. On failure, empty, with
// the resolver's text in *error when error is not null; nothing found is a failure too.
Addresses lookup(const std::string& host, const char* service, Family family, std::string* error);

// A non-blocking TCP socket that child processes do not inherit; kNoHandle with lastError().
Handle openStream(Family family);
// No-delay on, both buffers of bufferSize bytes; false with lastError().
bool setStreamOptions(Handle s, int bufferSize);

enum class Connect { Done, Pending, Failed };
Connect startConnect(Handle s, const Address& to);
// After a pending connect turned writable: 0 when it succeeded, else the platform's code.
int connectResult(Handle s);

enum class Wait { Ready, Timeout, Woken, Interrupted, Failed };
class Waker;
// Waits at most timeoutMs (forever when negative) for s to turn readable (or, with forWrite,
// writable; a connect that failed counts as writable) or for the waker.
Wait waitFor(Handle s, bool forWrite, const Waker& waker, int timeoutMs);

// Breaks off the waits on one connection's socket, for good: once woken it stays woken.
class Waker {
  public:
    // Throws std::runtime_error with errorText() when the platform has no room for it.
    Waker();
    ~Waker();
    Waker(const Waker&) = delete;
    Waker& operator=(const Waker&) = delete;
    void wake();

  private:
    friend Wait waitFor(Handle, bool, const Waker&, int);
    Handle waitOn_ = kNoHandle;  // turns readable at wake() and stays so
    Handle wakeBy_ = kNoHandle;  // the other end, where the platform needs one
};

struct Transfer {
    enum Kind { Moved, EndOfStream, WouldBlock, Failed } kind;
    std::size_t bytes = 0;
    int error = 0;  // the platform's code, when Failed
};
// Non-blocking, and retried when a signal interrupts them. A send to a peer that has gone
// fails with an error, never with a signal that ends the process.
Transfer sendSome(Handle s, const std::uint8_t* p, std::size_t n);
Transfer receiveSome(Handle s, std::uint8_t* into, std::size_t n);
// How many received bytes wait to be read.
std::size_t available(Handle s);

void shutdownBoth(Handle s);
void closeHandle(Handle s);

}  // namespace Korvane::socket::detail::io
