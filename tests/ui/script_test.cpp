// The widgets from scripts: module Korvane.ui as the binding table installs it, bases, optional
// and write-only members, callbacks and events, and the binding's fixed error texts.
#include "engine/canvas/bind/wrap_canvas.h"
#include "engine/lua/bind.h"
#include "engine/lua/state.h"
#include "src/ui/link_image_text.h"
#include "src/ui/ui_button.h"
#include "src/ui/ui_progress_bar.h"
#include "src/ui/ui_scroll.h"
#include "src/ui/ui_text.h"
#include "src/ui/wrap_ui.h"
#include "tests/support/log_capture.h"
#include "tests/ui/ui_fixture.h"

namespace ui_test {
namespace {

using engine::lua::ScriptError;
using engine::lua::Value;
using namespace Korvane::ui;

// Each test gets its own Lua state bound to the world that UiTest builds. Widgets are made in C++,
// handed to Lua as globals through give, then driven from one side and checked from the other.
class ScriptTest : public UiTest {
  protected:
    // The component types go into the world's registry as well as into Lua, because scripts here
    // also create and find components by class name through AddComponent and GetComponent.
    void SetUp() override {
        UiTest::SetUp();
        registerUIComponents(world->registry());
        engine::canvas::bindCanvasModule(state.L());
        bindUI(state.L());
        // The helper takes the name at run time and writes through _G, so one Lua function can set
        // a global of any name. The C++ give below calls it by its name, so it must exist before a
        // test hands over a widget.
        run("function give(name, v) _G[name] = v end");
    }
    // The state is closed before the scene is torn down, so whatever the scripts still hold is let
    // go while the world exists. Left to the member's destructor, that would happen after the base
    // TearDown.
    void TearDown() override {
        state.close();
        UiTest::TearDown();
    }
    std::vector<Value> run(const std::string& code) { return state.doString(code); }
    // Only the first result is kept. An expression that yields no value at all, such as a call
    // returning nothing, makes at(0) throw.
    Value eval(const std::string& expr) { return run("return " + expr).at(0); }
    template <class T>
    void give(const std::string& name, T* p) {
        state.callFunction("give", {Value(name), Value::object(p)});
    }
    // When the code raises nothing, this records a failure and returns an empty text instead of
    // stopping the test. A comparison with the expected message then fails as well.
    std::string error(const std::string& code) {
        try {
            run(code);
        } catch (const ScriptError& e) {
            return e.text();
        }
        ADD_FAILURE() << "no error from: " << code;
        return {};
    }
    engine::lua::State state;
};

TEST_F(ScriptTest, ModuleHoldsTheTwelveClasses) {
    for (const char* name : {"UIData", "UIButton", "UIText", "UIImage", "UIScrollContent",
                             "UIScrollView", "LinkClickEvent", "UIProgressBar", "UIHotArea",
                             "UIHotArea2", "LinkImageText", "HrefClickEvent"})
        EXPECT_EQ(eval(std::string("type(Korvane.ui.") + name + ")").asString(), "table") << name;
}

TEST_F(ScriptTest, ButtonAndBarAreImagesAndTakeTheirOptions) {
    auto& b = widget<UIButton>("b", {0, 0, 20, 20});
    auto& bar = widget<UIProgressBar>("bar", {0, 20, 200, 10});
    give("b", &b);
    give("bar", &bar);
    run("b:SetGrey(true); bar:SetGrey(true)");
    EXPECT_TRUE(b.isGrey());
    EXPECT_TRUE(bar.isGrey());
    // The bar is 200 wide, so 50 of 100 gives 200 * 0.5 = 100. No frame runs before the width is
    // read, so the change must happen inside the call.
    run("bar:SetValue(50, 100)");  // needMotion defaults to false: at once
    EXPECT_FLOAT_EQ(bar.rectTransform().sizeDelta().x, 100);
    // The bar is set to 90 and then sent to 30 with motion. A bar heading straight down would not
    // read above 90, so current() shows that the default makes it go upwards past the old value.
    run("bar:SetValue(90, 100); bar:SetValue(30, 100, true)");  // isMotionAdd defaults to true
    EXPECT_TRUE(bar.moving());
    EXPECT_GT(bar.current(), 90);
    EXPECT_EQ(error("bar:SetValue(1)"),
              "invalid arguments to method: Korvane.ui.UIProgressBar.SetValue");
}

TEST_F(ScriptTest, ButtonMembersAsScriptsUseThem) {
    auto& b = widget<UIButton>("b", {0, 0, 20, 20});
    give("b", &b);
    // The handler stores the word "nil" for a missing event, because assigning a real nil would
    // not lengthen the table and the second click would go uncounted. The and/or form also keeps
    // e.position from being touched when e is nil.
    run(R"(
        clicks = {}
        b.onPointerClick = function(e) clicks[#clicks + 1] = e == nil and "nil" or e.position.x end
        b.StartTriggerTime = 0.5
        b.EnableContinuousClick = true
        b.ClickScale = false
        b.Enabled = true
        local e = engine.PointerEvent.New()
        e.position = engine.Vector2.New(7, 3)
        b:OnPointerClick(e)
        b:OnPointerClick(nil)
    )");
    EXPECT_EQ(eval("#clicks").asInt(), 2);
    EXPECT_EQ(eval("clicks[1]").asNumber(), 7);
    EXPECT_EQ(eval("clicks[2]").asString(), "nil");
    EXPECT_TRUE(eval("b.StartTriggerTime == nil").asBool()) << "write-only";
    EXPECT_FALSE(eval("b.ClickScale").asBool());
    EXPECT_TRUE(eval("b.onPointerClick ~= nil").asBool());
    // Assigning nil must empty the C++ function itself, not leave a wrapper around nil that would
    // be called on the next click.
    run("b.onPointerClick = nil");
    EXPECT_FALSE(bool(b.pointerClick));
    // This one is set on the class table, not on a button, and must read back from there.
    run("Korvane.ui.UIButton.playAudioFunc = function() end");
    EXPECT_TRUE(eval("type(Korvane.ui.UIButton.playAudioFunc)").asString() == "function");
    b.sceneObject().destroy();
    // Lua does not call __eq for operands of different types, so b == nil is false for a userdata
    // even once its object is destroyed. The metamethod is therefore called directly to see that
    // it treats the dead button as nil.
    EXPECT_TRUE(eval("getmetatable(b).__eq(b, nil)").asBool());
    EXPECT_EQ(error("return b.Enabled"), "attempt to index Enabled on a nil value");
}

TEST_F(ScriptTest, AScriptErrorInACallbackNamesTheHandlerAndTheButton) {
    testing_support::LogCapture log;
    auto& b = widget<UIButton>("b", {0, 0, 20, 20});
    give("b", &b);
    run(R"(
        downs = 0
        b.onPointerDown = function() downs = downs + 1 end
        b.onPointerClick = function() error("listener failed") end
    )");
    // The first click's handler throws during the release. If that left the button pressed, the
    // second press would not reach onPointerDown and downs would stay at 1.
    click(10, 10);
    click(10, 10);
    EXPECT_EQ(eval("downs").asInt(), 2) << "the pointer was not left pressed";
    std::vector<std::string> where;
    for (const auto& m : log.entries())
        if (m.kind == engine::LogKind::Exception) {
            EXPECT_NE(m.text.find("listener failed"), std::string::npos) << m.text;
            where.push_back(m.stack);
        }
    // The parentheses build a vector of two equal strings, so this checks both the text and that
    // each click logged exactly one exception.
    EXPECT_EQ(where, (std::vector<std::string>(2, "UIButton.onPointerClick on 'canvas/b'")));
}

TEST_F(ScriptTest, LinkEventsFromScripts) {
    auto& t = widget<UIText>("t", {0, 0, 64, 20});
    give("t", &t);
    // The listeners are named locals because RemoveListener has to be given the same function
    // value that was added.
    run(R"(
        got = {}
        local function a(k) got[#got + 1] = "a" .. k end
        local function b(k) got[#got + 1] = "b" .. k end
        t.IsLinkText = true
        t.onLinkClick:AddListener(a)
        t.onLinkClick:AddListener(b)
        t.onLinkClick:Invoke(2)
        t.onLinkClick:RemoveListener(a)
        t.onLinkClick:Invoke(3)
        local mine = Korvane.ui.LinkClickEvent.New()
        mine:AddListener(a)
        t.onLinkClick = mine
        t.onLinkClick:Invoke(4)
        t.onLinkClick:RemoveAllListeners()
        t.onLinkClick:Invoke(5)
    )");
    // Invoke(2) reaches a and b in the order they were added, and Invoke(3) only b. The new event
    // holds just a, giving a4, and Invoke(5) finds no listeners left.
    EXPECT_EQ(eval("table.concat(got, ' ')").asString(), "a2 b2 b3 a4");
    EXPECT_TRUE(t.IsLinkText());
    EXPECT_NE(error("t.preferredWidth = 3"), "");
    EXPECT_EQ(error("Korvane.ui.HrefClickEvent.New(1)"),
              "invalid arguments to ctor method: Korvane.ui.HrefClickEvent.New");
}

TEST_F(ScriptTest, RichTextSlotsAndPositions) {
    auto& t = widget<LinkImageText>("rich", {0, 0, 64, 40});
    t.setText("<quad name=a size=12 width=1/>x");
    frame();
    give("t", &t);
    EXPECT_EQ(eval("t.textHeight").asInt(), 22);
    EXPECT_EQ(eval("#t.m_positionList").asInt(), 1);
    // Lua's index 1 is C++'s index 0. The number comes back as a double and is narrowed to float
    // before the comparison.
    EXPECT_FLOAT_EQ(float(eval("t.m_positionList[1].x").asNumber()), t.m_positionList[0].x);
    // Assigning a table replaces the whole C++ list, so the slot from the quad tag is gone and
    // only (1, 2) remains.
    run("t.m_positionList = {engine.Vector2.New(1, 2)}; t.funLoadSprite = function() end");
    EXPECT_EQ(t.m_positionList, (std::vector<Vector2>{{1, 2}}));
    EXPECT_EQ(eval("type(t.funLoadSprite)").asString(), "function");
}

TEST_F(ScriptTest, ScrollContentAndDataFromScripts) {
    auto& o = child(root(), "content", {0, 0, 40, 40});
    auto& c = o.addComponent<UIScrollContent>();
    auto& d = o.addComponent<UIData>();
    give("c", &c);
    give("d", &d);
    run(R"(
        sizes, moves = 0, 0
        c.onSizeChange:AddListener(function() sizes = sizes + 1 end)
        c.onPositionChange = function() moves = moves + 1 end
        d.type = "item"
        d.param = "7"
    )");
    // The size and the position each change once. The second frame would raise the counts to 2 if
    // a change were reported again after it had been handled.
    RectTransform::of(o)->setSizeDelta({40, 80});
    RectTransform::of(o)->setLocalPosition({3, 0, 0});
    frame();
    frame();
    EXPECT_EQ(eval("sizes").asInt(), 1);
    EXPECT_EQ(eval("moves").asInt(), 1);
    EXPECT_EQ(d.type, "item");
    EXPECT_EQ(eval("d.param").asString(), "7");
}

TEST_F(ScriptTest, WidgetsMadeByName) {
    run(R"(
        local o = engine.SceneObject.New("made")
        btn = o:AddComponent("UIButton")
    )");
    EXPECT_EQ(eval("tostring(btn)").asString(), "UIButton (made)");
}

TEST_F(ScriptTest, ComponentsByABaseClassName) {
    auto& b = widget<UIButton>("b", {0, 0, 20, 20});
    auto& t = widget<UIText>("t", {0, 20, 60, 20});
    give("btn", &b.sceneObject());
    give("label", &t.sceneObject());
    // The UIImage lookup comes before AddComponent, so at that point only the UIButton can answer
    // to that name, and SetGrey must land on it.
    run(R"(
        btn:GetComponent("UIImage"):SetGrey(true)
        asImage = btn:GetComponent("Image")
        asText = label:GetComponent("Text")
        added = btn:AddComponent("UIImage")
    )");
    EXPECT_TRUE(b.isGrey());
    EXPECT_EQ(eval("tostring(asImage)").asString(), "UIButton (b)");
    EXPECT_EQ(eval("tostring(asText)").asString(), "UIText (t)");
    // A UIText is not a UIImage, so a lookup by base name must give nil and not some other
    // component of the object.
    EXPECT_TRUE(eval("label:GetComponent(\"UIImage\") == nil").asBool());
    // AddComponent makes exactly the type named, and the exact type is found first from then on.
    EXPECT_EQ(eval("tostring(added)").asString(), "UIImage (b)");
    EXPECT_TRUE(eval("btn:GetComponent(\"UIImage\") == added").asBool());
    // Neither component is exactly an Image, so the added UIImage gains no precedence here and the
    // lookup still gives the button.
    EXPECT_TRUE(eval("btn:GetComponent(\"Image\") == asImage").asBool());
}

}  // namespace
}  // namespace ui_test
