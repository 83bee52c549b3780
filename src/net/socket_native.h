#pragma once
// The game's connection to its server: one TCP connection, opened asynchronously, carrying
// frames of a 2-byte little-endian length and a body. Everything the owner sees of it (the
// completed connect, the silence time-out, the received packets) happens inside the packet
// pump handlerRecivePack, on the thread that calls it.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "engine/lua/bytes_run.h"
#include "src/net/packet_bytes.h"
#include "src/net/socket_status.h"
#include "src/net/tick.h"

namespace Korvane::socket {

class SocketNative {
  public:
    using StatusListener = std::function<void(int)>;
    using PackListener = std::function<void(Bytes)>;
    // A packet listener shown each body for the length of its call: one that copies the body
    // anyway (the scripts' listener makes a byte array of its own) is given no array that it
    // would only copy.
    using PackView = std::function<void(std::span<const std::uint8_t>)>;
    // A packet listener shown the batch's bodies as a run, each in turn, in one call: the
    // scripts' listener, for which the whole batch is then one entry into the VM instead of one
    // per packet.
    using PackRun = std::function<void(engine::lua::BytesRun&)>;

    static constexpr int kMaxBody = 32767;  // the peer reads the frame length as signed
    // The receive queue's bound: 1 MiB holds a full batch of the largest packets at the default
    // maxBachNum, and about 16,000 small ones (a packet counts its body plus 64 bytes).
    static constexpr int kDefaultMaxReceiveBytes = 1 << 20;
    static constexpr int kDefaultMaxSendBytes = 8 << 20;

    SocketNative();
    ~SocketNative();
    SocketNative(const SocketNative&) = delete;
    SocketNative& operator=(const SocketNative&) = delete;

    // Starts an asynchronous connect and returns at once; nothing happens when connected.
    void connect(const std::string& host, int port);
    // Frames `data` and sends it without blocking; frames leave whole and in call order. Closes
    // the connection when the frame would pass maxSendBytes.
    void send(std::span<const std::uint8_t> data);
    // Drops undelivered packets, stops the receive loop, closes the socket, reports Closed.
    void close();
    bool isConnect() const;

    void setStatusListener(StatusListener listener);
    void setRecivePackListener(PackListener listener);
    // Replaces the packet listener as setRecivePackListener does, with one that views bodies.
    void setRecivePackView(PackView listener);
    // The same, with one that is shown runs of bodies.
    void setRecivePackRun(PackRun listener);
    void clearListeners();

    // The packet pump: success report, silence check, delivery of at most maxBachNum packets.
    void handlerRecivePack();
    void startReceive();
    void stopReceive();

    std::int32_t receivePackTime() const;
    void setReceivePackTime(std::int32_t t);

    // Back-pressure on the server: while the undelivered packets count more than this many
    // bytes (each its body plus 64), the receive thread reads nothing more, and TCP's flow
    // control holds the server; it reads again once the pump has taken them down to half of
    // it, or below the bound after a 10 ms wait. Nothing is dropped; the queue goes past the
    // bound by at most what one read brought. Zero or less: the thread reads only while the
    // queue is empty. Bytes that wait unread meanwhile count as signs of life, so holding the
    // server back never looks like its silence.
    std::int32_t maxReceiveBytes() const;
    void setMaxReceiveBytes(std::int32_t bytes);

    // Public fields the scripts read and write.
    std::string ip;
    int port = 0;
    bool isUseDns = false;
    int maxBachNum = 30;
    int closeTimeOut = 60000;
    // The most bytes that may wait to be sent (beyond what the kernel's socket buffer took). A
    // send while bytes wait that would bring them past it means the server has stopped reading:
    // the connection is closed, which reports Closed, and a message says why. 8 MiB is minutes
    // of a game's traffic on a slow link, and still small on a phone.
    int maxSendBytes = kDefaultMaxSendBytes;

    // Where "now" comes from (the platform's tick count by default). Set it before connect;
    // it is called from the receive thread too.
    void setTickSource(TickSource tick);

    // The receive loop's state: body length of the frame being received (0 while waiting for
    // a header) and the bytes of it received so far.
    std::int16_t msgLen() const;
    std::int32_t readNum() const;
    std::size_t queuedPackets() const;
    // What the queued packets count against maxReceiveBytes.
    std::size_t queuedBytes() const;

    // The one lock of all connections' packet queues.
    static std::mutex& locker();

    // Sockets that connected and were not closed since: each holds descriptors until it is
    // closed or destroyed. A script that drops its sockets without close() leaves that to the
    // collector, which sees a small box; so once this many are held (kHeldBeforeCollecting, or
    // twice what the last collection left), a connect first has the scripts' garbage collected.
    static int heldCount();
    static constexpr int kHeldBeforeCollecting = 64;

    struct State;

  private:
    void hold();
    void letGo();
    bool held_ = false;
    void checkIsConnect();
    void callBackSocketStatus(SocketStatus status);
    std::int32_t now() const;

    std::shared_ptr<State> state_;
    std::shared_ptr<const StatusListener> netStatusListener_;
    // The one packet listener, in one of its two forms.
    struct PackListeners {
        PackListener owned;
        PackView view;
        PackRun run;
    };
    void setPackListeners(PackListeners listeners);
    std::shared_ptr<const PackListeners> recivePackListener_;

    // The receive thread while a loop is started, and loops told to stop that may still run:
    // the next loop joins them before it reads, so one socket never has two readers.
    std::thread thread_;
    std::shared_ptr<std::atomic<bool>> threadDone_;
    std::vector<std::thread> retired_;
};

}  // namespace Korvane::socket
