/*
 * Checks that a CameraSetup on a camera builds a second camera and a two-colour quad, and that
 * FadeTo recolours the quad's upper vertices frame by frame. AddCameraSetup prepares the main
 * camera, fills the component's fields and runs one frame, in which the build takes place. The
 * tests then reach the results by object name or through the setup's own fields. The hex colour
 * parser is tested apart, without a scene.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Meshes/Mesh.h"
#include "Scripts/EngineApi/Rendering/Camera.h"
#include "Scripts/EngineApi/Rendering/Renderer.h"
#include "Scripts/Game/Goals/GradientBackground.h"
#include "Tests/Scripts/EngineApi/EngineApiObjects.h"
#include "Tests/Scripts/Game/Goals/GoalScene.h"

using namespace GoalTests;
using EngineApiTests::Raised;
using Game::CameraSetup;
namespace Api = TavixEngine;
namespace Texts = Game::Texts;

namespace
{
// The scene camera (depth 0, every layer) with a CameraSetup that builds in the first frame.
class GradientBackgroundTest : public GoalScene
{
public:
    // Layer and shader are set before Frame(), since the build happens in that frame. Mask and
    // depth are set anew on each call because a build takes its layer out of the scene camera's
    // mask.
    CameraSetup* AddCameraSetup(int32_t layer = CameraSetup::kDefaultLayer)
    {
        m_SceneCamera = Api::Camera::get_main();
        m_SceneCamera->set_cullingMask(-1);
        m_SceneCamera->set_depth(0.0f);
        CameraSetup* setup = m_SceneCamera->get_gameObject()->AddComponentOfType<CameraSetup>();
        setup->backgroundLayer = layer;
        setup->quadShader = QuadShader();
        Frame();
        return setup;
    }
    // Takes the setup as an argument because these tests leave m_Background null, which the base
    // fixture's QuadColour reads.
    static Api::Color Vertex(CameraSetup* setup, int32_t i) { return (*setup->quadMesh->GetColors())[i]; }

    Api::Camera* m_SceneCamera = nullptr;
};
} // namespace

TEST_F(GradientBackgroundTest, BuildsTheBackgroundCameraAndTheQuadOnItsLayer)
{
    CameraSetup* setup = AddCameraSetup();
    // The background camera draws first, at depth -1 against 0, so the scene camera must clear
    // depth only; clearing colour too would wipe the gradient.
    EXPECT_EQ(m_SceneCamera->get_clearFlags(), Api::CameraClearFlags::Depth);
    // The mask started with every bit set and loses only bit 7. The background camera gets just
    // that bit, so the two cameras share no layer.
    EXPECT_EQ(m_SceneCamera->get_cullingMask(), ~(1 << 7));

    Api::GameObject* cameraObject = Find(Texts::kBackgroundCameraName);
    ASSERT_TRUE(Api::Object::IsAlive(cameraObject));
    Api::Camera* background = cameraObject->GetComponentOfType<Api::Camera>();
    EXPECT_EQ(background->get_depth(), -1.0f);
    EXPECT_EQ(background->get_cullingMask(), 1 << 7);

    ASSERT_EQ(Find(Texts::kGradientQuadName), setup->quadObject);
    EXPECT_EQ(setup->quadObject->get_layer(), 7);
    EXPECT_EQ(setup->quadObject->GetComponentOfType<Api::MeshFilter>()->get_mesh(), setup->quadMesh);
    EXPECT_TRUE(Api::Object::IsAlive(setup->quadObject->GetComponentOfType<Api::MeshRenderer>()->get_sharedMaterial()));

    const Api::Vector3 expected[] = {{-100.0f, 0.577f, 1.0f}, {100.0f, 0.577f, 1.0f}, {-100.0f, -0.577f, 1.0f}, {100.0f, -0.577f, 1.0f}};
    auto* mesh = static_cast<::Mesh*>(ScriptingObjectToNative(setup->quadMesh));
    ASSERT_EQ(mesh->GetVertexCount(), 4u);
    std::vector<Vector3f> vertices(4);
    mesh->ExtractVertexArray(vertices.data());
    for (int32_t i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(vertices[i].x, expected[i].x);
        EXPECT_EQ(vertices[i].y, expected[i].y);
        EXPECT_EQ(vertices[i].z, expected[i].z);
        ExpectColour(Vertex(setup, i), i < 2 ? Api::Color::Blue() : Api::Color::White());
    }
    // Both triangles face the background camera at the origin, looking down +z: their normals point back at it.
    dynamic_array<int32_t> indices(MemoryLabel::TempAlloc);
    ASSERT_TRUE(mesh->GetTriangles(0, indices));
    ASSERT_EQ(indices.size(), 6u);
    for (size_t t = 0; t < 6; t += 3)
    {
        const Vector3f a = vertices[indices[t]], b = vertices[indices[t + 1]], c = vertices[indices[t + 2]];
        const Vector3f ab = b - a, ac = c - a;
        // For corners 0, 1, 2 in that order, ab is (200, 0) and ac is (0, -1.154), giving 200 *
        // -1.154 = -230.8. Swapping two corners would flip the sign and turn the triangle away.
        EXPECT_LT(ab.x * ac.y - ab.y * ac.x, 0.0f) << "triangle " << t / 3; // the normal's z
    }
}

TEST_F(GradientBackgroundTest, TheLayerIsClamped)
{
    // A layer is a bit position in a 32-bit mask, so 40 ends at 31 and -3 at 0, while 12 is kept.
    // The clamped value is also written back to the component.
    const std::pair<int32_t, int32_t> cases[] = {{40, 31}, {-3, 0}, {12, 12}};
    for (auto [given, used] : cases)
    {
        SCOPED_TRACE(given);
        CameraSetup* setup = AddCameraSetup(given);
        EXPECT_EQ(setup->backgroundLayer, used);
        EXPECT_EQ(setup->quadObject->get_layer(), used);
        Api::Object::DestroyImmediate(setup, false);
        DestroyBuilt();
    }
}

TEST_F(GradientBackgroundTest, FadesTheTopVerticesOverAHundredAndOneFrames)
{
    CameraSetup* setup = AddCameraSetup();
    setup->FadeTo(Api::Color::Red());
    Frame();
    // One frame moves the colour a hundredth of the way from blue to red.
    ExpectColour(Vertex(setup, 0), Api::Color(0.01f, 0.0f, 0.99f, 1.0f));
    struct
    {
        int frames;
        bool running;
    } const steps[] = {{98, true}, {1, true}, {1, false}};
    // The first frame above counts too, so the steps end at frames 99, 100 and 101. Adding 0.01 a
    // hundred times in float stays just below 1, which is why the fade needs one more frame.
    for (const auto& step : steps)
    {
        Frames(step.frames);
        EXPECT_EQ(setup->fadeProgress < 1.0f, step.running);
    }
    // With a tolerance of 0 the fade must land on red exactly, leaving no rounding remainder, and
    // the bottom vertices must not have changed.
    for (int32_t i = 0; i < 4; ++i)
        ExpectColour(Vertex(setup, i), i < 2 ? Api::Color::Red() : Api::Color::White(), 0.0f);

    // A second fade starts from the current top colour.
    setup->FadeTo(Api::Color::Green());
    ExpectColour(setup->topColour, Api::Color::Red(), 0.0f);
    Frames(50);
    // Halfway from red to green. The wider tolerance allows for the rounding summed over 50 steps.
    ExpectColour(Vertex(setup, 1), Api::Color(0.5f, 0.5f, 0.0f, 1.0f), 1e-3f);
    ExpectColour(Vertex(setup, 3), Api::Color::White(), 0.0f);
}

TEST_F(GradientBackgroundTest, WithoutACameraNothingIsBuiltAndFadesFail)
{
    CameraSetup* setup = Object("No Camera")->AddComponentOfType<CameraSetup>();
    Frame();
    EXPECT_EQ(m_Log.CountContaining(Texts::kMissingCameraText), 1u);
    EXPECT_FALSE(Api::Object::IsAlive(Find(Texts::kGradientQuadName)));
    // rfind with position 0 matches only at the start, so the result 0 means the raised text
    // begins with the exception's name.
    EXPECT_EQ(Raised([&] { setup->FadeTo(Api::Color::Red()); }).rfind(kNullReference, 0), 0u);
    // The failed call must not leave a fade marked as running, which a progress below 1 would
    // mean.
    EXPECT_GE(setup->fadeProgress, 1.0f);
}

TEST(HexToColour, ReadsThreeHexBytes)
{
    // Each pair of characters is one byte. A blank before a digit is skipped, so " A" reads as 10,
    // and text after the sixth character is ignored, so alpha stays 1.
    const struct
    {
        const char* text;
        Api::Color colour;
    } cases[] = {
        {"FF8000", {1.0f, 128.0f / 255.0f, 0.0f, 1.0f}},
        {"00ff7f", {0.0f, 1.0f, 127.0f / 255.0f, 1.0f}},
        {" A0B0C", {10.0f / 255.0f, 11.0f / 255.0f, 12.0f / 255.0f, 1.0f}},
        {"102030FFextra", {16.0f / 255.0f, 32.0f / 255.0f, 48.0f / 255.0f, 1.0f}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        const Api::Color colour = CameraSetup::HexToColour(System::String::New(c.text));
        EXPECT_FLOAT_EQ(colour.r, c.colour.r);
        EXPECT_FLOAT_EQ(colour.g, c.colour.g);
        EXPECT_FLOAT_EQ(colour.b, c.colour.b);
        EXPECT_EQ(colour.a, 1.0f);
    }
    // A pair that lies beyond the text is a range error; a pair that is present but holds no hex
    // number, such as "GG", " -" or two blanks, is a format error.
    const struct
    {
        const char* text;
        const char* error;
    } bad[] = {{"FF80", "System.ArgumentOutOfRangeException"}, {"", "System.ArgumentOutOfRangeException"},
               {"GG0000", "System.FormatException"}, {"FF80 -", "System.FormatException"}, {"  0000", "System.FormatException"}};
    for (const auto& c : bad)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Raised([&] { CameraSetup::HexToColour(System::String::New(c.text)); }).rfind(c.error, 0), 0u);
    }
}
