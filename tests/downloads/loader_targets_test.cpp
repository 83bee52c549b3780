// The `target` a script hands to a loader: any script value, handed back to every callback as
// itself, and let go of once the loader is gone.
#include <gmock/gmock.h>

#include "tests/support/chain_fixture.h"

using namespace chain_test;

namespace {

class LoaderTargetsTest : public ChainTest {
  protected:
    fs::path dir;

    void SetUp() override {
        ChainTest::SetUp();
        startPlatform(engine::RuntimePlatform::IPhone);
        engine->loadScene("InitScene");
        ASSERT_TRUE(runUntilStarted());
        dir = root / "files";
        writeFile(dir / "text.txt", "body");
        // A small archive for the synchronous unpacking road.
        ASSERT_EQ(testing_support::run({"zip", "-q", "pack.zip", "text.txt"}, dir), 0);
        host()->LuaDoString(R"(
            seen, probe = {}, setmetatable({}, { __mode = "k" })
            -- Each callback notes whether its target is the very value it was given.
            function expect(target, tag)
              probe[target] = tag
              return function(...)
                local args = { ... }
                local got = args[1] == 1 and args[2] or args[1]
                seen[#seen + 1] = tag .. (rawequal(got, target) and ":same" or ":other")
              end
            end
            function seenText() return table.concat(seen, ",") end
            function probed() local n = 0 for _ in pairs(probe) do n = n + 1 end return n end
        )");
    }
    void lua(const std::string& code) { host()->LuaDoString(code); }
    // As a Lua string literal.
    std::string path(const std::string& name) { return luaPath(dir / name); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) engine->step(0.01);
    }
};

TEST_F(LoaderTargetsTest, EveryKindOfTargetComesBackAsItself) {
    const std::string url = luaString("file://" + (dir / "text.txt").string());
    const std::string out = luaString((dir / "out").string() + "/");
    lua(R"(
        local owner = { name = "panel" }
        function owner:load(m)
          m:LoadWWWText()" +
        url + R"(, expect(self, "managerText"), self)
        end
        local m = FileLoaderManager.New()" +
        luaPath(dir) + R"()
        owner:load(m)
        local co = coroutine.create(function() end)
        local ud = newproxy(true)
        FileLoader.New():LoadWWWText(m.mono, )" +
        url + R"(, "", expect(co, "loaderText"), co)
        FileLoader.New():DownloadFileAsync(m.mono, )" +
        url + R"(, )" + path("copy.txt") + R"(, expect(ud, "download"), ud)
        local t = {}
        m:UnZipResource("pack.zip", )" +
        path("pack.zip") + R"(, )" + out + R"(, expect(t, "unzip"), t, false)
    )");
    frames(3);
    EXPECT_EQ(script("seenText").asString(),
              "unzip:same,managerText:same,loaderText:same,download:same");
}

TEST_F(LoaderTargetsTest, TargetsAreLetGoOnceTheLoaderIsGone) {
    const std::string url = luaString("file://" + (dir / "text.txt").string());
    lua(R"(
        local m = FileLoaderManager.New()" +
        luaPath(dir) + R"()
        for i = 1, 3 do
          local t = { i = i }
          m:LoadWWWText()" +
        url + R"(, expect(t, "t" .. i), t)
        end
        local l = FileLoader.New()
        local u = {}
        l:UnZipResource("pack.zip", )" +
        path("pack.zip") + R"(, )" + luaString((dir / "out").string() + "/") +
        R"(, expect(u, "u"), u, false)
    )");
    EXPECT_EQ(script("probed").asInt(), 4);
    frames(3);
    EXPECT_EQ(script("seenText").asString(), "u:same,t1:same,t2:same,t3:same");
    // The loaders were collectable once their tasks ended; after a frame (references of the
    // shell are given back after every frame) nothing holds the targets any more.
    host()->LuaGC();
    frames(1);
    host()->LuaGC();
    EXPECT_EQ(script("probed").asInt(), 0);
}

}  // namespace
