// The classes the scripts see, held as data and checked against a state made as the script host
// makes it: every listed class at its module path with its base, kind, functions (with the
// argument counts they accept and the defaults of their trailing parameters), properties (with
// read and write) and constants, and nothing registered that the list lacks.
#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "engine/core/clock.h"
#include "engine/core/engine.h"
#include "engine/lua/bind.h"
#include "engine/lua/state_data.h"
#include "src/bridge/sdk_manager.h"
#include "src/fx/fx_components.h"
#include "src/script/surface/reference/reference.h"
#include "src/ui/wrap_ui.h"
#include "tests/support/log_capture.h"

namespace {

using engine::lua::ClassInfo;
using engine::lua::FunctionKind;
using engine::lua::Lifetime;
using engine::lua::ScriptError;
using engine::lua::StateData;

// Decides two checks in the row test: a Component must be registered with Lifetime::Weak and carry
// an __eq metamethod, and a Plain class must have neither.
enum class Kind { Plain, Component };
// Turned into two expectations later: a getter must exist unless the access is WriteOnly, and a
// setter must exist unless it is ReadOnly. A listed half that is absent and an unlisted half that
// is present both fail.
enum class Access { ReadWrite, ReadOnly, WriteOnly };
constexpr auto RW = Access::ReadWrite, RO = Access::ReadOnly, WO = Access::WriteOnly;

// The counts are compared with the smallest and largest counts over all overloads of the name,
// while the defaults are compared with those of the first overload alone.
struct Fn {
    std::string name;
    int min = 0, max = 0;                    // script arguments accepted, the receiver not counted
    // Compared as text, in parameter order, so the spelling matters: a default registered as 3.0
    // must be listed as 3.0 and not as 3.
    std::vector<std::string> defaults = {};  // Lua texts of the trailing defaults
    bool isStatic = false;
};
struct Prop {
    std::string name;
    Access access = RW;
    bool isStatic = false;
};
// One class. The path does double duty: it is pasted into Lua code as an expression and looked up
// as the registered full name, so it must be valid as both. Functions and properties are the ones
// registered on the class itself; UIButton, for example, does not repeat SetGrey from its base
// UIImage.
struct Row {
    std::string path;
    std::string base;  // "" for none; a platform base by its script name
    Kind kind;
    std::vector<Fn> functions;
    std::vector<Prop> properties = {};
    std::vector<std::pair<std::string, double>> constants = {};
};

// A static function: called with a dot and no receiver, so its counts are taken from the
// registration unchanged.
Fn S(std::string name, int min, int max, std::vector<std::string> d = {}) {
    return {std::move(name), min, max, std::move(d), true};
}
// Constructors are checked as static functions named New. The Component rows list none, so a New
// registered on one of them would be reported as unlisted.
Fn New(int min = 0, int max = 0, std::vector<std::string> d = {}) {
    return {"New", min, max, std::move(d), true};
}
// A static property. The static flag is part of the lookup key in the row test, so an instance
// property of the same name does not satisfy it.
Prop SP(std::string name, Access a) {
    return {std::move(name), a, true};
}
// Instance properties that share one access. Rows with mixed access join several of these lists.
std::vector<Prop> all(std::initializer_list<const char*> names, Access a = RW) {
    std::vector<Prop> out;
    for (const char* n : names) out.push_back({n, a});
    return out;
}
// Appends the lists in argument order. Each argument needs a deducible type, so a bare braced list
// does not compile here; that is why the UIButton row spells out std::vector<Prop> around its
// single static property.
template <class... V>
std::vector<Prop> join(V... v) {
    std::vector<Prop> out;
    (out.insert(out.end(), v.begin(), v.end()), ...);
    return out;
}

// Defaults are held as Lua source text, because they are compared with the text stored in a
// parameter's defaultValue. A nil default is therefore the word nil and still counts as an entry,
// not as a missing one.
const std::string kCall = "nil", kZero = "0", kEmpty = "\"\"";
// Shared by the two hot area rows. UIHotArea uses it as it stands and UIHotArea2 adds three drag
// handlers to it, so a change here alters what both classes must register.
const std::vector<Fn> kDirtyAndPointer = {{"SetAllDirty", 0, 0},      {"SetLayoutDirty", 0, 0},
                                          {"SetVerticesDirty", 0, 0}, {"SetMaterialDirty", 0, 0},
                                          {"OnPointerClick", 1, 1},   {"OnPointerDown", 1, 1},
                                          {"OnPointerUp", 1, 1}};
// Takes the first list by value, so the shared constant passed in stays as it was. For UIHotArea2
// the result is 7 + 3 = 10 functions.
std::vector<Fn> with(std::vector<Fn> a, std::vector<Fn> b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The binding table, module by module.
const std::vector<Row>& table() {
    // Built once, on the first call, and shared by the tests through a reference. A new class
    // needs more than a row here: the error test demands as many error rows as there are table
    // rows, and a new module must also go into the list of the order test.
    static const std::vector<Row> rows = {
        {"FileLoader",
         "",
         Kind::Plain,
         {New(0, 1, {kEmpty}),
          {"LoadWWWText", 3, 5, {kCall, kCall}},
          {"DownloadFileAsync", 5, 7, {kCall, kZero}},
          {"UnZip", 1, 2, {kEmpty}},
          {"DownloadFileWithProgress", 2, 7, {kCall, kCall, kCall, kCall, kZero}},
          {"UnZipResource", 2, 6, {kEmpty, kCall, kCall, "true"}}}},
        {"FileLoaderManager",
         "",
         Kind::Plain,
         {New(1, 1),
          {"SetLocalPath", 1, 1},
          {"SetUnCompressPath", 1, 1},
          {"DownloadFile", 2, 7, {kCall, kCall, kCall, kCall, kZero}},
          {"LoadWWWText", 1, 3, {kCall, kCall}},
          {"UnZipResource", 2, 6, {kEmpty, kCall, kCall, "true"}}},
         {{"mono", RW}}},
        {"ScreenShot",
         "",
         Kind::Plain,
         {New(), S("setup", 3, 3), S("GenerateBlurBlendColorScreenShot", 2, 3, {"3.0"})},
         {SP("bc", RW), SP("gb", RW), SP("sp", RW)}},
        {"SceneLightMgr",
         "engine.Component",
         Kind::Component,
         {},
         all({"_Ambient", "_AmbientIntensity", "_CharDiffuse", "_CharDiffuseIntensity",
              "_CharSpecular", "_CharSpecularIntensity", "_ObjDiffuse", "_ObjDiffuseIntensity",
              "_ObjSpecular", "_ObjSpecularIntensity", "_HarmoneyColor", "_FogEnable", "_FogStart",
              "_FogEnd", "_FogIntensity", "_FogColor1", "_FogColor2", "_FogVaryCenter",
              "_FogVaryRange"})},

        {"Ambrel.Util",
         "",
         Kind::Plain,
         {New(),
          S("Int", 1, 1),
          S("Float", 1, 1),
          S("Long", 1, 1),
          S("Random", 2, 2),
          S("Uid", 1, 1),
          S("GetTime", 0, 0),
          S("Child", 2, 2),
          S("Peer", 2, 2),
          S("md5", 1, 1),
          S("md5file", 1, 1),
          S("ClearChild", 1, 1),
          S("GetRelativePath", 0, 0),
          S("GetFileText", 1, 1),
          S("AppContentPath", 0, 0),
          S("Log", 1, 1),
          S("LogWarning", 1, 1),
          S("LogError", 1, 1),
          S("CheckRuntimeFile", 0, 0),
          S("CheckEnvironment", 0, 0),
          S("AddResSearchPath", 1, 1),
          S("GetResSearchPath", 1, 1)},
         {SP("DataPath", RO), SP("NetAvailable", RO), SP("IsWifi", RO)}},
        {"Ambrel.AppConst",
         "",
         Kind::Plain,
         {New()},
         {SP("AppName", RO), SP("LuaTempDir", RO), SP("ExtName", RO), SP("AssetDir", RO),
          SP("FrameworkRoot", RO), SP("Version", RW), SP("FrameworkPath", RW), SP("PcLuaPath", RW),
          SP("PcResPath", RW)},
         {{"DebugMode", 0},
          {"PlayerMode", 3},
          {"LuaByteMode", 0},
          {"LuaBundleMode", 0},
          {"GameFrameRate", 30}}},
        {"Ambrel.LuaManager",
         "engine.Component",
         Kind::Component,
         {{"InitStart", 0, 0},
          {"DoFile", 1, 1},
          {"LuaDoString", 1, 1},
          {"CallFunction", 2, 2},
          {"LuaGC", 0, 0},
          {"Close", 0, 0}},
         {SP("instance", RW)}},
        {"Ambrel.SDKManager",
         "engine.Component",
         Kind::Component,
         {{"showLogEnable", 1, 1}, {"ucall", 1, 2, {kEmpty}}, {"callToLumo", 1, 1}}},

        {"Korvane.socket.SocketNative",
         "",
         Kind::Plain,
         {New(),
          {"connect", 2, 2},
          {"startReceive", 0, 0},
          {"stopReceive", 0, 0},
          {"handlerRecivePack", 0, 0},
          {"send", 1, 1},
          {"close", 0, 0},
          {"setStatusListener", 1, 1},
          {"setRecivePackListener", 1, 1},
          {"clearListeners", 0, 0}},
         join(all({"receivePackTime", "ip", "port", "isUseDns", "maxBachNum", "closeTimeOut"}),
              all({"isConnect"}, RO))},
        {"Korvane.socket.ByteArray",
         "",
         Kind::Plain,
         {New(),
          {"init", 0, 0},
          {"loadBytes", 1, 2, {kZero}},
          {"readByte", 0, 0},
          {"writeByte", 1, 1},
          {"readBoolean", 0, 0},
          {"writeBoolean", 1, 1},
          {"readShort", 0, 0},
          {"writeShort", 1, 1},
          {"readInt", 0, 0},
          {"writeInt", 1, 1},
          {"readNumber", 0, 0},
          {"writeNumber", 1, 1},
          {"readString", 0, 0},
          {"writeString", 1, 1},
          {"getPosition", 0, 0},
          {"setPosition", 1, 1},
          {"readUByte", 0, 0},
          {"readUShort", 0, 0},
          {"readUInt", 0, 0},
          {"readIntString", 0, 0},
          {"getLength", 0, 0},
          {"getSendBytes", 0, 0},
          {"reSet", 0, 0}}},
        {"Korvane.encrypt.Encrypt",
         "",
         Kind::Plain,
         {New(), {"SetEncryptResKey", 1, 1}, {"EncryptRes", 1, 1}, {"CheckNeedEncryptRes", 1, 1}}},

        {"Korvane.ui.UIData", "engine.Component", Kind::Component, {}, all({"type", "param"})},
        {"Korvane.ui.UIButton",
         "Korvane.ui.UIImage",
         Kind::Component,
         {{"OnPointerClick", 1, 1},
          {"OnPointerDown", 1, 1},
          {"OnPointerUp", 1, 1},
          {"UpdateOriginalPosition", 0, 0}},
         join(all({"onPointerClick", "onPointerDown", "onPointerUp", "Enabled", "ClickScale"}),
              std::vector<Prop>{SP("playAudioFunc", RW)},
              all({"EnableContinuousClick", "StartTriggerTime", "TriggerInterval"}, WO))},
        {"Korvane.ui.UIText",
         "engine.Text",
         Kind::Component,
         {{"GetOutputText", 0, 0}, {"OnPointerClick", 1, 1}},
         join(all({"onLinkClick", "IsLinkText"}), all({"preferredHeight", "preferredWidth"}, RO))},
        {"Korvane.ui.UIImage",
         "engine.Image",
         Kind::Component,
         {{"SetGrey", 1, 1}},
         {SP("GreyShader", RW), SP("GreyETCShader", RW)}},
        {"Korvane.ui.UIScrollContent",
         "engine.Component",
         Kind::Component,
         {},
         all({"onSizeChange", "onPositionChange"})},
        {"Korvane.ui.UIScrollView", "engine.Component", Kind::Component, {}},
        {"Korvane.ui.LinkClickEvent", "(event)", Kind::Plain, {New()}},
        {"Korvane.ui.UIProgressBar",
         "Korvane.ui.UIImage",
         Kind::Component,
         {{"SetSize", 2, 2},
          {"SetMotionSpeed", 1, 1},
          {"SetValue", 2, 4, {"false", "true"}},
          {"dispose", 0, 0}}},
        {"Korvane.ui.UIHotArea", "engine.Graphic", Kind::Component, kDirtyAndPointer,
         all({"onPointerClick", "onPointerDown", "onPointerUp"})},
        {"Korvane.ui.UIHotArea2", "engine.Graphic", Kind::Component,
         with(kDirtyAndPointer, {{"OnBeginDrag", 1, 1}, {"OnDrag", 1, 1}, {"OnEndDrag", 1, 1}}),
         all({"onPointerClick", "onPointerDown", "onPointerUp", "onBeginDrag", "onDrag",
              "onEndDrag"})},
        {"Korvane.ui.LinkImageText",
         "engine.Text",
         Kind::Component,
         {{"SetVerticesDirty", 0, 0}, {"OnPointerClick", 1, 1}},
         join(all({"m_positionList", "funLoadSprite", "textHeight", "onLinkClick"}),
              all({"preferredHeight", "preferredWidth"}, RO))},
        {"Korvane.ui.HrefClickEvent", "(event)", Kind::Plain, {New()}},

        {"Game.Scene.SceneData",
         "engine.Component",
         Kind::Component,
         {},
         all({"objType", "objId"})},
        {"Game.Scene.ScreenSoft",
         "engine.Component",
         Kind::Component,
         {{"Init", 4, 4}},
         all({"_BloomIntensity", "_Threshold", "_Range", "_Minus", "_Center", "_Smoothness",
              "_Color", "_VignetteIntensity"})},
    };
    return rows;
}

// Where the running registrations knowingly go beyond the table, each with its reason. A class
// whose base the table names "(event)" is an event with one integer argument: the toolkit has no
// event base class, so the event's own members sit on the class itself.
const std::set<std::string>& knownExtras() {
    // An entry is either a class's full name or a class path followed by a member name. It only
    // silences the report of something registered but not listed; it does not demand that the
    // thing exists. A class exempted by name has no row, so its members are not compared with
    // anything.
    static const std::set<std::string> extras = {
        // Bounds on a frame's size, added to refuse oversized frames; scripts may tune them.
        "Korvane.socket.SocketNative.maxSendBytes",
        "Korvane.socket.SocketNative.maxReceiveBytes",
        "Korvane.ui.LinkClickEvent.AddListener",
        "Korvane.ui.LinkClickEvent.RemoveListener",
        "Korvane.ui.LinkClickEvent.RemoveAllListeners",
        "Korvane.ui.LinkClickEvent.Invoke",
        "Korvane.ui.HrefClickEvent.AddListener",
        "Korvane.ui.HrefClickEvent.RemoveListener",
        "Korvane.ui.HrefClickEvent.RemoveAllListeners",
        "Korvane.ui.HrefClickEvent.Invoke",
        // The argument-less event behind UIScrollContent.onSizeChange, which the table names
        // by its member only.
        "Korvane.ui.UIEvent",
        // The hot update's module, beside the classes of the table: signed manifests,
        // resumable downloads, an atomic switch and the rollback of a failed first start.
        "Ambrel.Update",
        // Scripts' own zones in the frame trace.
        "Ambrel.Profile",
        "Ambrel.Profile.Begin",
        "Ambrel.Profile.End",
    };
    return extras;
}

// The test framework makes a new fixture for each test, so each starts with its own engine and
// script state, and Lua globals set by one test, such as dead or sdk, are not seen by another.
class Surface : public ::testing::Test {
  protected:
    Surface() {
        Ambrel::registerFxComponents(engine.registry());
        Korvane::ui::registerUIComponents(engine.registry());
        state = Ambrel::scriptHostState();
        L = state->L();
    }
    // The script state goes while the engine, the clock and the log capture still exist. The
    // declaration order below gives the same result; keep both in step if members are moved.
    ~Surface() override { state.reset(); }

    std::vector<engine::lua::Value> run(const std::string& code) { return state->doString(code); }
    // Runs the code and hands back the text of the script error it raises. Code that succeeds
    // gives a fixed phrase instead, so a comparison with an expected message fails readably. Other
    // exception types are not caught and fail the test by themselves.
    std::string error(const std::string& code) {
        try {
            run(code);
        } catch (const ScriptError& e) {
            return e.text();
        }
        return "(no error)";
    }

    // Declared first, so it exists before the engine and the state are made and outlives them. The
    // edge case test also reads its entries to find the bridge's callback text.
    testing_support::LogCapture quiet;  // the state's notes on native modules it lacks
    // Must stay above the engine, which is given its address on construction.
    engine::ManualClock clock;
    engine::Engine engine{&clock};
    std::unique_ptr<engine::lua::State> state;
    // Borrowed from the state above and invalid once that is reset.
    lua_State* L = nullptr;
};

// Whatever is neither a method nor a metamethod reads as static. The table can only expect static
// or method, so listing a metamethod there would fail on its kind.
std::string kindOf(FunctionKind k) {
    return k == FunctionKind::Method ? "method" : k == FunctionKind::Meta ? "meta" : "static";
}

// Compares each row in both directions: what is listed must be registered in the same form, and
// what is registered on that class must be listed or be a known extra. Classes with no row at all
// are left to the next test.
TEST_F(Surface, EveryRowIsRegisteredAsListedAndNothingElse) {
    StateData& stateData = StateData::of(L);
    for (const Row& row : table()) {
        SCOPED_TRACE(row.path);
        // The scripts' view: the class table at its module path.
        EXPECT_EQ(run("return type(" + row.path + ")").at(0).asString(), "table");
        const ClassInfo* info = stateData.findByName(row.path);
        // A fatal check, as the pointer is used from here on. It ends the whole test, so rows
        // after a missing class go unchecked until that one is mended.
        ASSERT_NE(info, nullptr) << "not registered";

        std::string base = info->base ? info->base->fullName : "";
        // The event marker is not a real base: such a class must be registered with no base at
        // all.
        EXPECT_EQ(base, row.base == "(event)" ? "" : row.base);
        EXPECT_EQ(info->lifetime == Lifetime::Weak, row.kind == Kind::Component);
        // Three values pile up on the Lua stack: the metatable, then __eq, then __tostring. That
        // is why the second lookup finds the metatable at -2 and why three are popped at the end.
        // Another lookup in between would shift both numbers.
        lua_rawgeti(L, LUA_REGISTRYINDEX, info->metatable);
        lua_getfield(L, -1, "__eq");
        EXPECT_EQ(!lua_isnil(L, -1), row.kind == Kind::Component) << "__eq";
        lua_getfield(L, -2, "__tostring");
        EXPECT_FALSE(lua_isnil(L, -1)) << "__tostring";
        lua_pop(L, 3);

        std::set<std::string> listed;
        for (const Fn& fn : row.functions) {
            SCOPED_TRACE(fn.name);
            // Remembers the name for the reverse check after the loop, which reports registered
            // functions that are not in this set.
            listed.insert(fn.name);
            auto it = info->functions.find(fn.name);
            ASSERT_NE(it, info->functions.end()) << "missing function";
            const auto& set = *it->second;
            EXPECT_EQ(kindOf(set.kind()), fn.isStatic ? "static" : "method");
            // The registered counts of a method include the receiver, while the table leaves it
            // out. UnZip, listed as 1 to 2, must therefore be registered as 2 to 3; a static
            // function needs no correction.
            const int receiver = set.kind() == FunctionKind::Method ? 1 : 0;
            // Finds the outer range over all overloads. Overloads taking 1 and 3 arguments would
            // come out as 1 to 3, so the table describes the extremes and not each count in
            // between.
            int lo = INT_MAX, hi = 0;
            for (const auto& o : set.overloads()) {
                lo = std::min(lo, o->minArgs - receiver);
                hi = std::max(hi, o->maxArgs - receiver);
            }
            EXPECT_EQ(lo, fn.min);
            EXPECT_EQ(hi, fn.max);
            std::vector<std::string> defaults;
            // Parameters without a default are passed over, so only the trailing ones remain.
            // UnZipResource accepts 2 to 6 arguments and accordingly lists four texts.
            for (const auto& p : set.overloads().front()->params)
                if (p.defaultValue) defaults.push_back(*p.defaultValue);
            EXPECT_EQ(defaults, fn.defaults);
        }
        for (const auto& [name, set] : info->functions)
            if (!listed.count(name) && !knownExtras().count(row.path + "." + name))
                ADD_FAILURE() << row.path << "." << name << " is registered but not listed";

        // Keyed by name and whether the property is static. Accessors are registered one by one as
        // getters or setters, and this folds them into one entry per property: IsWifi, static and
        // read-only, must become (true, false).
        std::map<std::pair<std::string, bool>, std::pair<bool, bool>> running;  // get, set
        for (const auto& a : info->accessors) {
            // A key seen for the first time starts as (false, false), so a half that no accessor
            // supplies stays false.
            auto& gs = running[{a->name, !a->instance}];
            (a->getter ? gs.first : gs.second) = true;
        }
        for (const Prop& p : row.properties) {
            SCOPED_TRACE(p.name);
            auto it = running.find({p.name, p.isStatic});
            ASSERT_NE(it, running.end()) << "missing property";
            EXPECT_EQ(it->second.first, p.access != WO) << "getter";
            EXPECT_EQ(it->second.second, p.access != RO) << "setter";
            // Removing each matched property leaves only the unlisted ones for the loop below. It
            // also means a property listed twice in a row fails the second time as missing.
            running.erase(it);
        }
        for (const auto& [key, gs] : running)
            if (!knownExtras().count(row.path + "." + key.first))
                ADD_FAILURE() << row.path << "." << key.first << " is registered but not listed";

        // Read through Lua and not from the registration, so this checks the value that a script
        // gets, compared exactly.
        for (const auto& [name, value] : row.constants)
            EXPECT_EQ(run("return " + row.path + "." + name).at(0).asNumber(), value) << name;
        // Assigning to a constant must raise an error that names it. If the write went through,
        // the helper's fixed phrase would come back, and that contains none of these names.
        for (const auto& [name, value] : row.constants)
            EXPECT_THAT(error(row.path + "." + name + " = 1"), ::testing::HasSubstr(name));
    }
}

// Goes from the registrations to the table, the direction the row test cannot cover: a class
// registered without a row shows up only here. Names under engine. are left out because the table
// uses them only as bases.
TEST_F(Surface, EveryShellClassIsARow) {
    std::set<std::string> rows;
    for (const Row& r : table()) rows.insert(r.path);
    for (const ClassInfo* c : StateData::of(L).classes())
        if (!c->fullName.starts_with("engine.") && !rows.count(c->fullName) &&
            !knownExtras().count(c->fullName))
            ADD_FAILURE() << c->fullName << " is registered but not listed";
}

TEST_F(Surface, ModulesComeInTheTablesOrder) {
    std::vector<std::string> order;
    for (const ClassInfo* c : StateData::of(L).classes()) {
        // The module is everything before the last dot, so Korvane.socket.ByteArray belongs to
        // Korvane.socket, and a name without a dot belongs to the global module, written as an
        // empty text.
        auto dot = c->fullName.rfind('.');
        std::string m = dot == std::string::npos ? "" : c->fullName.substr(0, dot);
        // Only neighbouring repeats are merged. A module whose classes are registered in two
        // separate runs appears twice and fails the comparison.
        if (order.empty() || order.back() != m) order.push_back(m);
    }
    // The engine's modules sit between the global module and "Ambrel".
    std::vector<std::string> shell;
    // The engine's modules are dropped after the merging, not before, so a module split in two by
    // engine classes still counts twice. The prefix has no dot because the module of
    // engine.Component is plain engine.
    for (auto& m : order)
        if (!m.starts_with("engine")) shell.push_back(m);
    EXPECT_EQ(shell, (std::vector<std::string>{"", "Ambrel", "Korvane.socket", "Korvane.encrypt",
                                               "Korvane.ui", "Game.Scene"}));
}

// One member of every class: a wrong argument count, and a nil receiver (or a destroyed one).
struct ErrorRow {
    std::string cls;
    std::string badCount;  // a call whose count fits nothing
    // The complete message, compared for equality. Empty means the count check is skipped for this
    // class.
    std::string countText;
    // Empty skips the receiver check, as for classes with only static functions.
    std::string nilUse;  // a use on a nil or destroyed receiver; `dead` is a destroyed instance
    std::string nilText;
};

TEST_F(Surface, ArityAndNilReceiverTextsOfEveryClass) {
    // A wrong count on a constructor is worded differently from one on any other function, and
    // both are followed by the full path of the function.
    const std::string inv = "invalid arguments to method: ",
                      ctor = "invalid arguments to ctor method: ";
    // This message names the bare member, without the class path.
    auto nilOf = [](const std::string& m) { return "attempt to index " + m + " on a nil value"; };
    // Calls use a dot and pass the receiver by hand, so nil can stand in its place. Some bad calls
    // have both a nil receiver and a wrong count, such as UpdateOriginalPosition(nil, 1), and they
    // expect the count message: the count is judged before the receiver. The receiver uses
    // therefore need a count that fits, as in ucall(nil, 1).
    const std::vector<ErrorRow> rows = {
        {"FileLoader", "FileLoader.New('a', 'b')", ctor + "FileLoader.New",
         "FileLoader.UnZip(nil, 'z')", nilOf("UnZip")},
        {"FileLoaderManager", "FileLoaderManager.New()", ctor + "FileLoaderManager.New",
         "FileLoaderManager.SetLocalPath(nil, 'p')", nilOf("SetLocalPath")},
        {"ScreenShot", "ScreenShot.GenerateBlurBlendColorScreenShot()",
         inv + "ScreenShot.GenerateBlurBlendColorScreenShot", "", ""},
        {"SceneLightMgr", "SceneLightMgr.New()", "", "local x = dead._FogStart",
         nilOf("_FogStart")},
        {"Ambrel.Util", "Ambrel.Util.md5()", inv + "Ambrel.Util.md5", "", ""},
        {"Ambrel.AppConst", "Ambrel.AppConst.New(1)", ctor + "Ambrel.AppConst.New", "", ""},
        {"Ambrel.LuaManager", "Ambrel.LuaManager.DoFile(nil)", inv + "Ambrel.LuaManager.DoFile",
         "Ambrel.LuaManager.LuaGC(nil)", nilOf("LuaGC")},
        {"Ambrel.SDKManager", "Ambrel.SDKManager.ucall(nil)", inv + "Ambrel.SDKManager.ucall",
         "Ambrel.SDKManager.ucall(nil, 1)", nilOf("ucall")},
        {"Korvane.socket.SocketNative", "Korvane.socket.SocketNative.New(1)",
         ctor + "Korvane.socket.SocketNative.New", "Korvane.socket.SocketNative.close(nil)",
         nilOf("close")},
        {"Korvane.socket.ByteArray", "Korvane.socket.ByteArray.New():loadBytes()",
         inv + "Korvane.socket.ByteArray.loadBytes", "Korvane.socket.ByteArray.readInt(nil)",
         nilOf("readInt")},
        {"Korvane.encrypt.Encrypt", "Korvane.encrypt.Encrypt.New():EncryptRes()",
         inv + "Korvane.encrypt.Encrypt.EncryptRes",
         "Korvane.encrypt.Encrypt.SetEncryptResKey(nil, 'k')", nilOf("SetEncryptResKey")},
        {"Korvane.ui.UIData", "", "", "local x = dead.param", nilOf("param")},
        {"Korvane.ui.UIButton", "Korvane.ui.UIButton.UpdateOriginalPosition(nil, 1)",
         inv + "Korvane.ui.UIButton.UpdateOriginalPosition", "dead.StartTriggerTime = 1",
         nilOf("StartTriggerTime")},
        {"Korvane.ui.UIText", "Korvane.ui.UIText.GetOutputText(nil, 1)",
         inv + "Korvane.ui.UIText.GetOutputText", "Korvane.ui.UIText.GetOutputText(nil)",
         nilOf("GetOutputText")},
        {"Korvane.ui.UIImage", "Korvane.ui.UIImage.SetGrey(nil)",
         inv + "Korvane.ui.UIImage.SetGrey", "Korvane.ui.UIImage.SetGrey(nil, true)",
         nilOf("SetGrey")},
        {"Korvane.ui.UIScrollContent", "", "", "dead.onPositionChange = nil",
         nilOf("onPositionChange")},
        {"Korvane.ui.UIScrollView", "", "", "", ""},
        {"Korvane.ui.LinkClickEvent", "Korvane.ui.LinkClickEvent.New(1)",
         ctor + "Korvane.ui.LinkClickEvent.New", "", ""},
        {"Korvane.ui.UIProgressBar", "Korvane.ui.UIProgressBar.SetValue(nil, 1)",
         inv + "Korvane.ui.UIProgressBar.SetValue", "Korvane.ui.UIProgressBar.dispose(nil)",
         nilOf("dispose")},
        {"Korvane.ui.UIHotArea", "Korvane.ui.UIHotArea.SetAllDirty(nil, 1)",
         inv + "Korvane.ui.UIHotArea.SetAllDirty", "Korvane.ui.UIHotArea.SetAllDirty(nil)",
         nilOf("SetAllDirty")},
        {"Korvane.ui.UIHotArea2", "Korvane.ui.UIHotArea2.OnDrag(nil)",
         inv + "Korvane.ui.UIHotArea2.OnDrag", "Korvane.ui.UIHotArea2.OnDrag(nil, nil)",
         nilOf("OnDrag")},
        {"Korvane.ui.LinkImageText", "Korvane.ui.LinkImageText.SetVerticesDirty(nil, 1)",
         inv + "Korvane.ui.LinkImageText.SetVerticesDirty", "local x = dead.textHeight",
         nilOf("textHeight")},
        {"Korvane.ui.HrefClickEvent", "Korvane.ui.HrefClickEvent.New(1)",
         ctor + "Korvane.ui.HrefClickEvent.New", "", ""},
        {"Game.Scene.SceneData", "", "", "dead.objId = 3", nilOf("objId")},
        {"Game.Scene.ScreenSoft", "Game.Scene.ScreenSoft.Init(nil)",
         inv + "Game.Scene.ScreenSoft.Init", "Game.Scene.ScreenSoft.Init(nil, nil, nil, nil, nil)",
         nilOf("Init")},
    };
    // Forces a new table row to bring its error row along, with empty texts where nothing applies.
    // Only the numbers are compared, not the class names.
    ASSERT_EQ(rows.size(), table().size());
    for (const ErrorRow& r : rows) {
        SCOPED_TRACE(r.cls);
        if (!r.countText.empty()) {
            EXPECT_EQ(error(r.badCount), r.countText);
        }
        if (r.nilUse.empty()) continue;
        // The letters themselves choose the path, so a use on a plain nil must not contain this
        // word anywhere, not even inside a longer name.
        if (r.nilUse.find("dead") == std::string::npos) {
            EXPECT_EQ(error(r.nilUse), r.nilText);
            continue;
        }
        // A component of the class on an object destroyed at once.
        const std::string name = r.cls.substr(r.cls.rfind('.') + 1);
        // The component is stored in a global so that the later chunks can reach it; a local would
        // vanish with this one. Each row that needs it overwrites the previous instance.
        run("local o = engine.SceneObject.New('dying')\n"
            "dead = o:AddComponent('" +
            name +
            "')\n"
            "o:Destroy()");
        // The checks look at the component after a frame has passed. The edge case test makes the
        // same nil comparison straight after Destroy, with no step between.
        engine.step(0.02);
        EXPECT_TRUE(run("return getmetatable(dead).__eq(dead, nil)").at(0).asBool());
        EXPECT_EQ(error(r.nilUse), r.nilText);
    }
}

TEST_F(Surface, EdgeCasesOfTheTable) {
    auto& driver = engine.createObject("Driver");
    // The desktop's native layer answers with an empty text and echoes code and data back as
    // a callback text, which the bridge writes to the log.
    auto& sdk = driver.addComponent<Ambrel::SDKManager>();
    // Native objects are handed over as a call argument, so a small Lua function stores this one
    // in the global that the ucall case uses.
    run("function give(v) sdk = v end");
    state->callFunction("give", {engine::lua::Value::object(&sdk)});

    // Without an error text the code must return true; with one it must raise an error that
    // contains it.
    struct Case {
        const char* what;
        const char* code;  // returns true, or raises `error`
        const char* error = nullptr;
    };
    // In the first case, five bytes loaded from position 2 leave a length of 3, while leaving the
    // position out must act like passing 0. The ucall case does double duty: its code 7 and its
    // missing data are what the log check after the loop looks for, so that check depends on it.
    const Case cases[] = {
        {"loadBytes without a start position loads from 0", R"(
            local a, b = Korvane.socket.ByteArray.New(), Korvane.socket.ByteArray.New()
            a:loadBytes('\1\2\3\4\5')
            b:loadBytes('\1\2\3\4\5', 0)
            local c = Korvane.socket.ByteArray.New()
            c:loadBytes('\1\2\3\4\5', 2)
            return a:getLength() == 5 and a:getPosition() == b:getPosition()
               and a:readByte() == 1 and b:readByte() == 1 and c:getLength() == 3)"},
        {"ucall without data sends an empty text", "return sdk:ucall(7) == ''"},
        {"isConnect is read", "return Korvane.socket.SocketNative.New().isConnect == false"},
        {"isConnect is not assigned", "Korvane.socket.SocketNative.New().isConnect = true",
         "isConnect"},
        {"StartTriggerTime is assigned and reads nothing", R"(
            local b = engine.SceneObject.New('b'):AddComponent('UIButton')
            b.StartTriggerTime = 0.5
            return b.StartTriggerTime == nil)"},
        {"a destroyed button equals nil", R"(
            local o = engine.SceneObject.New('gone')
            gone = o:AddComponent('UIButton')
            gone2 = engine.SceneObject.New('kept'):AddComponent('UIButton')
            o:Destroy()
            -- Lua asks __eq only between two objects: scripts compare with nil through it.
            local eq = getmetatable(gone).__eq
            return eq(gone, nil) and not eq(gone2, nil) and gone ~= gone2)"},
        {"FileLoaderManager.New needs its path", "FileLoaderManager.New()",
         "invalid arguments to ctor method: FileLoaderManager.New"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.error) {
            EXPECT_THAT(error(c.code), ::testing::HasSubstr(c.error));
            continue;
        }
        // Code that returns nothing fails too, because at() throws on an empty result.
        EXPECT_TRUE(run(c.code).at(0).asBool());
    }
    engine.step(0.02);  // the callback text arrives
    bool echoed = false;
    // One matching entry is enough. It must begin with the callback's name, while the two fields
    // may come in either order. The code is expected in quotes, as text, although the script
    // passed the number 7.
    for (const auto& e : quiet.entries())
        echoed |= e.text.find("callToLumo:") == 0 &&
                  e.text.find("\"data\":\"\"") != std::string::npos &&
                  e.text.find("\"code\":\"7\"") != std::string::npos;
    EXPECT_TRUE(echoed);
}

// What a reader of the reference needs of every registration: a line of help for each function
// (metamethods included) with its parameters named, and for each property of a component the
// help its declaration gives.
TEST_F(Surface, EveryFunctionAndComponentPropertyIsDescribed) {
    const ClassInfo* component = StateData::of(L).findByName("engine.Component");
    ASSERT_NE(component, nullptr);
    // Covers the engine's own classes as well as those in the table, so a function added to the
    // engine without help fails here too.
    for (const ClassInfo* c : StateData::of(L).classes()) {
        for (const auto& [name, set] : c->functions) {
            if (name.starts_with('[')) continue;  // an indexer has no name of its own
            for (const auto& o : set->overloads()) {
                EXPECT_FALSE(o->help.empty()) << c->fullName << "." << name << " has no help";
                for (std::size_t i = 0; i < o->params.size(); ++i) {
                    // The index is raised by one so that the message counts parameters from 1. For
                    // a method the receiver is looked at as well if it is among the registered
                    // parameters.
                    EXPECT_FALSE(o->params[i].name.empty())
                        << c->fullName << "." << name << ": parameter " << i + 1 << " unnamed";
                }
            }
        }
        // Property help is demanded of engine.Component and its descendants only. The base is
        // compared by itself, so it is covered whatever derivesFrom answers for a class and
        // itself.
        if (c != component && !c->derivesFrom(component)) continue;
        for (const auto& a : c->accessors) {
            // Static properties are exempt from this rule.
            if (!a->instance) continue;
            EXPECT_FALSE(a->help.empty()) << c->fullName << "." << a->name << " has no help";
        }
    }
}

// The callbacks' arguments reach the editor's annotations.
TEST_F(Surface, AnnotationsNameParametersAndCallbackArguments) {
    // Maps each generated file's name to its text; at() makes a missing file fail the test.
    const auto files = Ambrel::scriptReference(L);
    const std::string& lua = files.at("ambrel.lua");
    // A text ending in a line break pins the end of the annotation as well; the two listener texts
    // leave the rest of their line open. An optional parameter is marked with a question mark and
    // has its default written after the type.
    for (const char* line :
         {"---@param url string\n",
          "---@param progressCallBack? fun(one: integer, target: any, "
          "percent: integer)|nil @ default nil\n",
          "---@param listener fun(status: integer)", "---@param listener fun(link: integer)"})
        EXPECT_THAT(lua, ::testing::HasSubstr(line));
    const std::string& md = files.at("Korvane.ui.md");
    // The engine objects' paragraph once for the page, not once per class.
    std::size_t count = 0;
    // Counts each occurrence by searching again one character past the last hit. Zero fails as
    // well as two, so the paragraph must be present and not repeated.
    for (auto at = md.find("compares identity"); at != std::string::npos;
         at = md.find("compares identity", at + 1))
        ++count;
    EXPECT_EQ(count, 1u);
}

// The committed reference is what the registrations give now.
TEST_F(Surface, ReferenceIsUpToDate) {
    auto files = Ambrel::scriptReference(L);
    // The annotation file is Lua the language server parses: it must at least compile.
    const std::string& annotations = files.at("ambrel.lua");
    // Compiles the text without running it. Either outcome leaves one value on the stack: the
    // compiled chunk, popped below, or the error message, which is printed when the check fails.
    ASSERT_EQ(luaL_loadbuffer(L, annotations.data(), annotations.size(), "ambrel.lua"), 0)
        << lua_tostring(L, -1);
    lua_pop(L, 1);
    const std::filesystem::path dir = std::filesystem::path(AMBREL_SOURCE_DIR) / "docs/script-api";
    // Starts as all names in the directory and loses each one that is still generated, so what
    // remains at the end is stale.
    std::set<std::string> committed;
    // Iterating over a directory that does not exist would throw. With this guard the set stays
    // empty, and the loop below goes on to compare the generated files.
    if (std::filesystem::is_directory(dir))
        for (const auto& e : std::filesystem::directory_iterator(dir))
            committed.insert(e.path().filename().string());
    for (const auto& [name, content] : files) {
        // Opened in binary so that line endings are compared byte for byte. A file that cannot be
        // opened reads as an empty text, so a page not yet committed is reported as out of date,
        // with the command to regenerate it.
        std::ifstream in(dir / name, std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(text, content) << (dir / name).string() << " is out of date; regenerate with: "
                                 << Ambrel::kReferenceCommand;
        committed.erase(name);
    }
    // A page whose module has gone, or any other entry placed in this directory by hand, fails
    // here, so it must hold generated files only.
    for (const auto& name : committed)
        ADD_FAILURE() << (dir / name).string()
                      << " is no longer generated; regenerate with: " << Ambrel::kReferenceCommand;
}

}  // namespace
