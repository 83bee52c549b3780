// The packet codec from scripts, beside LÖVE's love.data.pack / love.data.unpack of the same
// packets ("<i2i4s2i8B": short 1001, an int, a 16-byte string, number 9876543210, true). The goal
// rows use packets that vary as a client's do: packet i carries the int i and one of 64 names
// (half of them Chinese), so neither side can reuse the last string it made or checked; the 1 KB
// packets are 31 such records. The rows of one constant packet stay beside them without goals.
// LÖVE runs headless as a child process and times its own loop; the script side runs here, in a
// Lua state with the bindings, over the same number of packets. Without LÖVE on the machine the
// rows say so and the rest of the run goes on.
#include <unistd.h>
#include <sstream>

#include "bench/net/script_bench.h"
#include "bench/support/pairs.h"

namespace net_script_bench {
namespace {

constexpr int kPackets = 1'000'000;
constexpr int kKiloPackets = kPackets / 10;

constexpr const char* kCodecScript = R"(
    local ByteArray = Korvane.socket.ByteArray
    local TEXT = "0123456789abcdef"
    local NAMES = {}
    for k = 0, 63 do
      NAMES[k + 1] = string.format(k % 2 == 0 and "player_name_%04d" or "玩家名字%04d", k)
    end

    -- Each row has a loop of its own, written out, so that LuaJIT compiles each as a trace of
    -- its own: a loop shared by several rows would be compiled for whichever ran first.
    -- The fields of every packet here, with its int and its text.
    local function writeFields(a, i, text)
      a:writeShort(1001)
      a:writeInt(i)
      a:writeString(text)
      a:writeNumber(9876543210)
      a:writeBoolean(true)
    end
    -- Packet i as real traffic has it: its own int and one of the 64 names.
    local function writeVarying(a, i)
      writeFields(a, i, NAMES[i % 64 + 1])
      return a:getSendBytes()
    end
    function bench_encodeReusedVarying(n)
      local a, out = ByteArray.New(), nil
      for i = 1, n do
        a:init()
        out = writeVarying(a, i)
      end
      return out
    end
    function bench_encodeNewVarying(n)
      local New, out = ByteArray.New, nil
      for i = 1, n do out = writeVarying(New(), i) end
      return out
    end
    -- 1 KB: 31 records of the varying packet's fields.
    local function writeKilo(a, i)
      for r = i, i + 30 do writeFields(a, r, NAMES[r % 64 + 1]) end
      return a:getSendBytes()
    end
    function bench_encodeNewKilo(n)
      local New, out = ByteArray.New, nil
      for i = 1, n do out = writeKilo(New(), i) end
      return out
    end

    local function write(a)
      writeFields(a, 123456, TEXT)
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
    -- Packets that differ from each other, as a client's do: the int field is the number.
    local function writeNumbered(a, i)
      writeFields(a, i, TEXT)
      return a:getSendBytes()
    end
    function bench_encodeReusedNumbered(n)
      local a, out = ByteArray.New(), nil
      for i = 1, n do
        a:init()
        out = writeNumbered(a, i)
      end
      return out
    end
    function bench_encodeNewNumbered(n)
      local New, out = ByteArray.New, nil
      for i = 1, n do out = writeNumbered(New(), i) end
      return out
    end
    -- The writes alone, without getSendBytes: shows what the byte-array object costs.
    function bench_encodeWritesOnly(n)
      local a = ByteArray.New()
      for _ = 1, n do
        a:init()
        writeFields(a, 123456, TEXT)
      end
      return a:getLength() == 33
    end
    -- Making a bound plain object alone: what every New of a plain class costs.
    function bench_newOnly(n)
      local New, a = ByteArray.New, nil
      for _ = 1, n do a = New() end
      return a
    end
    -- A new builder for every packet.
    function bench_encodeNew(n)
      local New, out = ByteArray.New, nil
      for _ = 1, n do out = write(New()) end
      return out
    end

    -- The last packet of n, as each pack mode makes it, for the check against LÖVE's.
    function bench_lastPacket(mode, n)
      local a = ByteArray.New()
      if mode == "packVarying" then return writeVarying(a, n) end
      if mode == "packKilo" then return writeKilo(a, n) end
      if mode == "packNumbered" then return writeNumbered(a, n) end
      return write(a)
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

    -- Packet k of the 64 carries the int k and name k; packet j % 64 is read j-th.
    local VARYING = {}
    for k = 0, 63 do VARYING[k + 1] = writeVarying(ByteArray.New(), k) end
    local function readVarying(b, p)
      b:loadBytes(p)
      local s, i, text, number, flag = b:readShort(), b:readInt(), b:readString(), b:readNumber(),
                                       b:readBoolean()
      if number ~= 9876543210 then return 0 end
      return s + i + #text + (flag and 1 or 0)
    end
    local function expectVarying(n)
      local q, m = math.floor(n / 64), n % 64
      return n * (1001 + 16 + 1) + q * 2016 + m * (m + 1) / 2
    end
    function bench_decodeReusedVarying(n)
      local b, sum = ByteArray.New(), 0
      for j = 1, n do
        b:init()
        sum = sum + readVarying(b, VARYING[j % 64 + 1])
      end
      return sum == expectVarying(n)
    end
    function bench_decodeNewVarying(n)
      local New, sum = ByteArray.New, 0
      for j = 1, n do sum = sum + readVarying(New(), VARYING[j % 64 + 1]) end
      return sum == expectVarying(n)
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

// Empty when LÖVE can run here, else why not.
std::string loveMissing() {
    const std::string love = AMBREL_BENCH_LOVE;
    if (love.empty()) return "love was not found when the benchmarks were built";
    if (::access(love.c_str(), X_OK) != 0) return love + " is not there any more";
    return {};
}

LoveRun runLove(const std::string& mode, int packets) {
    std::istringstream in(
        runChild({AMBREL_BENCH_LOVE, AMBREL_BENCH_LOVE_GAME, mode, std::to_string(packets)}));
    std::string m;
    long n = 0;
    LoveRun r;
    in >> m >> n >> r.seconds >> r.hex;
    if (m != mode || n != packets) throw std::runtime_error("unexpected output from love");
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

// The last of n packets of a pack mode as the script side makes it, in hex, for the check
// against LÖVE's bytes.
std::string scriptPacketHex(const std::string& mode, int packets) {
    auto packet = scriptFunction("bench_lastPacket").call({mode, packets});
    return scriptFunction("bench_hex").call({packet[0]})[0].asString();
}

// Seconds for `packets` packets through the script function fn; throws when its result is
// wrong.
double timeScript(const std::string& fn, int packets = kPackets) {
    auto f = scriptFunction(fn);
    auto packet = scriptFunction("bench_encodeNew").call({1})[0];
    std::vector<engine::lua::Value> r;
    double s = bench_support::timed([&] { r = f.call({packets, packet}); });
    if (r.empty() || r[0].isNil() ||
        (r[0].kind() == engine::lua::Value::Kind::Boolean && !r[0].asBool()))
        throw std::runtime_error(fn + " gave a wrong result");
    return s;
}

// LÖVE and the script side in interleaved pairs; the time is the script side's. A limit of 0: a
// row without a goal.
void pairWithLove(benchmark::State& st, const char* what, double limit, const std::string& mode,
                  const std::string& fn, int packets = kPackets) {
    auto& row = bench_support::goalRow(
        what, limit > 0 ? bench_support::Sense::AtMost : bench_support::Sense::None, limit);
    if (auto why = loveMissing(); !why.empty()) {
        row.skipped = why;
        st.SkipWithError(why.c_str());
        return;
    }
    bench_support::runPairs(
        st, row, [&] { return timeScript(fn, packets); },
        [&] {
            LoveRun r = runLove(mode, packets);
            if (mode.rfind("pack", 0) == 0 && r.hex != scriptPacketHex(mode, packets))
                throw std::runtime_error("LÖVE's packet differs from the codec's");
            return r.seconds;
        });
    st.SetItemsProcessed(st.iterations() * packets);
}

// The goal rows: packets that vary.
void EncodeReusedVarying(benchmark::State& st) {
    pairWithLove(st, "encode varying, one ByteArray reset by init, vs love.data.pack", 0.25,
                 "packVarying", "bench_encodeReusedVarying");
}
void EncodeNewVarying(benchmark::State& st) {
    pairWithLove(st, "encode varying, a new ByteArray per packet, vs love.data.pack", 0.45,
                 "packVarying", "bench_encodeNewVarying");
}
void EncodeNewKilo(benchmark::State& st) {
    pairWithLove(st, "encode varying 1 KB, a new ByteArray per packet, vs love.data.pack", 0.7,
                 "packKilo", "bench_encodeNewKilo", kKiloPackets);
}
void DecodeReusedVarying(benchmark::State& st) {
    pairWithLove(st, "decode varying, one ByteArray reset by init, vs love.data.unpack", 0.15,
                 "unpackVarying", "bench_decodeReusedVarying");
}
void DecodeNewVarying(benchmark::State& st) {
    pairWithLove(st, "decode varying, a new ByteArray per packet, vs love.data.unpack", 0.35,
                 "unpackVarying", "bench_decodeNewVarying");
}

// One constant packet, without goals: the string each side makes is the same every time.
void EncodeReused(benchmark::State& st) {
    pairWithLove(st, "encode, one ByteArray reset by init, vs love.data.pack", 0, "pack",
                 "bench_encodeReused");
}
void EncodeNew(benchmark::State& st) {
    pairWithLove(st, "encode, a new ByteArray per packet, vs love.data.pack", 0, "pack",
                 "bench_encodeNew");
}
void DecodeReused(benchmark::State& st) {
    pairWithLove(st, "decode, one ByteArray reset by init, vs love.data.unpack", 0, "unpack",
                 "bench_decodeReused");
}
void DecodeNew(benchmark::State& st) {
    pairWithLove(st, "decode, a new ByteArray per packet, vs love.data.unpack", 0, "unpack",
                 "bench_decodeNew");
}

// The same with every packet numbered (its int field), beside LÖVE doing the same: there a
// packet's string can no longer be found among the interned ones. No goal of their own.
void EncodeReusedNumbered(benchmark::State& st) {
    pairWithLove(st, "encode numbered packets, one ByteArray reset by init, vs love.data.pack", 0,
                 "packNumbered", "bench_encodeReusedNumbered");
}
void EncodeNewNumbered(benchmark::State& st) {
    pairWithLove(st, "encode numbered packets, a new ByteArray per packet, vs love.data.pack", 0,
                 "packNumbered", "bench_encodeNewNumbered");
}

// The writes alone, without getSendBytes: what the byte-array object itself costs.
void EncodeWritesOnly(benchmark::State& st) {
    for (auto _ : st) st.SetIterationTime(timeScript("bench_encodeWritesOnly"));
    st.SetItemsProcessed(st.iterations() * kPackets);
}

// ByteArray.New alone: the construction of a bound plain object, with its collection.
void NewOnly(benchmark::State& st) {
    for (auto _ : st) st.SetIterationTime(timeScript("bench_newOnly"));
    st.SetItemsProcessed(st.iterations() * kPackets);
}

#define CODEC_PAIRS(f) BENCHMARK(f)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(9)
CODEC_PAIRS(EncodeReusedVarying);
CODEC_PAIRS(EncodeNewVarying);
CODEC_PAIRS(EncodeNewKilo);
CODEC_PAIRS(DecodeReusedVarying);
CODEC_PAIRS(DecodeNewVarying);
CODEC_PAIRS(EncodeReused);
CODEC_PAIRS(EncodeNew);
CODEC_PAIRS(DecodeReused);
CODEC_PAIRS(DecodeNew);
CODEC_PAIRS(EncodeReusedNumbered);
CODEC_PAIRS(EncodeNewNumbered);
BENCHMARK(EncodeWritesOnly)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(NewOnly)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

}  // namespace
}  // namespace net_script_bench
