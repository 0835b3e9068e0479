// Billboard shader state: the axes of a view, the values and keyword written, the scope that puts
// the previous ones back, and the start-up names and vertex format.
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/Meshes/BillboardRendering.h"
#include "Runtime/Meshes/MeshVertexFormat.h"
#include "Tests/Common/RecordingGfxDevice.h"

namespace
{
constexpr float kPi = 3.14159265358979f;
constexpr float kTolerance = 1e-5f;

// A view whose rows are the camera's right, up and back axes (world to camera without translation).
Matrix4x4f ViewWithRows(const Vector3f& right, const Vector3f& up, const Vector3f& back)
{
    // Starting from the identity leaves the translation and the last row neutral; only the upper
    // 3x3 part is replaced.
    Matrix4x4f view = Matrix4x4f::identity;
    const Vector3f rows[3] = {right, up, back};
    for (int row = 0; row < 3; ++row)
    {
        view.Get(row, 0) = rows[row].x;
        view.Get(row, 1) = rows[row].y;
        view.Get(row, 2) = rows[row].z;
    }
    return view;
}

void ExpectNear(const Vector3f& actual, const Vector3f& expected, const char* what)
{
    EXPECT_NEAR(actual.x, expected.x, kTolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, kTolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, kTolerance) << what;
}

// Reads a built-in vector back by its shader name. A helper that returns a value can't use the
// ASSERT macros, so an unknown name is reported here but the read still goes on, with the index
// the lookup left.
Vector4f Builtin(const GfxDevice& device, const char* name)
{
    int index = -1;
    EXPECT_TRUE(FindBuiltinVector(name, &index)) << name;
    return device.GetBuiltinVector(index);
}

// Returns nothing so that ASSERT_TRUE can be used: an unknown name ends this helper before the
// write, though the calling test carries on.
void SetBuiltin(GfxDevice& device, const char* name, const Vector4f& value)
{
    int index = -1;
    ASSERT_TRUE(FindBuiltinVector(name, &index)) << name;
    device.SetBuiltinVector(index, value);
}
} // namespace

// In each row the expected normal is (tangent.z, 0, -tangent.x), so the two are horizontal and
// perpendicular, and the angle is atan2(normal.z, normal.x) moved into [0, 2 pi). For the identity
// that is atan2(1, 0) = pi / 2; for the half turn atan2(-1, 0) = -pi / 2 becomes 3 pi / 2.
TEST(BillboardRendering, AxesOfViews)
{
    // Sine and cosine of 45 degrees, for the tilted view: its back axis (0, s, s) loses y and is
    // normalised to (0, 0, 1).
    const float s = std::sqrt(0.5f);
    const struct
    {
        const char* what;
        Matrix4x4f view;
        Vector3f tangent;
        Vector3f normal;
        float angle;
    } cases[] = {
        {"identity", Matrix4x4f::identity, {-1, 0, 0}, {0, 0, 1}, kPi / 2},
        {"turned a quarter", ViewWithRows({0, 0, -1}, {0, 1, 0}, {1, 0, 0}), {0, 0, 1}, {1, 0, 0}, 0.0f},
        {"turned half (angle wraps to [0, 2 pi))", ViewWithRows({-1, 0, 0}, {0, 1, 0}, {0, 0, -1}), {1, 0, 0}, {0, 0, -1}, 3 * kPi / 2},
        {"tilted down: the horizontal part only", ViewWithRows({1, 0, 0}, {0, s, -s}, {0, s, s}), {-1, 0, 0}, {0, 0, 1}, kPi / 2},
        // Straight down: z has no horizontal part, the camera's X axis is used as it is.
        {"straight down", ViewWithRows({0.6f, 0, 0.8f}, {0.8f, 0, -0.6f}, {0, 1, 0}), {0.6f, 0, 0.8f}, {0.8f, 0, -0.6f},
         std::atan2(-0.6f, 0.8f) + 2 * kPi},
    };
    for (const auto& c : cases)
    {
        const BillboardAxes axes = ComputeBillboardAxes(c.view);
        ExpectNear(axes.tangent, c.tangent, c.what);
        ExpectNear(axes.normal, c.normal, c.what);
        EXPECT_NEAR(axes.angle, c.angle, kTolerance) << c.what;
        // The tolerance above would accept an angle just below 0, as could come out of the quarter
        // turn, so the range is checked exactly.
        EXPECT_GE(axes.angle, 0.0f) << c.what;
        EXPECT_LT(axes.angle, 2 * kPi) << c.what;
    }
}

TEST(BillboardRendering, SetupWritesTheVectorsAndTheKeyword)
{
    RecordingGfxDevice device;
    ShaderKeywordSet keywords;
    const int keyword = GetBillboardFaceCameraPosKeyword();
    // Stops here if the keyword was never registered, since the checks below would mean nothing.
    ASSERT_NE(keyword, kInvalidShaderKeyword);

    const float angle = SetupBillboardShaderState(keywords, device, true, Matrix4x4f::identity, Vector3f(1, 2, 3));
    EXPECT_NEAR(angle, kPi / 2, kTolerance);
    EXPECT_TRUE(keywords.IsEnabled(keyword));
    const Vector4f tangent = Builtin(device, "tavix_BillboardTangent");
    const Vector4f normal = Builtin(device, "tavix_BillboardNormal");
    const Vector4f camera = Builtin(device, "tavix_BillboardCameraParams");
    EXPECT_FLOAT_EQ(tangent.x, -1.0f);
    // The two axes are written with w = 0; only the camera vector uses its w, for the angle that
    // the call returns.
    EXPECT_FLOAT_EQ(tangent.w, 0.0f);
    EXPECT_FLOAT_EQ(normal.z, 1.0f);
    EXPECT_FLOAT_EQ(normal.w, 0.0f);
    EXPECT_FLOAT_EQ(camera.x, 1.0f);
    EXPECT_FLOAT_EQ(camera.y, 2.0f);
    EXPECT_FLOAT_EQ(camera.z, 3.0f);
    EXPECT_FLOAT_EQ(camera.w, angle);

    // The keyword is still on from the first call, so this shows that passing false switches it
    // off and doesn't merely leave it alone.
    SetupBillboardShaderState(keywords, device, false, Matrix4x4f::identity, Vector3f(0, 0, 0));
    EXPECT_FALSE(keywords.IsEnabled(keyword));
}

TEST(BillboardRendering, ScopeRestoresOnlyWhatItSet)
{
    RecordingGfxDevice device;
    ShaderKeywordSet keywords;
    const int keyword = GetBillboardFaceCameraPosKeyword();
    keywords.Enable(keyword);
    // These values differ from those the setup below writes in x and w, so a vector that was not
    // restored can't pass by chance.
    const Vector4f before(7, 8, 9, 10);
    SetBuiltin(device, "tavix_BillboardTangent", before);
    SetBuiltin(device, "tavix_BillboardNormal", before);
    SetBuiltin(device, "tavix_BillboardCameraParams", before);

    {
        // Ended without a setup: a change made meanwhile by someone else stays.
        BillboardShaderStateScope scope(keywords, device);
        // These writes go past the scope, which must notice that its own Setup never ran and leave
        // them in place.
        keywords.Disable(keyword);
        SetBuiltin(device, "tavix_BillboardNormal", Vector4f(1, 1, 1, 1));
    }
    EXPECT_FALSE(keywords.IsEnabled(keyword));
    EXPECT_FLOAT_EQ(Builtin(device, "tavix_BillboardNormal").x, 1.0f);

    // Undoes the two changes of the block above, so that the second scope starts with the keyword
    // on and all three vectors at their earlier value.
    keywords.Enable(keyword);
    SetBuiltin(device, "tavix_BillboardNormal", before);
    {
        BillboardShaderStateScope scope(keywords, device);
        // Passing false turns off a keyword that was on, so the restore at the end of the scope
        // has to switch it back on.
        scope.Setup(false, ViewWithRows({0, 0, -1}, {0, 1, 0}, {1, 0, 0}), Vector3f(4, 5, 6));
        EXPECT_FALSE(keywords.IsEnabled(keyword));
        EXPECT_FLOAT_EQ(Builtin(device, "tavix_BillboardCameraParams").x, 4.0f);
    }
    EXPECT_TRUE(keywords.IsEnabled(keyword));
    for (const char* name : {"tavix_BillboardTangent", "tavix_BillboardNormal", "tavix_BillboardCameraParams"})
    {
        const Vector4f after = Builtin(device, name);
        EXPECT_FLOAT_EQ(after.x, before.x) << name;
        EXPECT_FLOAT_EQ(after.w, before.w) << name;
    }
}

TEST(BillboardRendering, StartUpInternsTheNamesAndMakesTheVertexFormat)
{
    using namespace BillboardPropertyNames;
    // The vectors set once per view must resolve to built-in slots, which is how the device is
    // addressed by index; the other three names need only be interned.
    for (const FastPropertyName* name : {&kTangent, &kNormal, &kCameraParams})
        EXPECT_TRUE(FastPropertyName::IsBuiltinVectorId(name->index));
    for (const FastPropertyName* name : {&kInfo, &kSize, &kImageTexCoords})
        EXPECT_TRUE(name->IsValid());
    EXPECT_STREQ(ShaderKeywordRegistry::GetKeywordName(GetBillboardFaceCameraPosKeyword()), "BILLBOARD_FACE_CAMERA_POS");

    MeshVertexFormat* format = GetBillboardVertexFormat();
    ASSERT_NE(format, nullptr);
    const ChannelInfo* channels = format->GetLayout().channels;
    const int position = static_cast<int>(VertexChannel::Position);
    const int uv0 = static_cast<int>(VertexChannel::TexCoord0);
    const int uv1 = static_cast<int>(VertexChannel::TexCoord1);
    // Masks out the other channels first, so this requires the three named ones without ruling out
    // more; the normal is ruled out separately by its dimension of 0.
    EXPECT_EQ(format->GetAvailableChannels() & ((1u << position) | (1u << uv0) | (1u << uv1)),
              (1u << position) | (1u << uv0) | (1u << uv1));
    EXPECT_EQ(channels[position].dimension, 3);
    // Offsets follow from 4-byte floats: 3 for the position end at 12, 2 more for uv0 end at 20.
    EXPECT_EQ(channels[uv0].offset, 12);
    EXPECT_EQ(channels[uv0].dimension, 2);
    EXPECT_EQ(channels[uv1].offset, 20);
    EXPECT_EQ(channels[uv1].dimension, 4);
    EXPECT_EQ(channels[static_cast<int>(VertexChannel::Normal)].dimension, 0);
    // 36 bytes a vertex: the last channel ends there.
    EXPECT_EQ(channels[uv1].offset + channels[uv1].dimension * 4, 36);
}
