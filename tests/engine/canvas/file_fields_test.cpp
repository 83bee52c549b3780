// Scene and template files name enumeration values: each field reads one of its table's names,
// and anything else is an error that names the field and the names it takes.
#include <gmock/gmock.h>

#include "engine/canvas/canvas.h"
#include "engine/canvas/canvas_components.h"
#include "engine/canvas/layout.h"
#include "engine/canvas/scroll_view.h"
#include "engine/canvas/text.h"
#include "engine/core/registry.h"
#include "engine/gfx/camera.h"
#include "engine/gfx/components.h"

namespace {

using namespace engine::canvas;
using ::testing::AllOf;
using ::testing::HasSubstr;

struct Case {
    const char* type;
    const char* field;
    const char* value;  // JSON
    // The value read, as the enumeration's integer; or -1 when the file is refused.
    int read;
    std::vector<std::string> inError = {};
};

int valueOf(engine::Component& c, const std::string& field) {
    if (auto* x = dynamic_cast<Canvas*>(&c)) return int(x->renderMode);
    if (auto* x = dynamic_cast<GridLayoutGroup*>(&c)) return int(x->startCorner);
    if (auto* x = dynamic_cast<ScrollView*>(&c)) return int(x->movementType);
    if (auto* x = dynamic_cast<engine::Camera*>(&c)) return int(x->clearFlags);
    if (auto* x = dynamic_cast<Text*>(&c))
        return field == "alignment" ? int(x->alignment()) : int(x->fontStyle());
    return -2;
}

TEST(FileFields, AnEnumerationIsOneOfItsNames) {
    engine::ComponentRegistry registry;
    registerCanvasComponents(registry);
    engine::registerGraphicsComponents(registry);
    const Case cases[] = {
        {"Canvas", "renderMode", R"("ScreenSpaceCamera")", 1},
        {"Text", "alignment", R"("BottomRight")", 8},
        // lowerCamelCase, as camera files have always written it
        {"GridLayoutGroup", "startCorner", R"("bottomLeft")", 2},
        {"Camera", "clearFlags", R"("depthOnly")", 1},
        // Unknown names were the first value before: now the file is refused.
        {"Text",
         "alignment",
         R"("Middle")",
         -1,
         {"Text.alignment", "\"Middle\" is not a name of Alignment",
          "TopLeft, TopCenter, TopRight, MiddleLeft, MiddleCenter, MiddleRight, BottomLeft, "
          "BottomCenter, BottomRight"}},
        {"ScrollView",
         "movementType",
         R"("Bouncy")",
         -1,
         {"ScrollView.movementType", "Unrestricted, Elastic, Clamped"}},
        {"Camera",
         "clearFlags",
         R"("sometimes")",
         -1,
         {"Camera.clearFlags", "SolidColor, DepthOnly, Nothing"}},
        {"Text", "fontStyle", R"("bold")", 1},
        {"Text", "fontStyle", R"("BOLD")", -1, {"Text.fontStyle", "Normal, Bold"}},
        // A number is not a name.
        {"Canvas",
         "renderMode",
         "1",
         -1,
         {"Canvas.renderMode", "written by name", "ScreenSpaceOverlay, ScreenSpaceCamera"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + "." + c.field + " = " + c.value);
        engine::ComponentDesc desc{c.type, nlohmann::json::object()};
        desc.fields[c.field] = nlohmann::json::parse(c.value);
        if (c.read < 0) {
            try {
                registry.create(desc, "screen.json");
                ADD_FAILURE() << "accepted";
            } catch (const std::runtime_error& e) {
                for (const auto& part : c.inError) EXPECT_THAT(e.what(), HasSubstr(part));
                EXPECT_THAT(e.what(), HasSubstr("screen.json"));
            }
            continue;
        }
        auto made = registry.create(desc, "screen.json");
        EXPECT_EQ(valueOf(*made, c.field), c.read);
    }
}

// A property whose file name differs from its script name is read under the file's name only.
TEST(FileFields, AFileNameThatDiffersIsTheOnlyOneFilesUse) {
    engine::ComponentRegistry registry;
    engine::registerGraphicsComponents(registry);
    engine::ComponentDesc desc{
        "Camera", nlohmann::json::parse(R"({"nearClip": 2, "viewport": [0, 0, 0.5, 1]})")};
    auto made = registry.create(desc, "scene.json");
    auto& camera = dynamic_cast<engine::Camera&>(*made);
    EXPECT_EQ(camera.nearClip, 2);
    EXPECT_EQ(camera.viewport.width, 0.5f);
    desc.fields = nlohmann::json::parse(R"({"nearClipPlane": 2})");
    EXPECT_THROW(registry.create(desc, "scene.json"), std::runtime_error);
}

// Two declarations that files would write under one name are a fault found at registration.
TEST(FileFields, ANameDeclaredTwiceIsRefused) {
    struct Probe : engine::Component {
        int a = 0, b = 0;
        std::string typeName() const override { return "Probe"; }
    };
    static const auto table =
        engine::declare<Probe>().field("a", &Probe::a, "").field("b", &Probe::b, "").fileName("a");
    engine::ComponentRegistry registry;
    EXPECT_THROW(registry.add<Probe>("Probe").fields(table), std::logic_error);
}

}  // namespace
