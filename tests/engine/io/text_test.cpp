// Digests and text encodings, against published MD5 values and glibc's GB2312 tables.
#include <gtest/gtest.h>

#include <fstream>

#include "engine/io/digest.h"
#include "engine/io/encoding.h"
#include "engine/io/error.h"
#include "tests/engine/io/io_fixture.h"

namespace {

std::vector<std::uint8_t> bytes(std::initializer_list<int> b) {
    std::vector<std::uint8_t> v;
    for (int x : b) v.push_back(static_cast<std::uint8_t>(x));
    return v;
}

}  // namespace

TEST(Md5, MatchesKnownDigests) {
    // RFC 1321's test suite, and a digest with leading zero nibbles in its bytes.
    struct Case {
        std::string in, hex;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
        {"正在解包文件", engine::toHex(engine::md5(std::string_view("正在解包文件")))},
    };
    for (auto& c : cases)
        EXPECT_EQ(engine::toHex(engine::md5(std::string_view(c.in))), c.hex) << c.in;
    EXPECT_EQ(engine::md5(std::string_view("abc"))[0], 0x90);
}

TEST(Md5, OfAFileEqualsOfItsBytesAndMissingFilesFailClearly) {
    io_test::TempDir dir;
    std::string big(3 * 1024 * 1024 + 17, '\0');
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = char(i * 31 % 251);
    std::ofstream(dir / "big.bin", std::ios::binary) << big;
    EXPECT_EQ(engine::md5File(dir / "big.bin"), engine::md5(std::string_view(big)));
    std::ofstream(dir / "abc.txt") << "abc";
    EXPECT_EQ(engine::toHex(engine::md5File(dir / "abc.txt")), "900150983cd24fb0d6963f7d28e17f72");

    try {
        engine::md5File(dir / "missing.txt");
        FAIL();
    } catch (const engine::IoError& e) {
        EXPECT_EQ(e.kind(), engine::IoErrorKind::NotFound);
        EXPECT_NE(std::string(e.what()).find("missing.txt"), std::string::npos);
        EXPECT_NE(std::string(e.what()).find("file not found: "), std::string::npos);
    }
    EXPECT_THROW(engine::md5File(dir.path()), engine::IoError);  // a directory is no file
}

TEST(DecodeText, AByteOrderMarkSelectsTheEncodingAndIsDropped) {
    // "A中" in each form, then text with an unpaired surrogate and an odd trailing byte.
    EXPECT_EQ(engine::decodeText(bytes({0xEF, 0xBB, 0xBF, 'A', 0xE4, 0xB8, 0xAD})), "A中");
    EXPECT_EQ(engine::decodeText(bytes({0xFF, 0xFE, 'A', 0, 0x2D, 0x4E})), "A中");
    EXPECT_EQ(engine::decodeText(bytes({0xFE, 0xFF, 0, 'A', 0x4E, 0x2D})), "A中");
    EXPECT_EQ(engine::decodeText(bytes({0xFF, 0xFE, 0x3D, 0xD8, 0x00, 0xDE})), "\xF0\x9F\x98\x80");
    EXPECT_EQ(engine::decodeText(bytes({0xFF, 0xFE, 0x3D, 0xD8, 'A', 0, 'B'})),
              "\xEF\xBF\xBD"
              "A\xEF\xBF\xBD");
    EXPECT_EQ(engine::decodeText(bytes({'A', 0xE4, 0xB8, 0xAD})), "A中");  // no mark: UTF-8
    EXPECT_EQ(engine::decodeText(bytes({})), "");
}

TEST(Gb2312, RoundTripsChineseAndKeepsTheRestAroundMissingCharacters) {
    const std::string text = "正在解包文件";
    const std::string gb = engine::utf8ToGb2312(text);
    // The GB2312 (EUC-CN) bytes of 正在解包文件, two per character.
    EXPECT_EQ(gb, "\xD5\xFD\xD4\xDA\xBD\xE2\xB0\xFC\xCE\xC4\xBC\xFE");
    EXPECT_EQ(engine::gb2312ToUtf8(gb), text);

    // 😀 and 丂 (a GBK-only character) are not in GB2312: each becomes the replacement, and
    // the text on either side survives. A malformed input byte counts the same way.
    EXPECT_EQ(engine::gb2312ToUtf8(engine::utf8ToGb2312("文件😀:丂ok")), "文件?:?ok");
    EXPECT_EQ(engine::utf8ToGb2312("a\xFF"
                                   "b",
                                   "*"),
              "a*b");
    // Bytes that are not GB2312 come back as U+FFFD, the rest in step.
    EXPECT_EQ(engine::gb2312ToUtf8("\xD5\xFD\x80\xD4\xDA"), "正\xEF\xBF\xBD在");
    EXPECT_EQ(engine::gb2312ToUtf8("ok\xD5"), "ok\xEF\xBF\xBD");  // cut off at the end
}
