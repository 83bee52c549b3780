/*
 * Pins down the wire format, error types and storage behaviour of a byte buffer whose single
 * cursor serves both writes and reads. Expected bytes are written as hex text: unhex turns it into
 * input, and hex turns the result of getSendBytes back into text that a failure can show. The
 * first tests run tables of lambdas, each row on a new array. The later ones build arrays in
 * several storage and reader states, copy, move or grow them, and compare the outcome. Reading
 * needs an earlier loadBytes, and after reSet an array needs init before it can be written or read
 * again.
 */
#include "src/net/byte_array.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

using Korvane::socket::ArgumentError;
using Korvane::socket::ByteArray;
using Korvane::socket::Bytes;
using Korvane::socket::EndOfDataError;
using Korvane::socket::FormatError;
using Korvane::socket::MissingObjectError;

// Two upper-case digits per byte with one space between and none at the ends; no bytes give an
// empty string. The expected texts in the tables must follow this form exactly.
std::string hex(const Bytes& b) {
    static const char* d = "0123456789ABCDEF";
    std::string s;
    for (auto c : b) {
        if (!s.empty()) s += ' ';
        s += d[c >> 4];
        s += d[c & 15];
    }
    return s;
}

// Steps three characters at a time, two digits and one separator, so "01 02" is read at offsets 0
// and 3. The separator itself is not checked, and an empty string gives no bytes.
Bytes unhex(const std::string& s) {
    Bytes b;
    for (std::size_t i = 0; i < s.size(); i += 3)
        b.push_back(std::uint8_t(std::stoi(s.substr(i, 2), nullptr, 16)));
    return b;
}

std::string repeat(const std::string& s, int n) {
    std::string r;
    for (int i = 0; i < n; ++i) r += s;
    return r;
}

// An array with a reader and its cursor at 0, so a position checked after one read equals the
// bytes that read consumed.
ByteArray loaded(const std::string& hexBytes) {
    ByteArray a;
    a.loadBytes(unhex(hexBytes));
    return a;
}

TEST(ByteArray, WorkedExampleRoundTrips) {
    ByteArray w;
    w.writeShort(1);
    w.writeString("ab");
    w.writeNumber(-2.5);
    w.writeBoolean(true);
    Bytes sent = w.getSendBytes();
    // Low byte first: the short 1 is 01 00, the string is its byte count 02 00 and then 61 62, and
    // -2.5 is cut to -2 and sent as a 64-bit integer, FE and seven FF. With the boolean that is 2
    // + 4 + 8 + 1 = 15 bytes, which is where the reader's cursor ends.
    EXPECT_EQ(hex(sent), "01 00 02 00 61 62 FE FF FF FF FF FF FF FF 01");

    ByteArray r;
    r.loadBytes(sent);
    EXPECT_EQ(r.readShort(), 1);
    EXPECT_EQ(r.readString(), "ab");
    EXPECT_EQ(r.readNumber(), -2.0);
    EXPECT_TRUE(r.readBoolean());
    EXPECT_EQ(r.getPosition(), 15u);
}

// One row: write runs on a new array, and wire is the whole content expected afterwards.
struct WriteCase {
    const char* name;
    std::function<void(ByteArray&)> write;
    const char* wire;
};

TEST(ByteArray, WritesTheWireEncoding) {
    const WriteCase cases[] = {
        {"byte", [](ByteArray& a) { a.writeByte(0xAB); }, "AB"},
        {"true", [](ByteArray& a) { a.writeBoolean(true); }, "01"},
        {"false", [](ByteArray& a) { a.writeBoolean(false); }, "00"},
        {"short", [](ByteArray& a) { a.writeShort(0x1234); }, "34 12"},
        {"negative short", [](ByteArray& a) { a.writeShort(-2); }, "FE FF"},
        {"int", [](ByteArray& a) { a.writeInt(0x01020304); }, "04 03 02 01"},
        {"negative int", [](ByteArray& a) { a.writeInt(-1); }, "FF FF FF FF"},
        {"number truncates up", [](ByteArray& a) { a.writeNumber(2.9); },
         "02 00 00 00 00 00 00 00"},
        {"number truncates down", [](ByteArray& a) { a.writeNumber(-2.9); },
         "FE FF FF FF FF FF FF FF"},
        {"number 2^40", [](ByteArray& a) { a.writeNumber(1099511627776.0); },
         "00 00 00 00 00 01 00 00"},
        {"lowest number", [](ByteArray& a) { a.writeNumber(-9223372036854775808.0); },
         "00 00 00 00 00 00 00 80"},
        {"empty string", [](ByteArray& a) { a.writeString(""); }, "00 00"},
        {"string", [](ByteArray& a) { a.writeString("ab"); }, "02 00 61 62"},
        {"counts bytes, not characters", [](ByteArray& a) { a.writeString("中"); },
         "03 00 E4 B8 AD"},
        {"malformed text is written as U+FFFD",
         [](ByteArray& a) {
             // The literal is split because a hex escape takes in every hex digit that follows, so
             // "\xFFa" would be read as a single escape.
             a.writeString(
                 "\xFF"
                 "a");
         },
         "04 00 EF BF BD 61"},
        {"null string writes nothing",
         [](ByteArray& a) {
             // The 7 in front shows that a null string adds not even a count, whereas an empty one
             // writes the count 00 00.
             a.writeByte(7);
             a.writeString(std::nullopt);
         },
         "07"},
    };
    for (auto& c : cases) {
        ByteArray a;
        c.write(a);
        EXPECT_EQ(hex(a.getSendBytes()), c.wire) << c.name;
        // On a new array a write leaves the cursor at the end of the content, so successive writes
        // append.
        EXPECT_EQ(a.getPosition(), a.getLength()) << c.name;
    }
}

// The result is kept as text so that reads of different types fit one table.
struct ReadCase {
    const char* wire;
    std::function<std::string(ByteArray&)> read;
    std::string value;
    std::uint32_t positionAfter;
};

TEST(ByteArray, ReadsTheWireEncoding) {
    // Booleans and bytes print as integers here. Doubles go through the same conversion on both
    // sides, so the number of decimals does not matter.
    auto s = [](auto v) { return std::to_string(v); };
    // The less plain rows: 2^53 + 1 on the wire is not a double and is read as 2^53, which is also
    // what the literal in the expectation rounds to. A count of 5 with two bytes left gives those
    // two and stops at 4. A count of 2 cuts the three-byte character, so the cursor stops at 4 + 2
    // = 6. ED A0 80 encodes a surrogate, which UTF-8 forbids, and each of its three bytes becomes
    // its own U+FFFD.
    const ReadCase cases[] = {
        {"FF", [&](ByteArray& a) { return s(a.readByte()); }, "-1", 1},
        {"FF", [&](ByteArray& a) { return s(a.readUByte()); }, "255", 1},
        {"02", [&](ByteArray& a) { return s(a.readBoolean()); }, "1", 1},
        {"00", [&](ByteArray& a) { return s(a.readBoolean()); }, "0", 1},
        {"FE FF", [&](ByteArray& a) { return s(a.readShort()); }, "-2", 2},
        {"FE FF", [&](ByteArray& a) { return s(a.readUShort()); }, "65534", 2},
        {"FF FF FF FF", [&](ByteArray& a) { return s(a.readInt()); }, "-1", 4},
        {"FF FF FF FF", [&](ByteArray& a) { return s(a.readUInt()); }, "4294967295", 4},
        {"FF FF FF FF FF FF FF FF", [&](ByteArray& a) { return s(a.readNumber()); }, s(-1.0), 8},
        {"01 00 00 00 00 00 20 00", [&](ByteArray& a) { return s(a.readNumber()); },
         s(9007199254740993.0), 8},
        {"00 00", [](ByteArray& a) { return a.readString(); }, "", 2},
        {"02 00 61 62", [](ByteArray& a) { return a.readString(); }, "ab", 4},
        {"05 00 61 62", [](ByteArray& a) { return a.readString(); }, "ab", 4},  // short run
        // A cut multi-byte sequence decodes to U+FFFD, like any malformed one.
        {"02 00 00 00 E4 B8 AD", [](ByteArray& a) { return a.readIntString(); }, "\xEF\xBF\xBD", 6},
        {"03 00 00 00 E4 B8 AD", [](ByteArray& a) { return a.readIntString(); }, "中", 7},
        {"03 00 ED A0 80", [](ByteArray& a) { return a.readString(); },
         "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD", 5},
    };
    for (auto& c : cases) {
        ByteArray a = loaded(c.wire);
        EXPECT_EQ(c.read(a), c.value) << c.wire;
        EXPECT_EQ(a.getPosition(), c.positionAfter) << c.wire;
    }
}

// Moving the cursor changes no content by itself. The length follows the furthest byte written,
// not the place where the cursor stands.
TEST(ByteArray, WritesFollowTheBufferRules) {
    ByteArray a;
    a.setPosition(3);
    a.writeByte(7);  // the gap before the cursor is filled with zeros
    EXPECT_EQ(hex(a.getSendBytes()), "00 00 00 07");
    a.setPosition(1);
    a.writeShort(0x0201);  // overwrites in place
    EXPECT_EQ(hex(a.getSendBytes()), "00 01 02 07");
    a.writeShort(0x0403);  // overwrites one byte, extends by one
    EXPECT_EQ(hex(a.getSendBytes()), "00 01 02 03 04");
    a.setPosition(0);
    EXPECT_EQ(a.getSendBytes().size(), 5u);  // wherever the cursor stands
    EXPECT_EQ(a.getLength(), 5);
}

TEST(ByteArray, InitStartsEmptyWhateverTheBuilderHeldBefore) {
    // A reused builder keeps its storage: none of the old bytes may show through a gap.
    for (std::size_t before : {5u, 64u, 65u, 5000u}) {
        ByteArray a;
        for (std::size_t i = 0; i < before; ++i) a.writeByte(0xAA);
        a.init();
        EXPECT_EQ(a.getLength(), 0) << before;
        a.setPosition(3);
        a.writeByte(7);
        EXPECT_EQ(hex(a.getSendBytes()), "00 00 00 07") << before;
        // The cursor is at 4 after the 7, so the int brings the length to 8. The short then
        // replaces only the first two bytes, and the zeros from the gap and the 7 remain around
        // it.
        a.writeInt(0x04030201);
        a.setPosition(0);
        a.writeShort(0x0909);
        EXPECT_EQ(hex(a.getSendBytes()), "09 09 00 07 01 02 03 04") << before;
    }
}

TEST(ByteArray, LoadBytesWritesAtTheCursorAndRewinds) {
    ByteArray a;
    // The second argument is an offset into the data handed in, not into the array: starting at 2
    // leaves 03 04 05.
    a.loadBytes(unhex("01 02 03 04 05"), 2);
    EXPECT_EQ(a.getPosition(), 0u);
    EXPECT_EQ(hex(a.getSendBytes()), "03 04 05");
    EXPECT_EQ(a.readUByte(), 3);

    ByteArray b;
    b.writeInt(1);
    // The cursor stands at 4 after the int, so the load appends. It then rewinds to 0, which is
    // why the next read gives the int and not the loaded bytes.
    b.loadBytes(unhex("09 09"));
    EXPECT_EQ(hex(b.getSendBytes()), "01 00 00 00 09 09");
    EXPECT_EQ(b.readInt(), 1);

    ByteArray c;
    c.loadBytes(unhex("01 02"), 2);  // the end is a valid start: nothing written, reader made
    EXPECT_EQ(c.getLength(), 0);
    // The error is the end of data, not a missing reader: unlike an empty load, this one made a
    // reader.
    EXPECT_THROW(c.readByte(), EndOfDataError);

    ByteArray d;
    d.writeInt(1);
    EXPECT_EQ(d.getPosition(), 4u);
    EXPECT_EQ(d.getLength(), 4);
}

TEST(ByteArray, StringRunsStopAtTheEnd) {
    // The second count is 10 with a single byte left, so that string is "c" and the cursor stops
    // at 7, the end, not at 16.
    ByteArray a = loaded("02 00 61 62 0A 00 63");
    EXPECT_EQ(a.readString(), "ab");
    EXPECT_EQ(a.readString(), "c");
    EXPECT_EQ(a.getPosition(), 7u);
    a.setPosition(100);  // past the end: a run is empty, a fixed-width read fails
    // The count is itself a fixed-width read, so the call fails there before any run is taken.
    EXPECT_THROW(a.readString(), EndOfDataError);
}

// kind names the exception type that op must raise; each handler in the test checks it against its
// own type.
struct FailCase {
    const char* name;
    std::function<void(ByteArray&)> op;
    enum { End, Missing, Argument, Format } kind;
};

TEST(ByteArray, EveryFailureIsRaisedAndTheObjectRecovers) {
    auto reset = [](ByteArray& a) { a.reSet(); };
    // The last rows probe exact limits. A string count must fit a signed 16-bit value, so 32768
    // bytes are one too many. 10923 three-byte characters make 32769, and so do 10923 malformed
    // bytes, since each grows to the three bytes of U+FFFD. For numbers, 2^63 is the first double
    // above the 64-bit range, while -2^63 is still accepted by the write test.
    const FailCase cases[] = {
        {"fixed-width read past the end",
         [](ByteArray& a) {
             a.loadBytes(unhex("01 02 03"));
             a.readInt();
         },
         FailCase::End},
        {"read of a count past the end",
         [](ByteArray& a) {
             // One byte is too short even for the two-byte count.
             a.loadBytes(unhex("01"));
             a.readString();
         },
         FailCase::End},
        {"negative string count",
         [](ByteArray& a) {
             // Low byte first this is 0x8000, which is -32768 as a signed short.
             a.loadBytes(unhex("00 80"));
             a.readString();
         },
         FailCase::Format},
        {"negative int string count",
         [](ByteArray& a) {
             a.loadBytes(unhex("FF FF FF FF"));
             a.readIntString();
         },
         FailCase::Format},
        {"read before any load",
         [](ByteArray& a) {
             // Writing a byte and stepping back puts data ahead of the cursor, so the failure can
             // only come from the missing reader and not from the end of the content.
             a.writeByte(1);
             a.setPosition(0);
             a.readByte();
         },
         FailCase::Missing},
        {"empty load makes no reader",
         [](ByteArray& a) {
             a.loadBytes(Bytes{});
             a.readByte();
         },
         FailCase::Missing},
        {"init drops the reader",
         [](ByteArray& a) {
             a.loadBytes(unhex("01"));
             a.init();
             // Again a byte lies ahead of the cursor, so a reader that survived init would return
             // it and no error would be raised.
             a.writeByte(1);
             a.setPosition(0);
             a.readByte();
         },
         FailCase::Missing},
        {"write after reSet",
         [&](ByteArray& a) {
             reset(a);
             a.writeInt(1);
         },
         FailCase::Missing},
        {"read after reSet",
         [&](ByteArray& a) {
             a.loadBytes(unhex("01"));
             reset(a);
             a.readByte();
         },
         FailCase::Missing},
        {"getSendBytes after reSet",
         [&](ByteArray& a) {
             reset(a);
             a.getSendBytes();
         },
         FailCase::Missing},
        {"getPosition after reSet",
         [&](ByteArray& a) {
             reset(a);
             a.getPosition();
         },
         FailCase::Missing},
        {"load after reSet",
         [&](ByteArray& a) {
             reset(a);
             a.loadBytes(unhex("01"));
         },
         FailCase::Missing},
        {"writeString after reSet",
         [&](ByteArray& a) {
             reset(a);
             // On a live array a null string writes nothing, yet after reSet it still raises: the
             // state is checked even when there is nothing to write.
             a.writeString(std::nullopt);
         },
         FailCase::Missing},
        {"negative start position", [](ByteArray& a) { a.loadBytes(unhex("01 02"), -1); },
         FailCase::Argument},
        {"start position past the data", [](ByteArray& a) { a.loadBytes(unhex("01 02"), 3); },
         FailCase::Argument},
        {"negative position", [](ByteArray& a) { a.setPosition(-1); }, FailCase::Argument},
        {"string too long to read back",
         [](ByteArray& a) { a.writeString(std::string(32768, 'x')); }, FailCase::Argument},
        {"multi-byte string too long", [](ByteArray& a) { a.writeString(repeat("中", 10923)); },
         FailCase::Argument},
        {"too long once malformed bytes are replaced",
         [](ByteArray& a) { a.writeString(repeat("\xFF", 10923)); }, FailCase::Argument},
        {"NaN", [](ByteArray& a) { a.writeNumber(std::nan("")); }, FailCase::Argument},
        {"infinity", [](ByteArray& a) { a.writeNumber(-INFINITY); }, FailCase::Argument},
        {"2^63", [](ByteArray& a) { a.writeNumber(9223372036854775808.0); }, FailCase::Argument},
        {"below -2^63", [](ByteArray& a) { a.writeNumber(-1e19); }, FailCase::Argument},
    };
    for (auto& c : cases) {
        ByteArray a;
        // An op that returns normally is a failure as well. An exception of another type leaves
        // the loop and fails the whole test.
        try {
            c.op(a);
            ADD_FAILURE() << c.name << ": no error";
        } catch (const EndOfDataError&) {
            EXPECT_EQ(c.kind, FailCase::End) << c.name;
        } catch (const MissingObjectError&) {
            EXPECT_EQ(c.kind, FailCase::Missing) << c.name;
        } catch (const ArgumentError& e) {
            EXPECT_EQ(c.kind, FailCase::Argument) << c.name;
            EXPECT_NE(std::string(e.what()), "") << c.name;
        } catch (const FormatError&) {
            EXPECT_EQ(c.kind, FailCase::Format) << c.name;
        }
        // A rejected write leaves nothing behind.
        if (c.kind == FailCase::Argument) {
            // Each of these rows makes just the one refused call on a new array, so a length above
            // 0 would mean that a count or part of the data was stored before the check.
            EXPECT_EQ(a.getLength(), 0) << c.name;
        }
        // init must bring the array back from any of the failures, reSet included. The load at 0
        // overwrites the first byte of the 7, so reading 8 shows that writing, loading and reading
        // all work again.
        a.init();
        a.writeInt(7);
        a.setPosition(0);
        a.loadBytes(unhex("08"), 0);
        EXPECT_EQ(a.readUByte(), 8) << c.name;
    }
}

TEST(ByteArray, ResetLeavesOnlyInitResetAndLength) {
    ByteArray a;
    a.writeInt(5);
    a.reSet();
    EXPECT_EQ(a.getLength(), 0);
    a.reSet();
    a.loadBytes(Bytes{});  // empty data does nothing at all, even here
    // Shows that the empty load above did not revive the array; it takes init to do that.
    EXPECT_THROW(a.writeInt(1), MissingObjectError);
    a.init();
    a.writeInt(1);
    EXPECT_EQ(a.getLength(), 4);
}

TEST(ByteArray, StringLimitsAreExact) {
    ByteArray a;
    a.writeString(std::string(32767, 'x'));
    EXPECT_EQ(a.getLength(), 2 + 32767);
    a.setPosition(0);
    // Starting at the end of the data copies nothing, but it still makes a reader, so the string
    // written above can be read back in place.
    a.loadBytes(unhex("00"), 1);
    EXPECT_EQ(a.readString().size(), 32767u);
    // A count whose top bit is set reads back as negative.
    ByteArray b = loaded("00 80 61");
    EXPECT_THROW(b.readString(), FormatError);
}

TEST(ByteArray, NumbersBeyondTwoToThe53RoundToTheNearestDouble) {
    ByteArray a;
    a.writeNumber(-9007199254740993.0);  // not a double: already rounded on the way in
    // This is 2^63 - 1024, the largest double below 2^63, so it is the highest value writeNumber
    // can accept, and it comes back unchanged.
    a.writeNumber(9223372036854774784.0);
    Bytes b = a.getSendBytes();
    ByteArray r;
    r.loadBytes(b);
    EXPECT_EQ(r.readNumber(), -9007199254740992.0);
    EXPECT_EQ(r.readNumber(), 9223372036854774784.0);
}

}  // namespace

TEST(ByteArray, NoWriteGrowsTheContentPastItsBound) {
    constexpr std::int64_t kMax = std::int64_t(ByteArray::kMaxLength);
    struct Case {
        const char* name;
        std::int64_t position;
        std::function<void(ByteArray&)> write;
    };
    // The first five rows end exactly one byte past the bound: eight bytes from kMax - 7, for
    // example, or a count of two and three letters from kMax - 4. The last two start far beyond
    // it, where a sum of position and size must not wrap round and pass the check.
    const Case cases[] = {
        {"a byte at the bound", kMax, [](ByteArray& a) { a.writeByte(1); }},
        {"a short across the bound", kMax - 1, [](ByteArray& a) { a.writeShort(1); }},
        {"a number across the bound", kMax - 7, [](ByteArray& a) { a.writeNumber(1); }},
        {"a string across the bound", kMax - 4, [](ByteArray& a) { a.writeString("abc"); }},
        {"a load across the bound", kMax - 2, [](ByteArray& a) { a.loadBytes(unhex("01 02 03")); }},
        {"six gigabytes out", 6000000000, [](ByteArray& a) { a.writeBoolean(true); }},
        {"the far end of the cursor", INT64_MAX, [](ByteArray& a) { a.writeInt(1); }},
    };
    for (auto& c : cases) {
        ByteArray a;
        a.writeInt(0x04030201);
        // Any position that is not negative is accepted here; the bound is applied when something
        // is written.
        a.setPosition(c.position);
        EXPECT_THROW(c.write(a), ArgumentError) << c.name;
        // Nothing was written: the content, its length and the cursor are as they were.
        EXPECT_EQ(a.getLength(), 4) << c.name;
        // getPosition gives the low 32 bits of the cursor: 6000000000 reads as 1705032704, and
        // INT64_MAX as 4294967295.
        EXPECT_EQ(a.getPosition(), std::uint32_t(c.position)) << c.name;
        EXPECT_EQ(hex(a.getSendBytes()), "01 02 03 04") << c.name;
        // A refused write must leave the array usable once the cursor is back in range.
        a.setPosition(4);
        a.writeByte(5);
        EXPECT_EQ(a.getLength(), 5) << c.name;
    }
}

// What a script could observe of an array: content, cursor, and what the next read gives. The
// read moves the cursor, so it is the last look at the object.
std::string look(ByteArray& a) {
    std::string s;
    try {
        // Both calls raise on a reset array, which has neither content nor cursor to show; that
        // state is reported as one word.
        s = hex(a.getSendBytes()) + " @" + std::to_string(a.getPosition());
    } catch (const MissingObjectError&) {
        return "reset";
    }
    // Tells a missing reader from a reader at the end, which content and cursor alone would not.
    // The first of kSources, for example, gives its ten bytes and then "@2 next 3".
    try {
        s += " next " + std::to_string(a.readUByte());
    } catch (const MissingObjectError&) {
        s += " no reader";
    } catch (const EndOfDataError&) {
        s += " at end";
    }
    return s;
}

// Counts up from the given value and wraps after 255. Neighbouring bytes differ, so content that
// is shifted or cut shows up in a comparison, which a constant fill would hide.
Bytes pattern(std::size_t n, std::uint8_t from = 0) {
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i) b[i] = std::uint8_t(from + i);
    return b;
}

// Arrays whose content lies inside the object and on the heap, in each reader state.
struct Source {
    const char* name;
    // Builds a new array on each call, so the reference and the arrays under test never have to be
    // the same object.
    std::function<ByteArray()> make;
};

// The rows differ in what look reports as well as in storage: a next byte, no reader, at end, or
// reset. A copy that loses the reader or the cursor is therefore noticed even when its bytes are
// right.
const Source kSources[] = {
    {"inline, loaded, mid-read",
     [] {
         ByteArray a;
         a.loadBytes(pattern(10, 1));
         a.readShort();
         return a;
     }},
    {"inline, written, no reader",
     [] {
         ByteArray a;
         a.writeInt(0x04030201);
         a.setPosition(2);
         return a;
     }},
    {"heap, loaded, mid-read",
     [] {
         ByteArray a;
         a.loadBytes(pattern(300, 7));
         a.readInt();
         return a;
     }},
    {"heap, written, cursor past the end",
     [] {
         ByteArray a;
         a.loadBytes(pattern(200));
         // The cursor stands 50 bytes past the content. A copy has to carry that position over as
         // it is, not pull it back to 200.
         a.setPosition(250);
         return a;
     }},
    {"heap emptied by init",
     [] {
         ByteArray a;
         a.loadBytes(pattern(1000));
         a.init();
         return a;
     }},
    {"reset",
     [] {
         ByteArray a;
         a.loadBytes(pattern(500));
         a.reSet();
         return a;
     }},
};

// Targets an assignment lands on: storage inside, larger on the heap, smaller on the heap.
const std::function<ByteArray()> kTargets[] = {
    [] {
        ByteArray t;
        t.writeShort(-1);
        return t;
    },
    [] {
        ByteArray t;
        t.loadBytes(pattern(2000, 0x55));
        return t;
    },
    [] {
        ByteArray t;
        t.loadBytes(pattern(120, 0x55));
        return t;
    },
};

// Fills the array past the inline size; a second owner of the same storage would see it (and
// ASan a freed one).
void scribble(ByteArray& a) {
    // init comes first because a copy of the reset source would refuse the load. It also empties
    // the array, so the length must be exactly 700.
    a.init();
    a.loadBytes(pattern(700, 0xE0));
    EXPECT_EQ(a.getLength(), 700);
}

TEST(ByteArray, CopiesKeepEverythingAndShareNothing) {
    for (const Source& s : kSources) {
        // The expectation comes from an array of its own, since look uses up a read and may be
        // called only once per object here.
        const std::string expected = [&] {
            ByteArray ref = s.make();
            return look(ref);
        }();
        {
            ByteArray src = s.make();
            ByteArray copy(src);
            EXPECT_EQ(look(copy), expected) << s.name << ": copy construction";
            // The copy is overwritten before the source is looked at for the first time, so bytes,
            // cursor or reader shared between the two would show in the source.
            scribble(copy);
            EXPECT_EQ(look(src), expected) << s.name << ": source after copy construction";
        }
        for (std::size_t t = 0; t < std::size(kTargets); ++t) {
            ByteArray src = s.make();
            // A new target each round, so that every source lands on each kind of storage in its
            // original state.
            ByteArray copy = kTargets[t]();
            copy = src;
            EXPECT_EQ(look(copy), expected) << s.name << ": copy onto target " << t;
            scribble(copy);
            EXPECT_EQ(look(src), expected) << s.name << ": source after copy onto target " << t;
        }
    }
}

TEST(ByteArray, MovesKeepEverythingAndLeaveTheSourceUsable) {
    // The source keeps only whether it is reset: it is empty at 0 with no reader, and works.
    auto checkSource = [](ByteArray& src, const std::string& what) {
        bool wasReset = false;
        try {
            EXPECT_EQ(src.getLength(), 0) << what;
            // After reSet getLength still answers 0 but getPosition raises, so it is this call
            // that tells a reset source from an empty one.
            EXPECT_EQ(src.getPosition(), 0u) << what;
        } catch (const MissingObjectError&) {
            wasReset = true;
        }
        // A source that was reset before the move is still reset after it. It must refuse writes
        // until init, and from there on it passes the same checks as the others.
        if (wasReset) {
            EXPECT_THROW(src.writeByte(1), MissingObjectError) << what;
            src.init();
        }
        EXPECT_THROW(src.readByte(), MissingObjectError) << what;
        src.writeInt(7);
        EXPECT_EQ(hex(src.getSendBytes()), "07 00 00 00") << what;
        // The load lands behind the four bytes of the int and rewinds, so the first read gives 7
        // and the length is 4 + 300.
        src.loadBytes(pattern(300, 3));
        EXPECT_EQ(src.readInt(), 7) << what;
        EXPECT_EQ(src.getLength(), 304) << what;
    };
    for (const Source& s : kSources) {
        const std::string expected = [&] {
            ByteArray ref = s.make();
            return look(ref);
        }();
        {
            ByteArray src = s.make();
            ByteArray moved(std::move(src));
            // The source is written to and grown before the new array is examined, so storage
            // still held by both would show up as changed content in the comparison below.
            checkSource(src, std::string(s.name) + ": source of move construction");
            EXPECT_EQ(look(moved), expected) << s.name << ": move construction";
        }
        for (std::size_t t = 0; t < std::size(kTargets); ++t) {
            ByteArray src = s.make();
            ByteArray moved = kTargets[t]();
            moved = std::move(src);
            checkSource(src,
                        std::string(s.name) + ": source of move onto target " + std::to_string(t));
            EXPECT_EQ(look(moved), expected) << s.name << ": move onto target " << t;
            // The target must also keep working with what it took over: it is emptied and refilled
            // after the move.
            scribble(moved);
        }
    }
}

TEST(ByteArray, SelfAssignmentChangesNothing) {
    for (const Source& s : kSources) {
        const std::string expected = [&] {
            ByteArray ref = s.make();
            return look(ref);
        }();
        ByteArray a = s.make();
        // Going through a reference avoids the warnings compilers give for a plain self-assignment
        // or self-move.
        ByteArray& same = a;
        a = same;
        ByteArray b = s.make();
        ByteArray& alias = b;
        // A move normally leaves its source empty; here source and target are one object, so
        // emptying it would lose the content.
        b = std::move(alias);
        EXPECT_EQ(look(a), expected) << s.name << ": copy";
        EXPECT_EQ(look(b), expected) << s.name << ": move";
    }
}

TEST(ByteArray, GrowingPastTheInlineSizeKeepsTheContent) {
    constexpr std::size_t kIn = ByteArray::kInline;
    // Takes b by value and returns it extended, so the arguments are left as they were.
    auto with = [](Bytes b, const Bytes& tail) {
        b.insert(b.end(), tail.begin(), tail.end());
        return b;
    };
    struct Case {
        const char* name;
        std::size_t before;  // bytes of pattern written first
        std::function<void(ByteArray&)> write;
        Bytes expected;
    };
    // Most rows start just short of the inline size, so that a single write is split by it: from
    // kIn - 2 two bytes of the int fit and two do not, and from kIn - 1 even the string's count is
    // divided. Both the old bytes and the new ones must survive the change of storage. In the row
    // far past the end, 20 bytes and 4980 zeros lead up to the 9 at position 5000.
    const Case cases[] = {
        {"an int across the end of the inline storage", kIn - 2,
         [](ByteArray& a) { a.writeInt(0x04030201); }, with(pattern(kIn - 2), {1, 2, 3, 4})},
        {"a number across it", kIn - 3, [](ByteArray& a) { a.writeNumber(-1); },
         with(pattern(kIn - 3), Bytes(8, 0xFF))},
        {"a string across it", kIn - 1, [](ByteArray& a) { a.writeString("abc"); },
         with(pattern(kIn - 1), {3, 0, 'a', 'b', 'c'})},
        {"malformed text across it", kIn - 1, [](ByteArray& a) { a.writeString("\xFF"); },
         with(pattern(kIn - 1), {3, 0, 0xEF, 0xBF, 0xBD})},
        {"a byte exactly at it", kIn, [](ByteArray& a) { a.writeByte(9); },
         with(pattern(kIn), {9})},
        {"a long load", 10, [](ByteArray& a) { a.loadBytes(pattern(1000, 5)); },
         with(pattern(10), pattern(1000, 5))},
        {"a write far past the end", 20,
         [](ByteArray& a) {
             a.setPosition(5000);
             a.writeByte(9);
         },
         with(with(pattern(20), Bytes(4980, 0)), {9})},
        {"byte by byte to the kept capacity and beyond", 0,
         [](ByteArray& a) {
             for (std::size_t i = 0; i < 5000; ++i) a.writeByte(std::uint8_t(i));
         },
         pattern(5000)},
    };
    for (const Case& c : cases) {
        ByteArray a;
        if (c.before) a.loadBytes(pattern(c.before));
        // loadBytes rewinds, so without this step the write would overwrite the pattern instead of
        // continuing after it.
        a.setPosition(std::int64_t(c.before));
        c.write(a);
        EXPECT_EQ(a.getSendBytes(), c.expected) << c.name;
        // The copy made by getSendBytes is the content in place, too.
        auto in = a.content();
        EXPECT_EQ(Bytes(in.begin(), in.end()), c.expected) << c.name;
    }
}

TEST(ByteArray, InitAndResetAfterAnySizeStartAfresh) {
    // Either side of the inline size and of the capacity init keeps; stale bytes must never show
    // through a gap, whatever storage the array kept.
    for (std::size_t before :
         {ByteArray::kInline, ByteArray::kInline + 1, std::size_t(ByteArray::kKeptCapacity),
          std::size_t(ByteArray::kKeptCapacity) + 1, std::size_t(20000)}) {
        for (bool reset : {false, true}) {
            const std::string what = std::to_string(before) + (reset ? " reSet, init" : " init");
            ByteArray a;
            a.loadBytes(Bytes(before, 0xAA));
            if (reset) {
                a.reSet();
                EXPECT_EQ(a.getLength(), 0) << what;
            }
            a.init();
            EXPECT_EQ(a.getLength(), 0) << what;
            // The load before init had made a reader; it must not outlive init.
            EXPECT_THROW(a.readByte(), MissingObjectError) << what;
            // The gap covers every place that held 0xAA and ten more, so any byte not cleared
            // appears where a zero is expected.
            a.setPosition(std::int64_t(before) + 10);
            a.writeByte(7);
            Bytes expected(before + 10, 0);
            expected.push_back(7);
            EXPECT_EQ(a.getSendBytes(), expected) << what;
            a.loadBytes(pattern(3));
            EXPECT_EQ(a.readByte(), 0) << what;  // loadBytes wrote at the end and rewound
        }
    }
}
