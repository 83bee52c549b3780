// The binding toolkit, through a small sample class registered as shell classes are.
#include <gmock/gmock.h>

#include "tests/engine/lua/sample.h"
#include "tests/support/lua_fixture.h"

using namespace lua_test;
using ::testing::HasSubstr;

namespace {

// Runs short scripts against the Test.* classes that bindSamples registers and checks the outcome
// from both sides: returned values and error texts on the script side, Counters, Sample's statics
// and widget references on the C++ side. The fixture registers the samples anew for each test and
// empties Sample::kept around it, because that static would otherwise carry an object from one
// test into the next. Tests that need classes of their own derive from LuaTest instead and
// register local structs under other names.
class BindingTest : public LuaTest {
  protected:
    // The state must be open before this runs, since bindSamples registers into L() straight away.
    void SetUp() override {
        bindSamples(L());
        Sample::kept.reset();
    }
    // Lets go of the kept object while the fixture's engine and state still exist; left to the
    // static, it would outlive both.
    void TearDown() override { Sample::kept.reset(); }
    // Gives a test two handles on one component: the C++ reference returned and the script global
    // of the given name. A test can so change or destroy the widget from C++ and watch what
    // scripts see. lua_setglobal pops the pushed value, which leaves the Lua stack as it was.
    Widget& widget(const std::string& global) {
        auto& o = engine.createObject("holder");
        auto& w = o.addComponent<Widget>();
        Value::object(&w).push(L());
        lua_setglobal(L(), global.c_str());
        return w;
    }
};

// One failing script and its message. The text is compared whole, so a position prefix or a
// traceback added to the message would fail the case.
struct ErrorCase {
    const char* code;
    const char* text;
};

TEST_F(BindingTest, ErrorTextsComeFromOnePlace) {
    auto& w = widget("w");
    // Destroyed before the table runs, while the global w still holds its Lua value. The cases on
    // w therefore see a dead component: member access answers as on nil, and passing it as an
    // argument names it "destroyed Test.Widget".
    w.destroy();
    // Argument numbers count the receiver as #1, so New():add('x') complains about #2 and
    // Test.Sample.add(5, 1) about #1. A wrong count gives the general "invalid arguments" text. So
    // does sum('a', 'b'), where neither the int nor the float form fits, while add names the
    // offending argument and the type it got.
    const ErrorCase cases[] = {
        {"Test.Sample.New(1, 2)", "invalid arguments to ctor method: Test.Sample.New"},
        {"Test.sub.Derived.New()", "invalid arguments to ctor method: Test.sub.Derived.New"},
        {"Test.Sample.New():add()", "invalid arguments to method: Test.Sample.add"},
        {"Test.Sample.New():add(1, 2)", "invalid arguments to method: Test.Sample.add"},
        {"Test.Sample.New():describe()", "invalid arguments to method: Test.Sample.describe"},
        {"Test.Sample.New():describe('a', 1, 2)",
         "invalid arguments to method: Test.Sample.describe"},
        {"Test.Sample.sum('a', 'b')", "invalid arguments to method: Test.Sample.sum"},
        {"Test.Sample.sum(1)", "invalid arguments to method: Test.Sample.sum"},
        {"return w.level", "attempt to index level on a nil value"},
        {"w.level = 1", "attempt to index level on a nil value"},
        {"w:Poke()", "attempt to index Poke on a nil value"},
        {"Test.Sample.add(nil, 1)", "attempt to index add on a nil value"},
        {"Test.Sample.New().twice = 1",
         "cannot assign Test.Sample.twice: the property is read-only"},
        {"Test.Sample.alive = 1", "cannot assign Test.Sample.alive: the property is read-only"},
        {"Test.Sample.New().nope = 1", "cannot assign Test.Sample.nope: no such property"},
        {"Test.Sample.New():fail('boom')", "boom"},
        {"Test.Sample.New():add('x')",
         "bad argument #2 to 'Test.Sample.add' (number expected, got string)"},
        {"Test.Sample.New():add(1e20)",
         "bad argument #2 to 'Test.Sample.add' (number out of range for an integer)"},
        {"Test.Sample.New():add(0/0)",
         "bad argument #2 to 'Test.Sample.add' (number out of range for an integer)"},
        {"Test.Sample.add(5, 1)",
         "bad argument #1 to 'Test.Sample.add' (Test.Sample expected, got number)"},
        {"Test.Sample.keep(w)",
         "bad argument #1 to 'Test.Sample.keep' (Test.Sample expected, got destroyed Test.Widget)"},
        // Foreign userdata, however small, and light userdata are not objects.
        {"Test.Sample.add(newproxy(), 1)",
         "bad argument #1 to 'Test.Sample.add' (Test.Sample expected, got userdata)"},
        {"Test.Sample.add(require('cjson').null, 1)",
         "bad argument #1 to 'Test.Sample.add' (Test.Sample expected, got userdata)"},
        {"Test.Sample.New(1):describe(newproxy())",
         "bad argument #2 to 'Test.Sample.describe' (string expected, got userdata)"},
    };
    // All cases share one state and run in order, so a case that damaged it would show in the
    // later ones or in the final New(2).twice, which must still give 2 * 2 = 4.
    for (auto& c : cases) EXPECT_EQ(error(c.code), c.text) << c.code;
    // The state is still usable after every one of them.
    EXPECT_EQ(eval("Test.Sample.New(2).twice").asInt(), 4);
}

TEST_F(BindingTest, ExceptionBecomesScriptErrorAfterCxxObjectsAreGone) {
    // The counter is static, so it is zeroed here to make the expected 1 stand for the single fail
    // call below.
    Counters::guards = 0;
    // The function is read from one sample and given another as its receiver; pcall then returns
    // false and the bare message, without a position in front.
    auto r = run(R"(
        local ok, e = pcall(Test.Sample.New().fail, Test.Sample.New(), "disk full")
        return ok, e)");
    EXPECT_FALSE(r[0].asBool());
    EXPECT_EQ(r[1].asString(), "disk full");
    EXPECT_EQ(Counters::guards, 1);
    // Through a script function called from C++: the message and the script's traceback.
    run("function failing() local s = Test.Sample.New() s:fail('bad state') end");
    // The same failure seen from C++: call() throws a ScriptError that keeps message and traceback
    // apart. FAIL() guards against a call that returns normally, which would otherwise skip both
    // checks.
    try {
        state.function("failing").call();
        FAIL() << "no error";
    } catch (const ScriptError& e) {
        EXPECT_EQ(e.text(), "bad state");
        EXPECT_THAT(e.traceback(), HasSubstr("stack traceback:"));
        EXPECT_THAT(e.traceback(), HasSubstr("[string \"LuaState\"]:1:"));
    }
}

TEST_F(BindingTest, TrailingArgumentsTakeTheirDefaults) {
    // The count defaults to 1: the text is repeated that many times and the value follows, so 'x'
    // gives "x5" and 'x' with 3 gives "xxx5".
    EXPECT_EQ(eval("Test.Sample.New(5):describe('x')").asString(), "x5");
    EXPECT_EQ(eval("Test.Sample.New(5):describe('x', 3)").asString(), "xxx5");
    // The result reads as length, @, second argument, colon, bytes. With the argument left out,
    // the 0 after the @ is its default.
    EXPECT_EQ(eval("Test.Sample.New():look('ab')").asString(), "2@0:ab");
    EXPECT_EQ(eval("Test.Sample.New():look('ab', 4)").asString(), "2@4:ab");
}

TEST_F(BindingTest, OverloadsAreChosenByArgumentType) {
    EXPECT_EQ(eval("Test.Sample.sum(1, 2)").asString(), "int 3");
    // A fraction in either argument rules out the int form, so one case has it first and the next
    // has it second: 1.5 + 2 = 3.5 and 1 + 2.25 = 3.25.
    EXPECT_EQ(eval("Test.Sample.sum(1.5, 2)").asString(), "float 3.500000");
    EXPECT_EQ(eval("Test.Sample.sum(1, 2.25)").asString(), "float 3.250000");
    // Constructors overload by count.
    EXPECT_EQ(eval("Test.Sample.New().value").asInt(), 0);
    EXPECT_EQ(eval("Test.Sample.New(9).value").asInt(), 9);
}

TEST_F(BindingTest, PropertiesConstantsAndStatics) {
    // Tracing the values: 10.9 is stored as 10, so twice reads 20 and tostring gives "Sample(10)".
    // The constructor argument -2.7 becomes -2, which tells truncation from rounding down, as that
    // would give -3.
    auto r = run(R"(
        local s = Test.Sample.New(3)
        s.value = 10.9          -- truncated toward zero
        s.hidden = 99           -- write-only: assigning works
        local neg = Test.Sample.New(-2.7).value
        Test.Sample.shared = 8
        return s.value, s.twice, s.hidden, neg, Test.Sample.shared, Test.Sample.Limit, tostring(s))");
    EXPECT_EQ(r[0].asInt(), 10);
    EXPECT_EQ(r[1].asInt(), 20);
    EXPECT_TRUE(r[2].isNil());  // reading a write-only property yields nothing
    EXPECT_EQ(r[3].asInt(), -2);
    EXPECT_EQ(r[4].asInt(), 8);
    EXPECT_EQ(Sample::shared, 8);
    EXPECT_EQ(r[5].asInt(), 42);
    EXPECT_EQ(r[6].asString(), "Sample(10)");
    // Puts the static back to 5, since the value assigned by the script would otherwise stay for
    // later tests in the same process.
    Sample::shared = 5;
    // A constant is read through the class table (and a derived one) and cannot be assigned.
    EXPECT_EQ(error("Test.Sample.Limit = 1"),
              "cannot assign Test.Sample.Limit: the property is read-only");
    // The message names the class the script wrote through, not the base that declares the
    // constant.
    EXPECT_EQ(error("Test.sub.Derived.Limit = 1"),
              "cannot assign Test.sub.Derived.Limit: the property is read-only");
    // 42 + 42 = 84 also shows that neither refused assignment changed the constant.
    EXPECT_EQ(eval("Test.Sample.Limit + Test.sub.Derived.Limit").asInt(), 84);
}

// A derived class may be registered before its base: it sees the base's members, statics and
// constants once the base is registered, and its objects go where the base is expected.
TEST_F(LuaTest, ABaseRegisteredAfterItsDerivedClass) {
    struct Base {
        virtual ~Base() = default;
        int level = 2;
        static int twice(int n) { return 2 * n; }
    };
    struct Late : Base {};
    using namespace engine::lua;
    EXPECT_THROW(StateData::of(L()).require(typeid(Base)), std::logic_error);  // not yet a class
    // The base is named here by its C++ type alone, before any class is registered for it. The
    // registration of Base that follows has to complete the link, or the script below would find
    // neither level nor twice on Test.Late.
    Class<Late>(L(), "Test.Late").base<Base>().ctor<>();
    Class<Base>(L(), "Test.Base")
        .property("level", &Base::level)
        .staticMethod("twice", &Base::twice)
        .staticMethod("levelOf", [](const Base& b) { return b.level; })
        .constant("Kind", 7);
    // Each result takes another inherited road: a property written and read back (5), a static
    // called through the derived table (2 * 4 = 8), a derived object passed as const Base& (5),
    // and a constant (7).
    auto r = run(R"(
        local o = Test.Late.New()
        o.level = 5
        return o.level, Test.Late.twice(4), Test.Base.levelOf(o), Test.Late.Kind)");
    EXPECT_EQ(r[0].asInt(), 5);
    EXPECT_EQ(r[1].asInt(), 8);
    EXPECT_EQ(r[2].asInt(), 5);
    EXPECT_EQ(r[3].asInt(), 7);
    auto& order = StateData::of(L()).classes();
    // Gives the position of a class in the list, or the list's size when no class has that name.
    auto at = [&](const char* name) {
        return std::find_if(order.begin(), order.end(),
                            [&](auto* c) { return c->fullName == name; }) -
               order.begin();
    };
    // Confirms that the list really has the derived class first, the order this test is about.
    EXPECT_LT(at("Test.Late"), at("Test.Base"));
}

TEST_F(BindingTest, DerivedClassSeesItsBase) {
    // The value starts at 4 and the inherited add makes it 5, which the inherited describe and
    // tostring then show as "-5" and "Sample(5)".
    auto r = run(R"(
        local d = Test.sub.Derived.New(4)
        d:add(1)
        return d:kind(), d.value, d:describe('-'), Test.sub.Derived.sum(2, 2), Test.sub.Derived.Limit,
               Test.Sample.add ~= nil, tostring(d))");
    EXPECT_EQ(r[0].asString(), "derived");
    EXPECT_EQ(r[1].asInt(), 5);
    EXPECT_EQ(r[2].asString(), "-5");
    EXPECT_EQ(r[3].asString(), "int 4");
    EXPECT_EQ(r[4].asInt(), 42);
    EXPECT_EQ(r[6].asString(), "Sample(5)");
    // A derived object goes where the base is expected.
    run("Test.Sample.keep(Test.sub.Derived.New(6))");
    ASSERT_TRUE(Sample::kept);
    // The cast succeeds only if C++ holds the Derived object itself; a copy made as a plain Sample
    // would fail it.
    EXPECT_NE(dynamic_cast<Derived*>(Sample::kept.get()), nullptr);
}

TEST_F(BindingTest, PlainObjectsAreOwnedByTheirLuaValue) {
    const int before = Counters::alive;
    // The locals go out of reach when the chunk ends, but their objects stay counted until the
    // collector runs, hence before + 2 first and before after the collection.
    run("local a, b = Test.Sample.New(1), Test.Sample.New(2)");
    EXPECT_EQ(Counters::alive, before + 2);
    state.collectGarbage();
    EXPECT_EQ(Counters::alive, before);

    // C++ shares ownership: the object outlives its Lua value, and comes back as the same one.
    run("held = Test.Sample.New(7) Test.Sample.keep(held)");
    run("held = nil");
    state.collectGarbage();
    ASSERT_TRUE(Sample::kept);
    EXPECT_EQ(Sample::kept->value, 7);
    // Two separate pushes of the object must compare equal in the script, although the Lua value
    // it was first held by has been collected.
    EXPECT_TRUE(eval("Test.Sample.kept() == Test.Sample.kept()").asBool());
    EXPECT_EQ(eval("Test.Sample.kept().value").asInt(), 7);
    // A value returned by value is a copy.
    EXPECT_TRUE(eval("(function() local s = Test.Sample.New(1) local c = s:copy() c:add(1) return "
                     "s.value == 1 and c.value == 2 end)()")
                    .asBool());
}

// A script may call __gc itself: the object goes then, once, and its value is no object any
// more; the collector's own call later, or one on something else, does nothing.
TEST_F(BindingTest, CallingGcByHandDestroysOnceAndLeavesNoObject) {
    const int before = Counters::alive;
    // Destroys the sample at once, without a collection, while the global early still holds the
    // emptied value.
    run("early = Test.Sample.New(3) getmetatable(early).__gc(early)");
    EXPECT_EQ(Counters::alive, before);
    // An emptied value counts as foreign userdata, unlike a destroyed component, which answers as
    // nil.
    EXPECT_EQ(error("early:add(1)"),
              "bad argument #1 to 'Test.Sample.add' (Test.Sample expected, got userdata)");
    EXPECT_EQ(error("return early.value"),
              "bad argument #1 to 'Test.Sample.value' (Test.Sample expected, got userdata)");
    // The finalizer is taken from a fresh sample and given the emptied value, a table and a
    // foreign userdata; each call must return without an error and without touching the count of
    // live objects.
    run("local mt = getmetatable(Test.Sample.New()) mt.__gc(early) mt.__gc({}) "
        "mt.__gc(newproxy())");
    run("early = nil");
    // Lua runs a userdata's finalizer in one cycle and frees its memory in a later one, so two
    // collections take early all the way out. The count must not drop below before, as it would if
    // the object were destroyed a second time.
    state.collectGarbage();
    state.collectGarbage();
    EXPECT_EQ(Counters::alive, before);
    EXPECT_EQ(eval("Test.Sample.New(4).value").asInt(), 4);  // a new object at that address works
}

TEST_F(BindingTest, ComponentsAreWeakAndADestroyedOneEqualsNil) {
    auto& w = widget("w");
    Value::object(&w).push(L());
    lua_setglobal(L(), "same");
    // same was pushed separately from w, yet rawequal holds: while the component lives, pushing it
    // again yields the same Lua value and not a second wrapper.
    auto r =
        run("w:Poke() return w.level, w == same, rawequal(w, same), getmetatable(w).__eq(w, nil), "
            "tostring(w)");
    EXPECT_EQ(r[0].asInt(), 4);
    EXPECT_TRUE(r[1].asBool());
    EXPECT_TRUE(r[2].asBool());
    EXPECT_FALSE(r[3].asBool());
    EXPECT_EQ(r[4].asString(), "holder (Widget)");

    // Only marks the component as destroyed; its storage stays until engine.step below, which is
    // why &w may still be pushed after this line.
    w.destroy();
    // __eq is called directly because Lua does not consult it for a userdata compared with nil:
    // operands of different types are simply unequal, so w == nil would be false even now.
    r = run("return getmetatable(w).__eq(w, nil), w == same, tostring(w)");
    EXPECT_TRUE(r[0].asBool());
    EXPECT_TRUE(r[1].asBool());
    EXPECT_EQ(r[2].asString(), "null");
    EXPECT_EQ(error("return w.level"), "attempt to index level on a nil value");
    // Pushed again after its destruction, it arrives as nil.
    Value::object(&w).push(L());
    EXPECT_TRUE(lua_isnil(L(), -1));
    lua_pop(L(), 1);
    engine.step(0.01);  // the sweep frees it; the Lua value stays harmless
    EXPECT_EQ(error("w:Poke()"), "attempt to index Poke on a nil value");
}

TEST_F(BindingTest, BytesComeInThreeFormsAndGoOutAsObjects) {
    EXPECT_EQ(eval("Test.Sample.New():look(nil)").asString(), "none");
    // The doubled backslash leaves the \0 escape for Lua to read. The expected string needs its
    // length of 7 spelled out, since a plain literal would end at the zero byte.
    EXPECT_EQ(eval("Test.Sample.New():look('a\\0b')").asString(), std::string("3@0:a\0b", 7));
    EXPECT_EQ(eval("Test.Sample.New():look(engine.Bytes.New('xyz'))").asString(), "3@0:xyz");
    // The array holds 'a', 0, 'b' and is indexed from 1. Reading past the end at b[4] gives nil,
    // whereas the write past the end checked further down raises an error.
    auto r = run(R"(
        local b = Test.Sample.New():bytesOut()
        return type(b), #b, b.Length, b[1], b[2], b[3], b[4], tostring(b), b:ToString(),
               Test.Sample.New():look(b))");
    // The type name is compared with a constant because it depends on the interpreter in use.
    EXPECT_EQ(r[0].asString(), lua_test::kBytesType);
    EXPECT_EQ(r[1].asInt(), 3);
    EXPECT_EQ(r[2].asInt(), 3);
    EXPECT_EQ(r[3].asInt(), 'a');
    EXPECT_EQ(r[4].asInt(), 0);
    EXPECT_EQ(r[5].asInt(), 'b');
    EXPECT_TRUE(r[6].isNil());
    EXPECT_EQ(r[7].asString(), std::string("a\0b", 3));
    EXPECT_EQ(r[8].asString(), std::string("a\0b", 3));
    EXPECT_EQ(r[9].asString(), std::string("3@0:a\0b", 7));
    EXPECT_EQ(error("local b = engine.Bytes.New('x') b[2] = 1"), "byte index 2 out of range 1..1");
}

// The byte-array object answers the same under either interpreter (an FFI value under LuaJIT).
TEST_F(BindingTest, ByteArrayObjectMembersAndTheirErrors) {
    // Both tables below work on this one global, in order: the last entry of values writes b[2],
    // and the failures then run on the changed array.
    run("b = engine.Bytes.New('xy')");
    // A fractional index is truncated, so b[1.5] reads b[1], 'x' = 120, while the string '1' is no
    // index at all. New(5) takes the number as the text "5". Two arrays with equal bytes are still
    // unequal, since == compares identity.
    struct Case {
        const char* expr;
        const char* value;
    } values[] = {
        {"b.foo", "nil"},
        {"b[1.5]", "120"},
        {"b['1']", "nil"},
        {"b[0]", "nil"},
        {"b[-1]", "nil"},
        {"#engine.Bytes.New()", "0"},
        {"engine.Bytes.New(5):ToString()", "5"},
        {"b == nil", "false"},
        {"b == engine.Bytes.New('xy')", "false"},
        {"(function() b[2] = 2.9 return b[2] end)()", "2"},
    };
    // tostring on the script side turns nil, numbers and booleans alike into text that one string
    // column can hold.
    for (const auto& c : values)
        EXPECT_EQ(eval("tostring(" + std::string(c.expr) + ")").asString(), c.value) << c.expr;
    struct Failure {
        const char* code;
        const char* text;
    } failures[] = {
        {"b.foo = 1", "cannot assign engine.Bytes.foo: no such property"},
        {"b.Length = 3", "cannot assign engine.Bytes.Length: the property is read-only"},
        {"b[1] = 300", "a byte is 0..255"},
        {"b[1] = -1", "a byte is 0..255"},
        {"b[3] = 1", "byte index 3 out of range 1..2"},
        {"b[1] = 'x'",
         "bad argument #3 to 'engine.Bytes.[newindex]' (number expected, got string)"},
        {"local _ = b[1e12]",
         "bad argument #2 to 'engine.Bytes.[index]' (number out of range for an integer)"},
        {"engine.Bytes.New('a', 'b')", "invalid arguments to ctor method: engine.Bytes.New"},
        {"engine.Bytes.New({})",
         "bad argument #1 to 'engine.Bytes.New' (string expected, got table)"},
        {"b.ToString()", "invalid arguments to method: engine.Bytes.ToString"},
        {"b:ToString(1)", "invalid arguments to method: engine.Bytes.ToString"},
        {"b.ToString(5)",
         "bad argument #1 to 'engine.Bytes.ToString' (engine.Bytes expected, got number)"},
    };
    for (const auto& f : failures) EXPECT_EQ(error(f.code), f.text) << f.code;
    // The x survived the three refused writes to b[1], and the second byte is the 2 that 2.9 was
    // truncated to.
    EXPECT_EQ(eval("b:ToString()").asString(), "x\2");
}

TEST_F(BindingTest, ScriptFunctionsBecomeCallbacksAndListeners) {
    auto& w = widget("w");
    run(R"(
        got = {}
        w.listener = function(v) got[#got + 1] = v end
        w.callback = function(a, b) return a .. b end)");
    w.fire(5);
    w.fire(6);
    EXPECT_EQ(eval("table.concat(got, ',')").asString(), "5,6");
    ASSERT_TRUE(w.callback.valid());
    // The number 1 is joined as text by the script's .. operator, giving "x1".
    auto r = w.callback.call({"x", 1});
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].asString(), "x1");
    run("w.listener = nil");
    // Assigning nil from a script must leave the C++ side with an empty listener, not with a
    // callable wrapper around nil.
    EXPECT_FALSE(w.listener);
    run("w.listener = function() error('listener broke') end");
    try {
        w.fire(1);
        FAIL() << "no error";
    } catch (const ScriptError& e) {
        EXPECT_THAT(e.text(), HasSubstr("listener broke"));
    }
    // A listener failing inside a bound function that a script called: the script gets the
    // listener's error with its traceback, and the stack of the state is as it was.
    const int top = lua_gettop(L());
    // got already holds 5 and 6. Fire(1) appends a third entry; Fire(2) raises before its append,
    // so the count stays at 3.
    r = run(R"(
        w.listener = function(v) if v > 1 then error('listener broke at ' .. v) end got[#got + 1] = v end
        w:Fire(1)
        local ok, e = pcall(w.Fire, w, 2)
        return ok, e, #got)");
    EXPECT_FALSE(r[0].asBool());
    EXPECT_THAT(r[1].asString(), HasSubstr("listener broke at 2"));
    EXPECT_THAT(r[1].asString(), HasSubstr("stack traceback:"));
    EXPECT_EQ(r[2].asInt(), 3);
    // Compares with the height taken before the script, so a value left behind by the failed
    // listener call would be noticed.
    EXPECT_EQ(lua_gettop(L()), top);
}

}  // namespace

namespace {

// One declaration gives scripts each road it names, and nothing else.
TEST_F(LuaTest, DeclaredPropertiesTakeTheRoadsTheyName) {
    struct Thing {
        int count = 1;
        const int fixed = 9;
        std::string label_ = "a";
        int hidden = 0;
        const std::string& label() const { return label_; }
        // The added "!" makes the road visible: a script assignment that wrote label_ directly
        // would read back "b" instead of "b!".
        void setLabel(std::string s) { label_ = std::move(s) + "!"; }
        void setSecret(int v) { hidden = v; }
    };
    using namespace engine::lua;
    // Static, so the declarations last beyond this test body; the state they are registered in
    // belongs to the fixture and is still there when the body returns.
    static const auto table = engine::declare<Thing>()
                                  .field("count", &Thing::count, "Read and written.")
                                  .field("fixed", &Thing::fixed, "A const member: read only.")
                                  .property("label", &Thing::label, &Thing::setLabel, "Set.")
                                  .inFiles(&Thing::label_)
                                  .writeOnly("secret", &Thing::setSecret, "Written only.")
                                  .fileOnly("raw", &Thing::hidden, "Files only.");
    Class<Thing>(L(), "Test.Thing").ctor<>().properties(table);
    auto r = run(R"(
        local t = Test.Thing.New()
        t.count = t.count + 4
        t.label = 'b'
        t.secret = 3
        return t.count, t.fixed, t.label, t.secret, t.raw)");
    EXPECT_EQ(r[0].asInt(), 5);
    EXPECT_EQ(r[1].asInt(), 9);
    EXPECT_EQ(r[2].asString(), "b!");  // through the setter
    EXPECT_TRUE(r[3].isNil());
    EXPECT_TRUE(r[4].isNil());  // a file road is no script property
    EXPECT_THAT(error("Test.Thing.New().fixed = 1"), HasSubstr("fixed"));
    const ClassInfo* info = StateData::of(L()).findByName("Test.Thing");
    ASSERT_NE(info, nullptr);
    // Without this flag the loop would pass silently if no accessor were called secret.
    bool seen = false;
    for (const auto& a : info->accessors) {
        if (a->name != "secret") continue;
        EXPECT_EQ(a->help, "Written only.");
        seen = true;
    }
    EXPECT_TRUE(seen);
}

TEST_F(LuaTest, HelpNamesParametersAndWhatCallbacksReceive) {
    // The body is empty because fetch is never called; only its parameter types matter to the
    // registration.
    struct Loader {
        void fetch(const std::string&, engine::lua::ScriptFunction, int) {}
    };
    using namespace engine::lua;
    Class<Loader>(L(), "Test.Loader")
        .ctor<>()
        .method("fetch", &Loader::fetch, defaults(0),
                help("Fetches url.", {"url", "done(target: any, ok: boolean)", "retries"}));
    const auto& set = *StateData::of(L()).findByName("Test.Loader")->functions.at("fetch");
    // The receiver is not among the parameters: fetch has three, matching the three names given to
    // help.
    const auto& params = set.overloads().front()->params;
    EXPECT_EQ(set.overloads().front()->help, "Fetches url.");
    ASSERT_EQ(params.size(), 3u);
    EXPECT_EQ(params[0].name, "url");
    EXPECT_EQ(params[1].name, "done");
    // The entry "done(target: any, ok: boolean)" is split at its parentheses: the part before
    // becomes the name, the part inside describes what the callback receives. A plain entry such
    // as "retries" leaves callbackArgs without a value.
    EXPECT_EQ(params[1].callbackArgs, "target: any, ok: boolean");
    EXPECT_FALSE(params[2].callbackArgs.has_value());
    // Names that do not fit the parameters are a fault of the registration, found at once.
    try {
        // One name for three parameters must throw during registration itself, before any script
        // could call the method.
        Class<Loader>(L(), "Test.Loader").method("fetch2", &Loader::fetch, help("", {"url"}));
        ADD_FAILURE() << "accepted";
    } catch (const std::logic_error& e) {
        // The message has to name the full method and both counts, so that the faulty registration
        // can be found from the text alone.
        EXPECT_THAT(e.what(), HasSubstr("Test.Loader.fetch2"));
        EXPECT_THAT(e.what(), HasSubstr("names 1 parameters, the function takes 3"));
    }
}

}  // namespace
