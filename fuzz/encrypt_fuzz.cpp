// Arbitrary markers and inputs for the scrambler: it either restores a payload that matches
// the header it read, returns unmarked input untouched, or raises its header error.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>
#include <cstring>

#include "src/net/encrypt.h"

using Korvane::encrypt::Encrypt;
using Korvane::encrypt::HeaderError;
using Korvane::socket::Bytes;

#define CHECK(c) \
    if (!(c)) std::abort()

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    Encrypt e;
    bool nullName = in.ConsumeBool();
    std::string name = in.ConsumeRandomLengthString(8);
    if (nullName)
        e.SetEncryptResKey(std::nullopt);
    else
        e.SetEncryptResKey(name);
    // Half of the inputs start with the marker, so the header parser gets most of the work.
    Bytes input;
    if (in.ConsumeBool()) input = *e.marker();
    Bytes rest = in.ConsumeRemainingBytes<std::uint8_t>();
    input.insert(input.end(), rest.begin(), rest.end());

    auto shared = std::make_shared<Bytes>(input);
    bool marked = e.CheckNeedEncryptRes(shared);
    try {
        auto out = e.EncryptRes(shared);
        if (!marked) {
            CHECK(out == shared && *out == input);
            return 0;
        }
        std::size_t at = e.marker()->size();
        std::int32_t n;
        std::int16_t k;
        std::memcpy(&n, input.data() + at, 4);
        std::memcpy(&k, input.data() + at + 4, 2);
        std::size_t header = at + 6 + std::size_t(k);
        CHECK(k >= 0 && header <= input.size());
        CHECK(out->size() == input.size() - header);
        for (std::size_t i = 0; i < out->size(); ++i) {
            std::uint8_t expect = input[header + i];
            if (n > 0 && i < std::size_t(n)) expect ^= input[at + 6 + i % std::size_t(k)];
            CHECK((*out)[i] == expect);
        }
    } catch (const HeaderError&) {
        CHECK(marked);
    }
    return 0;
}
