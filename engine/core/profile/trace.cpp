/*
 * Keeps recent profiler events in one mutex-guarded ring and turns them into trace-event JSON.
 * record() fills the ring, traceEvents() copies it out in time order, traceJson() repairs async
 * pairs and formats the text, and writeTrace() puts that text on disk. The ring has no slots until
 * startTrace() gives it some, and events that arrive before then are dropped. Stopping leaves the
 * held events in place, so a trace can still be written afterwards.
 */
#include "engine/core/profile/trace.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <system_error>

#include "engine/core/profile/profile.h"
#include "engine/core/profile/recorder.h"

namespace engine::profile {
namespace {

struct Ring {
    std::mutex lock;
    std::vector<TraceEvent> events;  // capacity() slots once started
    std::size_t next = 0;            // where the next event goes
    bool wrapped = false;
    // Not cleared by startTrace(), so a thread that named itself before a restart keeps its name
    // in the new trace.
    std::map<std::uint32_t, std::string> threads;
};
Ring& ring() {
    static Ring* r = new Ring;  // threads may still report while statics are destroyed
    return *r;
}
std::atomic<bool> gRecording{false};

void appendEscaped(std::string& out, const char* s) {
    for (; *s; ++s) {
        const auto c = static_cast<unsigned char>(*s);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else {
            out += char(c);
        }
    }
}

// Integer arithmetic keeps the full nanosecond precision: 1234567 ns is written as 1234.567 and 5
// ns as 0.005.
void appendMicros(std::string& out, std::int64_t ns) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%lld.%03lld", static_cast<long long>(ns / 1000),
                  static_cast<long long>(ns % 1000));
    out += buf;
}

void appendEvent(std::string& out, const TraceEvent& e) {
    out += "{\"name\":\"";
    appendEscaped(out, e.name ? e.name : "?");
    out += "\",\"ph\":\"";
    out += e.ph;
    out += "\",\"ts\":";
    appendMicros(out, e.ts);
    out += ",\"pid\":1,\"tid\":" + std::to_string(e.tid);
    switch (e.ph) {
        case 'X':
            out += ",\"dur\":";
            appendMicros(out, e.dur);
            // Zero is a real count and is written; only a negative value means there is none.
            if (e.value >= 0) out += ",\"args\":{\"count\":" + std::to_string(e.value) + "}";
            break;
        case 'i':
            out += ",\"s\":\"t\"";
            break;
        case 'C':
            out += ",\"args\":{\"value\":" + std::to_string(e.value) + "}";
            break;
        default:  // async
            // The id goes out as a string because a reader that holds JSON numbers as doubles
            // would round ids above 2^53.
            out += ",\"cat\":\"async\",\"id\":\"" + std::to_string(e.id) + "\"";
            break;
    }
    out += "}";
}

}  // namespace

namespace detail {

bool recording() {
    return gRecording.load(std::memory_order_relaxed);
}

void record(const TraceEvent& e) {
    Ring& r = ring();
    std::lock_guard g(r.lock);
    if (r.events.empty()) return;
    r.events[r.next] = e;
    // With 16 slots, the event stored in slot 15 brings next back to 0; from then on each new
    // event overwrites the oldest.
    if (++r.next == r.events.size()) {
        r.next = 0;
        r.wrapped = true;
    }
}

void recordThreadName(std::uint32_t tid, const char* name) {
    Ring& r = ring();
    std::lock_guard g(r.lock);
    r.threads[tid] = name;
}

}  // namespace detail

void startTrace(std::size_t capacity) {
    Ring& r = ring();
    {
        std::lock_guard g(r.lock);
        r.events.assign(std::max<std::size_t>(capacity, 16), TraceEvent{});
        r.next = 0;
        r.wrapped = false;
    }
    // Set only once the ring is ready, and before the profiler is told to listen, so sites that
    // wake up find a clean ring.
    gRecording = true;
    listen(Listener::Trace, true);
}

void stopTrace() {
    gRecording = false;
    listen(Listener::Trace, false);
}

bool tracing() {
    return gRecording.load();
}

std::vector<TraceEvent> traceEvents() {
    Ring& r = ring();
    std::lock_guard g(r.lock);
    std::vector<TraceEvent> out;
    // After a wrap, next points at the oldest slot. With 16 slots and 20 events, next is 4: slots
    // 4 to 15 hold events 5 to 16, and slots 0 to 3 hold 17 to 20.
    if (r.wrapped) out.assign(r.events.begin() + std::ptrdiff_t(r.next), r.events.end());
    out.insert(out.end(), r.events.begin(), r.events.begin() + std::ptrdiff_t(r.next));
    return out;
}

std::string traceJson() {
    std::vector<TraceEvent> events = traceEvents();
    std::map<std::uint32_t, std::string> threads;
    {
        Ring& r = ring();
        std::lock_guard g(r.lock);
        threads = r.threads;
    }
    // Async pairs the ring cut in two: an end without its begin goes, a begin without its end
    // ends now.
    std::set<std::pair<const char*, std::uint64_t>> open;
    std::vector<bool> keep(events.size(), true);
    for (std::size_t i = 0; i < events.size(); ++i) {
        const auto& e = events[i];
        if (e.ph == 'b') open.insert({e.name, e.id});
        if (e.ph == 'e') keep[i] = open.erase({e.name, e.id}) > 0;
    }
    const std::int64_t now = nowNs();
    std::string out = "{\"displayTimeUnit\":\"ms\",\"traceEvents\":[\n";
    // This entry is present even in an empty trace, so everything after it can start with a comma.
    out +=
        "{\"name\":\"process_name\",\"ph\":\"M\",\"pid\":1,\"tid\":0,\"args\":{\"name\":"
        "\"ambrel\"}}";
    for (const auto& [tid, name] : threads) {
        out +=
            ",\n{\"name\":\"thread_name\",\"ph\":\"M\",\"pid\":1,\"tid\":" + std::to_string(tid) +
            ",\"args\":{\"name\":\"";
        appendEscaped(out, name.c_str());
        out += "\"}}";
    }
    for (std::size_t i = 0; i < events.size(); ++i) {
        if (!keep[i]) continue;
        out += ",\n";
        appendEvent(out, events[i]);
    }
    for (const auto& [name, id] : open) {
        out += ",\n";
        appendEvent(out, {.name = name, .ts = now, .id = id, .tid = 0, .ph = 'e'});
    }
    out += "\n]}\n";
    return out;
}

void writeTrace(const std::filesystem::path& file) {
    const std::string text = traceJson();
    std::filesystem::path tmp = file;
    tmp += ".part";
    {
        std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
        f.write(text.data(), std::streamsize(text.size()));
        // Closed before the check, so that a failure while flushing the last buffered bytes is
        // noticed too.
        f.close();
        if (!f) throw std::runtime_error("cannot write the trace to '" + file.string() + "'");
    }
    std::error_code ec;
    std::filesystem::rename(tmp, file, ec);
    if (ec) {
        // The overload taking an error code does not throw on a file system error, so the caller
        // gets the error below, which names the file.
        std::filesystem::remove(tmp, ec);
        throw std::runtime_error("cannot write the trace to '" + file.string() + "'");
    }
}

}  // namespace engine::profile
