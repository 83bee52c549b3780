// The canvas from scripts: a screen built from a template and by hand, its properties read and
// written, sprites and fonts from the package, and pointer events made by the script.
#include <filesystem>
#include <fstream>

#include "engine/canvas/bind/wrap_canvas.h"
#include "engine/canvas/layout.h"
#include "engine/canvas/pointer_event.h"
#include "engine/canvas/scroll_view.h"
#include "engine/gfx/camera.h"
#include "engine/gfx/png.h"
#include "engine/lua/state.h"
#include "tests/support/canvas_fixture.h"

namespace canvas_test {
namespace {

// Drives a canvas from Lua against a small package written to a temporary folder. SetUp writes a
// template and a picture there, points the world at the folder and starts a script state; the
// tests then pass code to run() and check the returned values, the drawn pixels and the error
// texts. One state serves a whole test, so globals set by one script, such as view and title, are
// there for the next, while its locals are gone. Layout and drawing happen in frame(), which must
// come between building the screen and reading sizes from it.
class ScriptTest : public CanvasTest {
  protected:
    void SetUp() override {
        CanvasTest::SetUp();
        // The process id keeps test processes running at the same time out of each other's folder,
        // which matters because TearDown deletes it.
        root = std::filesystem::temp_directory_path() /
               ("ambrel-canvas-script-" + std::to_string(::getpid()));
        std::filesystem::create_directories(root / "templates/screens");
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before a test loads it. The view is 20 shorter than the screen and shifted
        // down by 10, which leaves the top 20 to the title.
        std::ofstream(root / "templates/screens/list.json") << R"({
          "name": "list",
          "components": [{"type": "RectTransform"}, {"type": "Canvas"}],
          "children": [
            {"name": "title", "components": [
              {"type": "RectTransform", "anchorMin": [0, 1], "anchorMax": [1, 1],
               "pivot": [0.5, 1], "sizeDelta": [0, 20]},
              {"type": "Text", "text": "标题", "fontSize": 14, "alignment": "MiddleCenter",
               "color": "#ffff00"}]},
            {"name": "view", "components": [
              {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1],
               "sizeDelta": [0, -20], "anchoredPosition": [0, -10]},
              {"type": "Image", "color": "#202020"}, {"type": "Mask"},
              {"type": "ScrollView", "content": "content", "horizontal": false,
               "movementType": "Clamped", "inertia": false}],
              "children": [
                {"name": "content", "components": [
                  {"type": "RectTransform", "anchorMin": [0, 1], "anchorMax": [1, 1],
                   "pivot": [0.5, 1]},
                  {"type": "VerticalLayoutGroup", "spacing": 2, "childForceExpandHeight": false},
                  {"type": "ContentSizeFitter", "verticalFit": "PreferredSize"}]}]}]
        })";
        // Plain white, so that an image tinted with a colour shows that colour itself, as the
        // pixel check below expects.
        writePng(root / "dot.png", solid(4, 4, {255, 255, 255, 255}));
        world->setResourceRoot(root);
        installCanvasBindings();
        // Made last, so that scripts start with the package folder and the canvas bindings in
        // place.
        state = std::make_unique<engine::lua::State>();
    }
    void TearDown() override {
        // The scripts leave scene objects and components in globals, so the state goes before the
        // world they belong to is torn down.
        state.reset();
        CanvasTest::TearDown();
        std::filesystem::remove_all(root);
    }
    // Gives back what the script returns, in order; a script without a return statement is run for
    // its effects.
    std::vector<engine::lua::Value> run(const std::string& code) { return state->doString(code); }

    std::filesystem::path root;
    std::unique_ptr<engine::lua::State> state;
};

TEST_F(ScriptTest, ScreenFromATemplateFilledByAScript) {
    run(R"(
        local screen = engine.Templates.Instantiate("screens/list")
        local content = engine.Templates.Find(screen, "view/content")
        for i = 1, 4 do
            local row = engine.SceneObject.New("row" .. i)
            row.transform:SetParent(content.transform)
            local img = row:AddComponent("Image")
            img.sprite = engine.Sprite.Load("dot.png")
            img.color = engine.Color.New(1, 1 - i * 0.2, 0, 1)
            local e = row:AddComponent("LayoutElement")
            e.preferredHeight = 14
        end
        title = engine.Templates.Find(screen, "title"):GetComponent("Text")
        view = engine.Templates.Find(screen, "view"):GetComponent("ScrollView")
    )");
    frame();
    save("script-screen");
    auto r = run(R"(
        local content = view.content
        return title.text, title.fontSize, title.alignment == engine.Alignment.MiddleCenter,
               content.rect.height, view.vertical, view.horizontal, title.preferredWidth > 10,
               title.rectTransform.rect.width
    )");
    EXPECT_EQ(r[0].asString(), "标题");
    EXPECT_EQ(r[1].asInt(), 14);
    EXPECT_TRUE(r[2].asBool());
    // Four rows of 14 and three gaps of 2 make 62, though neither the template nor the script
    // states a height for the content.
    EXPECT_EQ(r[3].asNumber(), 4 * 14 + 3 * 2);  // the fitter sized the list to its rows
    // The template turns off horizontal scrolling and says nothing about vertical, so this one
    // checks the default.
    EXPECT_TRUE(r[4].asBool());
    EXPECT_FALSE(r[5].asBool());
    EXPECT_TRUE(r[6].asBool());
    // The title is anchored to both sides with a size delta of 0, so it is as wide as the screen.
    EXPECT_EQ(r[7].asNumber(), 64);
    auto px = screen();
    // Rows count from the bottom. On a screen 64 high the view's top pixel row is 43, and 7 below
    // that is the middle of the first row, which is 14 high. Its green is 1 - 0.2 = 0.8, or 204 of
    // 255.
    EXPECT_TRUE(near(at(px, 32, 43 - 7), {255, 204, 0, 255}));  // the first row, under the title
    // A drag made by the script moves the list by as much as its pointer moved.
    run(R"(
        local obj = view.sceneObject
        local e = engine.PointerEvent.New()
        e.position = engine.Vector2.New(32, 20)
        e.pressPosition = e.position
        engine.ExecuteEvents.Execute(obj, e, "InitializePotentialDrag")
        engine.ExecuteEvents.Execute(obj, e, "BeginDrag")
        e.position = engine.Vector2.New(32, 30)
        engine.ExecuteEvents.Execute(obj, e, "Drag")
        engine.ExecuteEvents.Execute(obj, e, "EndDrag")
        moved = view.content.anchoredPosition.y
        handler = engine.ExecuteEvents.GetEventHandler(view.content.sceneObject, "Drag")
    )");
    // The pointer went from 20 to 30. The content is 62 high in a view of about 44, so there is
    // room to scroll by 10 and the clamped movement does not cut the drag short. With inertia off,
    // nothing is added after its end.
    EXPECT_EQ(run("return moved")[0].asNumber(), 10);
    // Materials: the default one until one of its own is given, by shader name.
    auto m = run(R"(
        local img = engine.Templates.Find(view.sceneObject, "content/row1"):GetComponent("Image")
        local before = img.material.shader.name
        img.material = engine.Material.New(engine.Shader.Find("UI/DefaultETC1"))
        return before, img.materialShaderName
    )");
    EXPECT_EQ(m[0].asString(), "UI/Default");
    EXPECT_EQ(m[1].asString(), "UI/DefaultETC1");
    // The search began at the content, which has no drag handler of its own, and climbed to the
    // parent that carries the ScrollView.
    EXPECT_EQ(run("return handler.name")[0].asString(), "view");
    // pcall turns the error into return values, false and the message, and select(2, ...) drops
    // the first, so the message arrives here as an ordinary string.
    EXPECT_NE(run("return select(2, pcall(engine.ExecuteEvents.Execute, view.sceneObject, "
                  "engine.PointerEvent.New(), 'Poke'))")[0]
                  .asString()
                  .find("no pointer event kind 'Poke'"),
              std::string::npos);
}

// Scripts name enumeration values by the same tables as files, and a number outside a table is
// refused with its names.
TEST_F(ScriptTest, EnumerationsAreTheTablesFilesUse) {
    auto r = run(R"(
        local o = engine.SceneObject.New('v')
        o:AddComponent('RectTransform')
        local s = o:AddComponent('ScrollView')
        s.movementType = engine.MovementType.Clamped
        return s.movementType, engine.MovementType.Unrestricted, engine.GridCorner.BottomRight,
               engine.CameraClearFlags.Nothing, engine.InputButton.Middle)");
    // Unlike the plain index used above, at() throws if the script returned fewer values than
    // expected.
    EXPECT_EQ(r.at(0).asInt(), int(MovementType::Clamped));
    EXPECT_EQ(r.at(1).asInt(), 0);
    EXPECT_EQ(r.at(2).asInt(), int(GridCorner::BottomRight));
    // The table and the C++ enumeration have different names here, so the check ties the script's
    // CameraClearFlags to engine::CameraClear.
    EXPECT_EQ(r.at(3).asInt(), int(engine::CameraClear::Nothing));
    EXPECT_EQ(r.at(4).asInt(), int(InputButton::Middle));
    try {
        // One past the last value, Clamped at 2, so this tests the edge of the table.
        run("engine.SceneObject.New('w'):AddComponent('ScrollView').movementType = 3");
        // Reached if the assignment went through. The error is caught by hand because its text is
        // checked as well as its type.
        ADD_FAILURE() << "accepted";
    } catch (const engine::lua::ScriptError& e) {
        EXPECT_NE(e.text().find("not a MovementType: one of 0 Unrestricted, 1 Elastic, 2 Clamped"),
                  std::string::npos)
            << e.text();
    }
}

}  // namespace
}  // namespace canvas_test
