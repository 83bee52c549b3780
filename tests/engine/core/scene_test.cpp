/*
 * Tests how the engine turns JSON scene and template files into live objects, and how components
 * are found by type name. The fixture gives each test its own resource folder and registers the
 * probe component before any file naming it is loaded. The tests then load by name and inspect the
 * resulting objects. Creation steps are logged in a static list shared by all probes, so it has to
 * be emptied before each test.
 */
#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>

#include "tests/support/core_fixture.h"

using namespace core_test;
using ::testing::ElementsAre;
namespace fs = std::filesystem;

namespace {

class Configured : public engine::Component {
  public:
    int count = 0;
    std::string label;
    std::vector<std::string>* seen = nullptr;
    // Static because the loader creates the components, leaving a test no instance to hand a log
    // to beforehand.
    static inline std::vector<std::string> awakeSaw;

  protected:
    void awake() override {
        // Fields are set before the creation step, and the whole tree exists by then.
        std::string parent = sceneObject().parent() ? sceneObject().parent()->name() : "-";
        // An entry reads label:count:parent, with "-" for a root, so Driver logs "d:3:-".
        awakeSaw.push_back(label + ":" + std::to_string(count) + ":" + parent);
    }
};

// A small hierarchy for lookups by type name.
struct Shape : engine::Component {};
struct Square : Shape {};
struct Circle : Shape {};
struct Loose : engine::Component {};

void write(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // engine reads it.
    std::ofstream(p) << text;
}

}  // namespace

class SceneTest : public CoreTest {
  protected:
    // Process id plus test name keeps test processes running side by side from deleting each
    // other's files.
    fs::path root = fs::temp_directory_path() /
                    ("ambrel_scene_" + std::to_string(::getpid()) + "_" +
                     ::testing::UnitTest::GetInstance()->current_test_info()->name());

    void SetUp() override {
        Configured::awakeSaw.clear();
        // Only names registered here are accepted as JSON keys; the BadField scene relies on "cnt"
        // being absent.
        engine.registry()
            .add<Configured>("Configured")
            .field("count", &Configured::count)
            .field("label", &Configured::label);
        engine.setResourceRoot(root);
        // The child leaves out count, so it keeps the member default 0, and it starts inactive.
        write(root / "scenes/First.json", R"({"objects": [
            {"name": "Driver", "components": [{"type": "Configured", "count": 3, "label": "d"}],
             "children": [{"name": "child", "active": false,
                           "components": [{"type": "Configured", "label": "c"}]}]},
            {"name": "other"}]})");
        write(root / "scenes/Second.json", R"({"objects": [{"name": "fresh"}]})");
        write(root / "scenes/Broken.json", R"({"objects": [{"name": "x",
            "components": [{"type": "Nope"}]}]})");
        write(root / "templates/loadingView/loadingGo.json", R"({"name": "loadingGo",
            "children": [{"name": "loadingCanvas", "children": [{"name": "loadingView",
              "children": [{"name": "bgImg", "components": [{"type": "Configured", "label": "bg"}]}]}]}]})");
    }
    void TearDown() override { fs::remove_all(root); }
};

TEST_F(SceneTest, SceneInstantiatesConfiguredComponentsBeforeTheirCreationSteps) {
    engine.loadScene("First");
    EXPECT_EQ(engine.sceneName(), "First");
    // Parents come before children, and the inactive child still runs its creation step.
    EXPECT_THAT(Configured::awakeSaw, ElementsAre("d:3:-", "c:0:Driver"));
    auto* driver = engine.find("Driver");
    ASSERT_NE(driver, nullptr);
    EXPECT_EQ(driver->getComponent<Configured>()->count, 3);
    EXPECT_FALSE(driver->find("child")->activeSelf());
    EXPECT_NE(engine.find("other"), nullptr);
}

TEST_F(SceneTest, LoadingASceneReplacesTheOldOneButKeepsPersistentObjects) {
    engine.loadScene("First");
    auto& keep = engine.createObject("loadingGo");
    keep.setPersistent();
    // A Ref turns false once its object is destroyed, where a raw pointer would dangle after the
    // step below.
    engine::Ref<engine::SceneObject> driver(engine.find("Driver"));
    // Asked for inside a frame, the load happens at the end of that frame.
    auto& r = recorder(engine.createObject("asker"), "asker");
    r.onUpdate = [&] {
        engine.loadScene("Second");
        EXPECT_TRUE(driver);
    };
    engine.step(0.001);
    EXPECT_FALSE(driver);
    EXPECT_EQ(engine.find("loadingGo"), &keep);
    EXPECT_NE(engine.find("fresh"), nullptr);
    EXPECT_EQ(engine.find("asker"), nullptr);
    // The two roots are loadingGo and fresh; Driver, other and asker went with the old scene.
    EXPECT_EQ(engine.rootCount(), 2u);
}

TEST_F(SceneTest, TemplateIsLoadedByResourcePathAndInstantiated) {
    auto desc = engine.loadTemplate("loadingView/loadingGo");
    ASSERT_TRUE(desc);
    auto& a = engine.instantiate(*desc);
    auto& b = engine.instantiate(*desc);
    EXPECT_NE(&a, &b);
    auto* bg = a.find("loadingCanvas/loadingView/bgImg");
    ASSERT_NE(bg, nullptr);
    EXPECT_EQ(bg->getComponent<Configured>()->label, "bg");
    // A missing template gives an empty result, whereas a missing scene throws.
    EXPECT_FALSE(engine.loadTemplate("loadingView/none"));
}

TEST_F(SceneTest, BadScenesFailClearlyAndLeaveTheLoadedSceneAlone) {
    engine.loadScene("First");
    EXPECT_THROW(engine.loadScene("Missing"), std::runtime_error);
    try {
        engine.loadScene("Broken");
        // Reached only if the load did not throw; it ends the test as failed.
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_THAT(e.what(), ::testing::HasSubstr("unknown component type 'Nope'"));
    }
    write(root / "scenes/BadField.json",
          R"({"objects": [{"name": "x", "components": [{"type": "Configured", "cnt": 1}]}]})");
    EXPECT_THROW(engine.loadScene("BadField"), std::runtime_error);
    EXPECT_NE(engine.find("Driver"), nullptr);
}

TEST_F(SceneTest, ComponentsByTypeNameFindTheTypeThenOneDerivedFromIt) {
    engine.registry().add<Shape>("Shape");
    engine.registry().add<Square>("Square");
    engine.registry().add<Circle>("Circle");
    auto& mixed = engine.createObject("mixed");
    auto& loose = mixed.addComponent<Loose>();
    // Added before the Shape on purpose: taking the first match in component order would wrongly
    // return this one for "Shape".
    auto& square = mixed.addComponent<Square>();
    auto& shape = mixed.addComponent<Shape>();
    auto& derived = engine.createObject("derived");
    auto& circle = derived.addComponent<Circle>();
    // Comes second to the Circle, then becomes the answer for "Shape" once the Circle is
    // destroyed.
    derived.addComponent<Square>();
    struct Row {
        engine::SceneObject* object;
        const char* type;
        engine::Component* want;
    };
    const Row rows[] = {
        {&mixed, "Shape", &shape},  // the type itself before a derived one met first
        {&mixed, "Square", &square},
        {&mixed, "Loose", &loose},     // not registered: by its own name only
        {&derived, "Shape", &circle},  // the first derived one, in component order
        {&derived, "Circle", &circle},
        {&mixed, "Circle", nullptr},  // a base never stands for a derived type
        {&derived, "Component", nullptr},
        {&derived, "Nope", nullptr},
    };
    for (const auto& r : rows)
        EXPECT_EQ(r.object->getComponent(std::string_view(r.type)), r.want)
            << r.object->name() << " " << r.type;
    // A destroyed component no longer counts.
    circle.destroy();
    // No frame is stepped after destroy(), so the lookup must skip the component at once.
    EXPECT_EQ(derived.getComponent(std::string_view("Shape")), derived.getComponent<Square>());
}
