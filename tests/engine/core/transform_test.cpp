// The transform: world placement through the hierarchy and its fields in scene files.
#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>

#include "engine/core/transform.h"
#include "tests/support/core_fixture.h"

using namespace core_test;
using engine::Quaternion;
using engine::Transform;
using engine::Vector3;
namespace fs = std::filesystem;

TEST_F(CoreTest, WorldPlacementFollowsTheParentChain) {
    auto& parent = engine.createObject("parent");
    auto& middle = engine.createObject("middle", &parent);  // no transform of its own
    auto& child = engine.createObject("child", &middle);
    auto& p = Transform::of(parent);
    p.localPosition = {10, 0, 0};
    p.localRotation = Quaternion::angleAxis(90, {0, 0, 1});
    p.localScale = {2, 2, 2};
    auto& c = Transform::of(child);
    c.localPosition = {1, 0, 0};
    // The child's offset is scaled, turned and then moved by the parent: (1,0,0) becomes (2,0,0),
    // then (0,2,0), then (10,2,0). The object in between changes nothing.
    auto at = c.position();
    EXPECT_NEAR(at.x, 10, 1e-5f);
    EXPECT_NEAR(at.y, 2, 1e-5f);
    EXPECT_EQ(&Transform::of(child), &c);  // one per object
    EXPECT_EQ(c.parent(), &Transform::of(middle));
    // Detaching keeps the local fields, not the world placement, so the object jumps from (10,2,0)
    // to (1,0,0).
    c.setParent(nullptr);
    EXPECT_EQ(c.position(), (Vector3{1, 0, 0}));
}

TEST_F(CoreTest, SceneFilesSetTransformFields) {
    // The process id keeps test processes running at the same time out of each other's folder.
    fs::path root = fs::temp_directory_path() / ("ambrel_transform_" + std::to_string(::getpid()));
    fs::create_directories(root / "scenes");
    // The stream is a temporary, closed at the end of the statement, so the file is complete
    // before loadScene() reads it.
    std::ofstream(root / "scenes/Placed.json") << R"({"objects": [{"name": "a", "components": [
        {"type": "Transform", "localPosition": [1, 2, 3], "localScale": {"y": 4},
         "localRotation": {"euler": [0, 0, 90]}}]}]})";
    std::ofstream(root / "scenes/Bad.json") << R"({"objects": [{"name": "b", "components": [
        {"type": "Transform", "localPosition": [1, 2]}]}]})";
    engine.setResourceRoot(root);
    engine.loadScene("Placed");
    auto& t = Transform::of(*engine.find("a"));
    // Transform::of() found the component loaded from the file and did not add a second one.
    EXPECT_EQ(engine.find("a")->componentCount(), 1u);
    EXPECT_EQ(t.localPosition, (Vector3{1, 2, 3}));
    // The file names only y; x and z keep their default of 1.
    EXPECT_EQ(t.localScale, (Vector3{1, 4, 1}));
    EXPECT_NEAR((t.localRotation * Vector3{1, 0, 0}).y, 1, 1e-5f);
    try {
        engine.loadScene("Bad");
        ADD_FAILURE() << "a two-number position was accepted";
    } catch (const std::runtime_error& e) {
        EXPECT_THAT(e.what(), ::testing::HasSubstr("Transform.localPosition: expected a Vector3"));
    }
    // The failed load left the objects of the earlier scene in place.
    EXPECT_NE(engine.find("a"), nullptr);
    fs::remove_all(root);
}
