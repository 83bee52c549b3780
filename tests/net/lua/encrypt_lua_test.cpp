// The scrambler from scripts: a marked resource restored, unmarked input handed back, and the
// three forms a byte array comes in.
#include "tests/net/lua/net_lua_fixture.h"

namespace net_lua_test {
namespace {

// SetUp runs before each test, so every test starts with a new `e` that has no marker yet.
class EncryptLuaTest : public NetLuaTest {
  protected:
    void SetUp() override {
        // marked(name, n, key, payload): a resource scrambled as the makers' tool does it.
        run(R"(
            function marked(name, n, key, payload)
              local a = ByteArray.New()
              a:writeString(name)
              a:writeInt(n)
              a:writeShort(#key)
              for i = 1, #key do a:writeByte(key:byte(i)) end
              for i = 1, #payload do
                local b = payload:byte(i)
                if i <= n then b = bit.bxor(b, key:byte((i - 1) % #key + 1)) end
                a:writeByte(b)
              end
              return a:getSendBytes()
            end
            e = Encrypt.New()
        )");
    }
};

TEST_F(EncryptLuaTest, RestoresMarkedResources) {
    run(R"(
        e:SetEncryptResKey("res")
        m = marked("res", 7, "xyz", "payload-tail")
        out = e:EncryptRes(m)
        fromString = e:EncryptRes(tostring(m))
    )");
    // Checked after restoring: `m` is still marked, so EncryptRes worked on a copy of its bytes.
    EXPECT_TRUE(eval("e:CheckNeedEncryptRes(m)").asBool());
    EXPECT_TRUE(eval("e:CheckNeedEncryptRes(tostring(m))").asBool());
    EXPECT_EQ(str("type(out)"), lua_test::kBytesType);
    EXPECT_EQ(str("tostring(out)"), "payload-tail");
    EXPECT_EQ(str("tostring(fromString)"), "payload-tail");
    // String input also gives a byte-array object, so callers get one result type for both forms.
    EXPECT_EQ(str("type(fromString)"), lua_test::kBytesType);
}

TEST_F(EncryptLuaTest, UnmarkedInputComesBackAsItIs) {
    run(R"(
        e:SetEncryptResKey("res")
        plain = engine.Bytes.New("not scrambled")
        same = e:EncryptRes(plain)
        copy = e:EncryptRes("not scrambled")
    )");
    // An unmarked byte-array object is returned itself, not as an equal copy. A string can't be,
    // so it comes back converted.
    EXPECT_TRUE(eval("rawequal(same, plain)").asBool());
    EXPECT_EQ(str("type(copy)"), lua_test::kBytesType);
    EXPECT_EQ(str("tostring(copy)"), "not scrambled");
    EXPECT_TRUE(eval("e:EncryptRes(nil) == nil").asBool());
    EXPECT_FALSE(eval("e:CheckNeedEncryptRes(plain)").asBool());
    EXPECT_FALSE(eval("e:CheckNeedEncryptRes(nil)").asBool());
    // Without a marker nothing is marked.
    EXPECT_FALSE(eval("Encrypt.New():CheckNeedEncryptRes(marked('res', 0, '', 'x'))").asBool());
}

TEST_F(EncryptLuaTest, AnEmptyMarkerMatchesEveryArrayButNoneAtAll) {
    run("e:SetEncryptResKey(nil)");
    EXPECT_TRUE(eval("e:CheckNeedEncryptRes('')").asBool());
    EXPECT_TRUE(eval("e:CheckNeedEncryptRes(engine.Bytes.New(''))").asBool());
    EXPECT_FALSE(eval("e:CheckNeedEncryptRes(nil)").asBool());
    // The header is then read from offset 0: n = 0, K = 0, payload "ok".
    EXPECT_EQ(str("tostring(e:EncryptRes('\\0\\0\\0\\0\\0\\0ok'))"), "ok");
}

TEST_F(EncryptLuaTest, BadHeadersAndArgumentsAreScriptErrors) {
    run("e:SetEncryptResKey('res')");
    struct Case {
        const char* code;
        const char* text;
    };
    // The name takes 2 + 3 bytes, so cutting at 7 stops in the middle of the four-byte n. In the
    // second case n is 9 while "short" has only five bytes.
    const Case cases[] = {
        {"e:EncryptRes(marked('res', 0, '', ''):ToString():sub(1, 7))",
         "Encrypt.EncryptRes: the input ends inside the header (7 bytes)"},
        {"e:EncryptRes(marked('res', 9, 'k', 'short'))",
         "Encrypt.EncryptRes: 9 scrambled bytes announced, but the payload has 5"},
        {"Encrypt.New(1)", "invalid arguments to ctor method: Korvane.encrypt.Encrypt.New"},
        {"e:EncryptRes()", "invalid arguments to method: Korvane.encrypt.Encrypt.EncryptRes"},
        {"e:CheckNeedEncryptRes(1)",
         "bad argument #2 to 'Korvane.encrypt.Encrypt.CheckNeedEncryptRes' (bytes expected, got "
         "number)"},
    };
    for (const auto& c : cases) EXPECT_EQ(error(c.code), c.text) << c.code;
    // The marker is kept.
    EXPECT_EQ(str("tostring(e:EncryptRes(marked('res', 2, 'k', 'ab')))"), "ab");
}

}  // namespace
}  // namespace net_lua_test
