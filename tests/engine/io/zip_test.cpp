// Zip reading against archives made by Python's zipfile and by Info-ZIP, sound and damaged.
#include <gmock/gmock.h>

#include "engine/io/error.h"
#include "engine/io/zip_archive.h"
#include "tests/engine/io/io_fixture.h"

using engine::IoErrorKind;
using engine::ZipArchive;
using io_test::fixtures;

namespace {

// Reads an entry through a buffer of the shell's size, as the extraction does.
std::string readThrough2048(const ZipArchive& zip, std::size_t index,
                            std::string* partial = nullptr) {
    // Each call opens a new stream, so reading an entry twice starts from its first byte both
    // times.
    auto s = zip.open(index);
    std::string out;
    // The buffer is smaller than the larger test entries, so they need several reads: the 5120
    // stored bytes take at least three.
    char buf[2048];
    while (true) {
        std::size_t n;
        try {
            n = s.read(std::span<char>(buf));
        } catch (...) {
            // Only bytes from reads that returned are in `out`. The copy is made before the
            // rethrow, because the caller gets no return value then.
            if (partial) *partial = out;
            throw;
        }
        // A read of 0 bytes marks the end, and an empty entry or a directory gives it at once.
        if (n == 0) break;
        out.append(buf, n);
    }
    return out;
}

// Must equal what make_fixtures.py packs. Each line is 57 bytes in UTF-8 (18 for the six Chinese
// characters, 39 for the rest), so 400 lines make 22800 bytes, well past one 2048-byte read.
std::string expectedDeflatedText() {
    std::string s;
    for (int i = 0; i < 400; ++i) s += "正在解包文件 line of a script that compresses well\n";
    return s;
}

// Every byte value from 0 to 255, 20 times over, 5120 bytes in all. Zero bytes and line-end bytes
// are among them, so a reader that treats the data as text would change it.
std::string expectedStoredBytes() {
    std::string s;
    for (int k = 0; k < 20; ++k)
        for (int i = 0; i < 256; ++i) s += char(i);
    return s;
}

// Opens the archive only for the error it gives. Success comes back as kind None, so the caller's
// check of the kind fails with the text "opened" instead of this helper failing by itself.
engine::IoError openError(const std::string& path,
                          engine::ZipHolding holding = engine::ZipHolding::File) {
    try {
        ZipArchive zip(path, holding);
    } catch (const engine::IoError& e) {
        return e;
    }
    return engine::IoError(IoErrorKind::None, "opened");
}

engine::IoError readError(const std::string& archive, const std::string& entry,
                          std::string* partial = nullptr) {
    // Opened outside the try, so a returned error comes from the entry and not from opening the
    // archive. A name that is not found throws std::bad_optional_access from value(), which is no
    // IoError and ends the test.
    ZipArchive zip(archive);
    try {
        readThrough2048(zip, zip.find(entry).value(), partial);
    } catch (const engine::IoError& e) {
        return e;
    }
    return engine::IoError(IoErrorKind::None, "read");
}

// The same entry read whole: its stored bytes out of an archive held in memory, inflated in one
// call. Fails as the stream does.
engine::IoError inflateError(const std::string& archive, const std::string& entry) {
    ZipArchive zip(archive, engine::ZipHolding::Memory);
    try {
        engine::ZipStoredEntry stored;
        const std::size_t index = zip.find(entry).value();
        // A false return means the entry cannot be inflated whole. It is reported as kind None,
        // which the test of damaged entries expects for the unknown method.
        if (!zip.readStored(index, stored))
            return engine::IoError(IoErrorKind::None, "not one to inflate whole");
        // The inflater fills a buffer of fixed size, so the output is made as long as the entry's
        // unpacked size beforehand.
        std::vector<char> out(stored.size);
        engine::ZipInflater().inflate(stored, out);
    } catch (const engine::IoError& e) {
        return e;
    }
    return engine::IoError(IoErrorKind::None, "inflated");
}

}  // namespace

TEST(ZipArchive, WalksEntriesInStoredOrderWithTheirData) {
    ZipArchive zip(fixtures() / "mixed.zip");
    // Stops the test here on a wrong count, since the indexes 0 to 5 are used below.
    ASSERT_EQ(zip.entryCount(), 6u);
    std::vector<std::string> names;
    for (std::size_t i = 0; i < zip.entryCount(); ++i) names.push_back(zip.entry(i).name);
    // Only "dir/" has an entry of its own. The folder "dir/sub/" exists just as part of a file's
    // name and is not made up as an entry.
    EXPECT_THAT(names, testing::ElementsAre("stored.bin", "deflated.txt", "dir/",
                                            "dir/sub/deep.txt", "empty.txt", "文字/名前.txt"));
    EXPECT_TRUE(zip.entry(2).isDirectory());
    EXPECT_FALSE(zip.entry(3).isDirectory());

    EXPECT_EQ(readThrough2048(zip, 0), expectedStoredBytes());
    EXPECT_EQ(readThrough2048(zip, 1), expectedDeflatedText());
    EXPECT_EQ(zip.entry(1).size, expectedDeflatedText().size());
    // Shows that the entry really is compressed, so reading it goes through the inflater and not
    // the path for stored data.
    EXPECT_LT(zip.entry(1).compressedSize, zip.entry(1).size);
    EXPECT_EQ(readThrough2048(zip, 2), "");
    EXPECT_EQ(readThrough2048(zip, 3), "two folders down\n");
    EXPECT_EQ(readThrough2048(zip, 4), "");
    EXPECT_EQ(readThrough2048(zip, 5), "名前\n");
}

// Read whole, from the file or from memory, every entry is what its stream gives.
TEST(ZipArchive, WholeReadsMatchTheStreams) {
    for (const char* name : {"mixed.zip", "infozip.zip"}) {
        for (auto holding : {engine::ZipHolding::File, engine::ZipHolding::Memory}) {
            SCOPED_TRACE(std::string(name) + (holding == engine::ZipHolding::File ? "" : " held"));
            ZipArchive zip(fixtures() / name, holding);
            // One object serves all entries in turn, so sizes or bytes left over from the entry
            // before would show up in the checks.
            engine::ZipStoredEntry stored;
            for (std::size_t i = 0; i < zip.entryCount(); ++i) {
                const std::string streamed = readThrough2048(zip, i);
                const auto whole = zip.readAll(i);
                EXPECT_EQ(std::string(whole.begin(), whole.end()), streamed) << zip.entry(i).name;
                ASSERT_TRUE(zip.readStored(i, stored)) << zip.entry(i).name;
                EXPECT_EQ(stored.size, streamed.size());
                // `size` is the unpacked length while `bytes` holds the data as packed, so the two
                // differ for a deflated entry.
                EXPECT_EQ(stored.bytes.size(), zip.entry(i).compressedSize);
            }
        }
    }
}

TEST(ZipArchive, ReadsInfoZipArchivesAndFindsEntriesByName) {
    ZipArchive zip(fixtures() / "infozip.zip");
    auto main = zip.find("lua/main.lua");
    auto raw = zip.find("lua/sub/raw.bin");
    auto empty = zip.find("lua/empty.lua");
    auto chinese = zip.find("说明.txt");
    auto dir = zip.find("empty_dir/");
    // An entry not found stops the test before the optionals are dereferenced below.
    ASSERT_TRUE(main && raw && empty && chinese && dir);
    EXPECT_EQ(readThrough2048(zip, *main), expectedDeflatedText());
    EXPECT_EQ(readThrough2048(zip, *raw), expectedStoredBytes());
    EXPECT_EQ(zip.entry(*raw).compressedSize, zip.entry(*raw).size);  // stored (-n .bin)
    EXPECT_EQ(readThrough2048(zip, *empty), "");
    EXPECT_EQ(readThrough2048(zip, *chinese), "正在解包文件\n");
    EXPECT_TRUE(zip.entry(*dir).isDirectory());
    EXPECT_FALSE(zip.find("lua/missing.lua"));
    EXPECT_FALSE(zip.find("LUA/MAIN.LUA"));  // names are case-sensitive
}

TEST(ZipArchive, AStreamOutlivesItsArchiveObject) {
    // The optional lets the stream be declared outside the block that ends the archive's life.
    std::optional<engine::ZipEntryStream> s;
    {
        ZipArchive zip(fixtures() / "mixed.zip");
        s.emplace(zip.open(3));
    }
    char buf[64];
    // The 17 bytes fit the buffer and are expected from one read. The read finishes before the
    // string is built from `buf`, because arguments are evaluated before the constructor runs.
    EXPECT_EQ(std::string(buf, s->read(std::span<char>(buf))), "two folders down\n");
    EXPECT_EQ(s->read(std::span<char>(buf)), 0u);
}

TEST(ZipArchive, DamagedEntriesFailWithTheArchiveAndEntryName) {
    struct Case {
        const char* archive;
        const char* entry;
    } cases[] = {
        {"bad_crc.zip", "data.bin"},         // CRC mismatch, found after the last byte
        {"bad_deflate.zip", "data.txt"},     // a broken deflate stream
        {"cut_deflate.zip", "data.txt"},     // data cut off before the stream ends
        {"unknown_method.zip", "data.txt"},  // a compression method nobody reads
    };
    for (auto& c : cases) {
        // Each entry is read both ways, as a stream from the file and whole from memory, and both
        // must fail with the same kind and the same names.
        const auto streamed = readError(fixtures() / c.archive, c.entry);
        const auto whole = inflateError(fixtures() / c.archive, c.entry);
        // A method nobody reads is left to the stream, which refuses it.
        const bool inflated = std::string(c.archive) != "unknown_method.zip";
        EXPECT_EQ(whole.kind(), inflated ? IoErrorKind::DamagedEntry : IoErrorKind::None)
            << whole.what();
        std::vector<engine::IoError> errors{streamed};
        if (inflated) errors.push_back(whole);
        for (const auto& e : errors) {
            EXPECT_EQ(e.kind(), IoErrorKind::DamagedEntry) << c.archive << ": " << e.what();
            EXPECT_NE(std::string(e.what()).find(c.archive), std::string::npos) << e.what();
            // The entry name is looked for with its quotes, so a bare mention of it elsewhere in
            // the text does not count.
            EXPECT_NE(std::string(e.what()).find(std::string("\"") + c.entry + "\""),
                      std::string::npos)
                << e.what();
        }
    }
    // The intact entry of the same archive reads fine, and the CRC error comes only once all
    // bytes were delivered: the caller holds them and decides.
    ZipArchive zip(fixtures() / "bad_crc.zip");
    // Damage to one entry must not keep the archive from opening or its other entries from being
    // read.
    EXPECT_EQ(readThrough2048(zip, 0), "intact entry before the damaged one\n");
    std::string partial;
    EXPECT_EQ(readError(fixtures() / "bad_crc.zip", "data.bin", &partial).kind(),
              IoErrorKind::DamagedEntry);
    // All 5120 bytes came through before the error, so a caller that writes as it reads already
    // has the whole wrong content by then.
    EXPECT_EQ(partial.size(), expectedStoredBytes().size());
    EXPECT_NE(readError(fixtures() / "bad_crc.zip", "data.bin").what(), std::string());
}

TEST(ZipArchive, PathsThatAreNoArchiveFailClearly) {
    struct Case {
        std::string path;
        IoErrorKind kind;
        const char* says;
    } cases[] = {
        {fixtures() / "not_a_zip.zip", IoErrorKind::NotZip, "not a zip archive"},
        {fixtures() / "empty.zip", IoErrorKind::NotZip, "empty file"},
        {fixtures() / "truncated.zip", IoErrorKind::NotZip, "cut short"},
        {fixtures() / "picture.png", IoErrorKind::NotZip, "not a zip archive"},
        {fixtures() / "tree", IoErrorKind::NotAFile, "directory"},
        {fixtures() / "no_such.zip", IoErrorKind::NotFound, "no such zip archive"},
    };
    // Both ways of holding an archive must give the same kind and wording, and the path must be in
    // the text so that a log line alone tells which file was meant.
    for (auto& c : cases) {
        for (auto holding : {engine::ZipHolding::File, engine::ZipHolding::Memory}) {
            const auto e = openError(c.path, holding);
            EXPECT_EQ(e.kind(), c.kind) << c.path << ": " << e.what();
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.path), std::string::npos) << e.what();
        }
    }
}
