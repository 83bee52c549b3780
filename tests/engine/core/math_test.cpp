// The value types' arithmetic conventions (the renderer and the canvas build on them) and their
// file forms (scene and template fields).
#include <gmock/gmock.h>

#include <functional>
#include <nlohmann/json.hpp>

#include "engine/core/math.h"
#include "engine/core/matrix.h"

using namespace engine;
using ::testing::HasSubstr;
using Json = nlohmann::json;

namespace {

// Absolute tolerance for each component, suited to the small coordinates used here.
constexpr float kEps = 1e-5f;

void expectNear(Vector3 got, Vector3 want) {
    EXPECT_NEAR(got.x, want.x, kEps);
    EXPECT_NEAR(got.y, want.y, kEps);
    EXPECT_NEAR(got.z, want.z, kEps);
}

// The tolerance is ten times kEps, leaving room for the rounding of an inverse followed by a
// product. The index printed on failure is column-major: 12 is row 0, column 3.
void expectIdentity(const Matrix4x4& m) {
    auto id = Matrix4x4::identity();
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(m.m[std::size_t(i)], id.m[std::size_t(i)], 1e-4f) << i;
}

}  // namespace

TEST(MathTest, VectorsColoursAndRectangles) {
    EXPECT_EQ(Vector2{}.normalized(), Vector2{});  // not NaN
    // The length is 5, so the parts are 3/5 and 4/5.
    EXPECT_EQ((Vector3{3, 0, 4}.normalized()), (Vector3{0.6f, 0, 0.8f}));
    EXPECT_EQ(Vector3::cross({1, 0, 0}, {0, 1, 0}), (Vector3{0, 0, 1}));
    EXPECT_EQ(Vector2::lerp({0, 10}, {10, 20}, 0.5f), (Vector2{5, 15}));
    EXPECT_EQ((2.0f * Vector3{1, 2, 3} - Vector3{1, 1, 1}), (Vector3{1, 3, 5}));

    // Channels are clamped to 0..1 and then rounded: 0.5 * 255 = 127.5 becomes 128, -2 becomes 0
    // and 7 becomes 255.
    EXPECT_EQ(toColor32(Color{1, 0.5f, -2, 7}), (Color32{255, 128, 0, 255}));
    EXPECT_EQ(toColor32(toColor(Color32{1, 184, 83, 255})), (Color32{1, 184, 83, 255}));
    EXPECT_EQ((Color::white() * Color{0.5f, 0.25f, 1, 0.5f}), (Color{0.5f, 0.25f, 1, 0.5f}));

    // Minimum edges inside, maximum edges outside: neighbours share no point.
    Rect r{10, 20, 30, 40};
    // The rectangle spans x from 10 to 40 and y from 20 to 60, so the next two points lie exactly
    // on the excluded edges.
    EXPECT_TRUE(r.contains({10, 20}));
    EXPECT_FALSE(r.contains({40, 30}));
    EXPECT_FALSE(r.contains({20, 60}));
    EXPECT_EQ(r.center(), (Vector2{25, 40}));
    EXPECT_EQ(Rect::minMax({10, 20}, {40, 60}), r);
    EXPECT_EQ(toText(Vector2{1, 2}), "(1.00, 2.00)");
    EXPECT_EQ(toText(Color{1, 0, 0, 1}), "RGBA(1.000, 0.000, 0.000, 1.000)");
}

TEST(MathTest, RotationsTurnCounterClockwiseAndComposeRightToLeft) {
    expectNear(Quaternion::angleAxis(90, {0, 0, 1}) * Vector3{1, 0, 0}, {0, 1, 0});
    // The axis need not have unit length; only its direction counts.
    expectNear(Quaternion::angleAxis(90, {0, 0, 5}) * Vector3{1, 0, 0}, {0, 1, 0});
    expectNear(Quaternion::angleAxis(90, {1, 0, 0}) * Vector3{0, 1, 0}, {0, 0, 1});
    // z first, then x, then y.
    auto q = Quaternion::euler({90, 90, 90});
    // The rightmost factor acts first. (1, 2, 3) goes to (-2, 1, 3) about z, to (-2, -3, 1) about
    // x and to (1, -3, 2) about y.
    auto byHand = Quaternion::angleAxis(90, {0, 1, 0}) *
                  (Quaternion::angleAxis(90, {1, 0, 0}) * Quaternion::angleAxis(90, {0, 0, 1}));
    expectNear(q * Vector3{1, 2, 3}, byHand * Vector3{1, 2, 3});
    // Turning the point one rotation at a time must agree with multiplying the rotations first.
    expectNear(Quaternion::angleAxis(90, {0, 1, 0}) *
                   (Quaternion::angleAxis(90, {1, 0, 0}) *
                    (Quaternion::angleAxis(90, {0, 0, 1}) * Vector3{1, 2, 3})),
               q * Vector3{1, 2, 3});
    expectNear(q.inverse() * (q * Vector3{1, 2, 3}), {1, 2, 3});
    // The matrix of a rotation turns points as the rotation does.
    expectNear(Matrix4x4::rotate(q).multiplyPoint3x4({1, 2, 3}), q * Vector3{1, 2, 3});
}

TEST(MathTest, MatricesTransformProjectAndInvert) {
    auto r = Quaternion::angleAxis(90, {0, 0, 1});
    auto m = Matrix4x4::trs({10, 0, 0}, r, {2, 3, 1});
    // Scale, then rotate, then translate.
    expectNear(m.multiplyPoint3x4({1, 1, 0}), {10 - 3, 2, 0});
    // A vector is a direction: it is scaled to (2, 0, 0) and turned to (0, 2, 0), but the
    // translation by 10 is left out.
    expectNear(m.multiplyVector({1, 0, 0}), {0, 2, 0});
    EXPECT_EQ(m.at(0, 3), 10.0f);  // column-major: translation in the last column
    // Row 0 of column 3 is element 3 * 4 + 0 = 12.
    EXPECT_EQ(m.m[12], 10.0f);
    auto composed =
        Matrix4x4::translate({10, 0, 0}) * Matrix4x4::rotate(r) * Matrix4x4::scale({2, 3, 1});
    expectNear(composed.multiplyPoint3x4({1, 1, 0}), m.multiplyPoint3x4({1, 1, 0}));

    // The box maps to -1..1 on each axis, with its lower-left corner at (-1, -1).
    auto ortho = Matrix4x4::ortho(0, 640, 0, 480, -1, 1);
    expectNear(ortho.multiplyPoint({0, 0, 0}), {-1, -1, 0});
    expectNear(ortho.multiplyPoint({640, 480, 0}), {1, 1, 0});
    // With a vertical angle of 90 degrees the near plane at distance 1 is 1 high from centre to
    // edge, and the aspect of 2 makes it 2 wide from centre to edge. The camera looks along -z,
    // and depth runs from -1 at the near plane to 1 at the far one.
    auto persp = Matrix4x4::perspective(90, 2, 1, 100);
    expectNear(persp.multiplyPoint({0, 0, -1}), {0, 0, -1});
    expectNear(persp.multiplyPoint({0, 0, -100}), {0, 0, 1});
    expectNear(persp.multiplyPoint({2, 1, -1}), {1, 1, -1});  // the corner of the near plane

    for (auto& x : {m, ortho, persp}) {
        auto inv = x.inverse();
        ASSERT_TRUE(inv);
        expectIdentity(x * *inv);
    }
    // Flattening y leaves a determinant of zero, so the result is empty instead of holding
    // infinities.
    EXPECT_FALSE(Matrix4x4::scale({1, 0, 1}).inverse());
    EXPECT_EQ(m.transposed().transposed(), m);
}

TEST(MathTest, FileFormsReadTheNamedAndTheShortForm) {
    // A member left out of the named form takes its default, here 0 for y.
    EXPECT_EQ(Json::parse(R"({"x": 1})").get<Vector2>(), (Vector2{1, 0}));
    EXPECT_EQ(Json::parse("[1, 2, 3]").get<Vector3>(), (Vector3{1, 2, 3}));
    EXPECT_EQ(Json::parse("[1, 2, 3, 4]").get<Vector4>(), (Vector4{1, 2, 3, 4}));
    // Missing g reads as 0 but missing alpha as 1, so a colour is opaque unless the file says
    // otherwise.
    EXPECT_EQ(Json::parse(R"({"r": 1, "b": 0.5})").get<Color>(), (Color{1, 0, 0.5f, 1}));
    // The pairs are hexadecimal: 01 is 1, b8 is 184 and 53 is 83. Without a fourth pair alpha is
    // 255.
    EXPECT_EQ(toColor32(Json::parse(R"("#01b853")").get<Color>()), (Color32{1, 184, 83, 255}));
    EXPECT_EQ(toColor32(Json::parse(R"("#FF000080")").get<Color>()), (Color32{255, 0, 0, 128}));
    EXPECT_EQ(Json::parse(R"({"width": 5, "height": 6})").get<Rect>(), (Rect{0, 0, 5, 6}));
    EXPECT_EQ(Json::parse("[0, 0, 0, 1]").get<Quaternion>(), Quaternion::identity());
    expectNear(Json::parse(R"({"euler": [0, 0, 90]})").get<Quaternion>() * Vector3{1, 0, 0},
               {0, 1, 0});

    // What is written reads back equal.
    Color c{0.1f, 0.2f, 0.3f, 0.4f};
    // Compared exactly, not within kEps, so neither writing nor reading may round a channel.
    EXPECT_EQ(Json(c).get<Color>(), c);
    auto m = Matrix4x4::trs({1, 2, 3}, Quaternion::euler({10, 20, 30}), {4, 5, 6});
    EXPECT_EQ(Json(m).get<Matrix4x4>(), m);
    Rect r{1, 2, 3, 4};
    EXPECT_EQ(Json(r).get<Rect>(), r);
}

TEST(MathTest, FileFormMistakesNameTheExpectedForm) {
    // One malformed input, the reader to try it on and a part of the message it must produce.
    struct Case {
        const char* json;
        std::function<void(const Json&)> read;
        const char* says;
    };
    auto v2 = [](const Json& j) { (void)j.get<Vector2>(); };
    auto v3 = [](const Json& j) { (void)j.get<Vector3>(); };
    auto col = [](const Json& j) { (void)j.get<Color>(); };
    auto quat = [](const Json& j) { (void)j.get<Quaternion>(); };
    auto mat = [](const Json& j) { (void)j.get<Matrix4x4>(); };
    // The rows cover wrong element counts, wrong member names and types, colours with a bad
    // length, no "#" or non-hex digits, and a rotation that mixes euler angles with a plain
    // member.
    const Case cases[] = {
        {"[1]", v2, "expected a Vector2"},
        {"[1, 2, 3, 4]", v3, "expected a Vector3"},
        {R"({"x": 1, "Y": 2})", v2, "Vector2"},  // a misspelt member is not dropped
        {R"({"x": "1"})", v3, "Vector3"},
        {"7", v3, "Vector3"},
        {R"("#12345")", col, "colour"},
        {R"("01b853")", col, "colour"},
        {R"("#01b8zz")", col, "colour"},
        {R"("red")", col, "colour"},
        {R"({"euler": [1, 2]})", quat, "Quaternion"},
        {R"({"euler": [1, 2, 3], "w": 1})", quat, "Quaternion"},
        {"[1, 2, 3]", mat, "Matrix4x4"},
    };
    for (auto& c : cases) {
        try {
            // Reading must throw std::invalid_argument. The failure after it is reached only when
            // the input was accepted, and an exception of another type, such as the JSON library's
            // own, is not caught here and fails the test.
            c.read(Json::parse(c.json));
            ADD_FAILURE() << c.json << " was accepted";
        } catch (const std::invalid_argument& e) {
            EXPECT_THAT(e.what(), HasSubstr(c.says)) << c.json;
        }
    }
}
