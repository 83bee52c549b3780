// The packet codec from scripts, beside LÖVE's love.data.pack / love.data.unpack of the same
// packet ("<i2i4s2i8B": short 1001, int 123456, a 16-byte string, number 9876543210, true).
// LÖVE runs headless as a child process and times its own loop; the script side runs here, in a
// Lua state with the bindings, over the same number of packets.
#include <chrono>
#include <sstream>

#include "bench/net/script_bench.h"

namespace net_script_bench {
namespace {

constexpr int kPackets = 1'000'000;

constexpr const char* kCodecScript = R"(
    local ByteArray = Korvane.socket.ByteArray
    local TEXT = "0123456789abcdef"

    local function write(a)
      a:writeShort(1001)
      a:writeInt(123456)
      a:writeString(TEXT)
      a:writeNumber(9876543210)
      a:writeBoolean(true)
      return a:getSendBytes()
    end

    -- One builder, reset with init for every packet.
    function bench_encodeReused(n)
      local a, out = ByteArray.New(), nil
      for _ = 1, n do
        a:init()
        out = write(a)
      end
      return out
    end
    -- The writes alone, without getSendBytes: shows what the byte-array object costs.
    function bench_encodeWritesOnly(n)
      local a = ByteArray.New()
      for _ = 1, n do
        a:init()
        a:writeShort(1001)
        a:writeInt(123456)
        a:writeString(TEXT)
        a:writeNumber(9876543210)
        a:writeBoolean(true)
      end
      return a:getLength() == 33
    end
    -- A new builder for every packet.
    function bench_encodeNew(n)
      local New, out = ByteArray.New, nil
      for _ = 1, n do out = write(New()) end
      return out
    end

    -- The sum stays an exact integer; the number is checked on its own.
    local EXPECT = 1001 + 123456 + #TEXT + 1
    local function read(b, p)
      b:loadBytes(p)
      local s, i, text, number, flag = b:readShort(), b:readInt(), b:readString(), b:readNumber(),
                                       b:readBoolean()
      if number ~= 9876543210 then return 0 end
      return s + i + #text + (flag and 1 or 0)
    end
    function bench_decodeReused(n, p)
      local b, sum = ByteArray.New(), 0
      for _ = 1, n do
        b:init()
        sum = sum + read(b, p)
      end
      return sum == n * EXPECT
    end
    function bench_decodeNew(n, p)
      local New, sum = ByteArray.New, 0
      for _ = 1, n do sum = sum + read(New(), p) end
      return sum == n * EXPECT
    end

    function bench_hex(b)
      local s, out = tostring(b), {}
      for i = 1, #s do out[i] = string.format("%02x", s:byte(i)) end
      return table.concat(out)
    end
)";

// LÖVE's line: "<mode> <n> <seconds> <hex of the packet>".
struct LoveRun {
    double seconds = 0;
    std::string hex;
};
LoveRun runLove(const std::string& mode) {
    std::istringstream in(
        runChild({AMBREL_BENCH_LOVE, AMBREL_BENCH_LOVE_GAME, mode, std::to_string(kPackets)}));
    std::string m;
    long n = 0;
    LoveRun r;
    in >> m >> n >> r.seconds >> r.hex;
    if (m != mode || n != kPackets) throw std::runtime_error("unexpected output from love");
    return r;
}

engine::lua::ScriptFunction scriptFunction(const std::string& name) {
    auto& s = scriptState();
    static bool loaded = false;
    if (!loaded) {
        s.doString(kCodecScript);
        loaded = true;
    }
    return s.function(name);
}

// The packet as the script side makes it, in hex, for the check against LÖVE's bytes.
std::string scriptPacketHex() {
    auto packet = scriptFunction("bench_encodeNew").call({1});
    return scriptFunction("bench_hex").call({packet[0]})[0].asString();
}

void loveSide(benchmark::State& st, const std::string& mode, const std::string& name) {
    for (auto _ : st) {
        LoveRun r;
        try {
            r = runLove(mode);
        } catch (const std::exception& e) {
            st.SkipWithError(e.what());
            break;
        }
        if (r.hex != scriptPacketHex()) {
            st.SkipWithError("LÖVE's packet differs from the codec's");
            break;
        }
        st.SetIterationTime(r.seconds);
        record(name, r.seconds, kPackets);
    }
    st.SetItemsProcessed(st.iterations() * kPackets);
}

// Seconds for kPackets packets through the script function fn; 0 when its result is wrong.
double timeScript(const std::string& fn) {
    auto f = scriptFunction(fn);
    auto packet = scriptFunction("bench_encodeNew").call({1})[0];
    auto t0 = std::chrono::steady_clock::now();
    auto r = f.call({kPackets, packet});
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (r.empty() || r[0].isNil() ||
        (r[0].kind() == engine::lua::Value::Kind::Boolean && !r[0].asBool()))
        return 0;
    return s;
}

void scriptSide(benchmark::State& st, const std::string& fn, const std::string& name) {
    for (auto _ : st) {
        double s = timeScript(fn);
        if (s == 0) {
            st.SkipWithError("wrong result");
            break;
        }
        st.SetIterationTime(s);
        record(name, s, kPackets);
    }
    st.SetItemsProcessed(st.iterations() * kPackets);
}

// LÖVE and the script side back to back, in alternating order; the time is the script side's.
void pairedSides(benchmark::State& st, const std::string& mode, const std::string& fn,
                 const std::string& name) {
    bool loveFirst = true;
    for (auto _ : st) {
        double ours = 0, theirs = 0;
        try {
            if (loveFirst) theirs = runLove(mode).seconds;
            ours = timeScript(fn);
            if (!loveFirst) theirs = runLove(mode).seconds;
        } catch (const std::exception& e) {
            st.SkipWithError(e.what());
            break;
        }
        if (ours == 0 || theirs == 0) {
            st.SkipWithError("wrong result");
            break;
        }
        loveFirst = !loveFirst;
        st.SetIterationTime(ours);
        pairedRatios()[name].push_back(ours / theirs);
    }
    st.SetItemsProcessed(st.iterations() * kPackets);
}

void LovePack(benchmark::State& st) {
    loveSide(st, "pack", "encode.love");
}
void ScriptEncodeReused(benchmark::State& st) {
    scriptSide(st, "bench_encodeReused", "encode.script");
}
void ScriptEncodeWritesOnly(benchmark::State& st) {
    scriptSide(st, "bench_encodeWritesOnly", "encode.script.writesOnly");
}
void ScriptEncodeNew(benchmark::State& st) {
    scriptSide(st, "bench_encodeNew", "encode.script.new");
}
void LoveUnpack(benchmark::State& st) {
    loveSide(st, "unpack", "decode.love");
}
void ScriptDecodeReused(benchmark::State& st) {
    scriptSide(st, "bench_decodeReused", "decode.script");
}
void ScriptDecodeNew(benchmark::State& st) {
    scriptSide(st, "bench_decodeNew", "decode.script.new");
}
void PairedEncode(benchmark::State& st) {
    pairedSides(st, "pack", "bench_encodeReused", "encode");
}
void PairedDecode(benchmark::State& st) {
    pairedSides(st, "unpack", "bench_decodeReused", "decode");
}

#define CODEC_BENCH(f) BENCHMARK(f)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5)
CODEC_BENCH(LovePack);
CODEC_BENCH(ScriptEncodeReused);
CODEC_BENCH(ScriptEncodeWritesOnly);
CODEC_BENCH(ScriptEncodeNew);
CODEC_BENCH(LoveUnpack);
CODEC_BENCH(ScriptDecodeReused);
CODEC_BENCH(ScriptDecodeNew);
BENCHMARK(PairedEncode)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(9);
BENCHMARK(PairedDecode)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(9);

}  // namespace
}  // namespace net_script_bench
