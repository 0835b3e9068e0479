/*
 * Checks the behaviour shared by graphics devices, using a device that records calls in place of
 * drawing. The tests set state through the public methods, then read back derived values such as
 * the flipped projection, the world-view product, buffer lists, statistics and handle validity.
 * Surfaces, buffers and fences are followed from creation to release, including null, stale and
 * repeated releases. The job tests use empty tickets where no work is needed and start a job
 * system of their own where a wait must be proven.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "Runtime/Foundation/Jobs/GlobalJobSystem.h"
#include "Runtime/Foundation/Jobs/JobSystem.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/ImmediateModeState.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Common/RecordingGfxDevice.h"

namespace
{
// The caps are one global object that some tests change, so they are copied before each test and
// put back after it. The device member is constructed before SetUp and destroyed after TearDown.
class GfxDeviceBase : public testing::Test
{
protected:
    void SetUp() override { m_SavedCaps = GetGraphicsCaps(); }
    void TearDown() override { GetGraphicsCaps() = m_SavedCaps; }

    RecordingGfxDevice m_Device;
    GraphicsCaps m_SavedCaps;
};

// Near plane 0.3 and far plane 100: the depth test below places its points on exactly these
// distances.
Matrix4x4f Perspective()
{
    Matrix4x4f m;
    m.SetPerspective(60.0f, 1.5f, 0.3f, 100.0f);
    return m;
}

TEST_F(GfxDeviceBase, FreshDeviceHoldsItsDefaults)
{
    // The x component stays 0 until the flip is first changed; after that it is -1 or 1.
    EXPECT_EQ(m_Device.GetBuiltinVector(kBuiltinVectorProjectionParams).x, 0.0f);
    for (int i = 0; i < 8; ++i)
    {
        const Vector4f& light = m_Device.GetBuiltinVector(kBuiltinVectorLightPosition0 + i);
        EXPECT_EQ(light.x, 1.0f);
        EXPECT_EQ(light.y, 0.0f);
        EXPECT_EQ(light.w, 0.0f);
    }
    EXPECT_EQ(m_Device.GetForcedCullMode(), -1);
    EXPECT_EQ(m_Device.GetActiveCubeFace(), -1);
    EXPECT_EQ(m_Device.GetFrameStats().GetScreenMemory().estimatedBytes, 49152);
    EXPECT_FALSE(m_Device.IsThreadable());
    EXPECT_FALSE(m_Device.IsInsideFrame());
    TextureID texture = 0;
    EXPECT_FALSE(m_Device.GetBuiltinTexture(0, 1, texture));
    ASSERT_NE(m_Device.GetImmediateModeState(), nullptr);
    EXPECT_EQ(m_Device.GetImmediateModeState()->color.a, 1.0f);
}

TEST_F(GfxDeviceBase, ProjectionFlipYChangesOnlyOnANewValue)
{
    m_Device.SetProjectionMatrix(Perspective());
    const Matrix4x4f before = m_Device.GetDeviceProjectionMatrix();

    // Setting the value already held must return early: x is still 0 and not 1.
    m_Device.SetProjectionFlipY(false); // the current value
    EXPECT_EQ(m_Device.GetBuiltinVector(kBuiltinVectorProjectionParams).x, 0.0f);
    EXPECT_EQ(m_Device.GetDeviceProjectionMatrix()[5], before[5]);

    m_Device.SetProjectionFlipY(true);
    EXPECT_EQ(m_Device.GetBuiltinVector(kBuiltinVectorProjectionParams).x, -1.0f);
    EXPECT_EQ(m_Device.GetDeviceProjectionMatrix()[5], -before[5]);
    // Storage is column-major, so elements 5 and 13 belong to the y row, in the second and the
    // last column.
    EXPECT_EQ(m_Device.GetDeviceProjectionMatrix()[13], -before[13]);
    m_Device.SetProjectionFlipY(true); // again: flips nothing more
    EXPECT_EQ(m_Device.GetDeviceProjectionMatrix()[5], -before[5]);

    m_Device.SetProjectionFlipY(false);
    // Going back to unflipped writes 1; the initial 0 does not return.
    EXPECT_EQ(m_Device.GetBuiltinVector(kBuiltinVectorProjectionParams).x, 1.0f);
    EXPECT_EQ(m_Device.GetDeviceProjectionMatrix()[5], before[5]);
    // The view-projection follows the flipped projection.
    const Matrix4x4f expected = m_Device.GetDeviceProjectionMatrix() * m_Device.GetViewMatrix();
    // A bytewise comparison works because both sides multiply the same matrices in the same order.
    EXPECT_EQ(std::memcmp(&expected, &m_Device.GetBuiltinMatrix(kBuiltinMatrixViewProjection), sizeof(expected)), 0);
}

TEST_F(GfxDeviceBase, DeviceProjectionMapsDepthForTheApi)
{
    const Matrix4x4f gl = Perspective();
    Matrix4x4f m = gl;
    // The first flag selects GL clip space, the second asks for the y flip.
    m_Device.CalculateDeviceProjectionMatrix(m, true, true);
    EXPECT_EQ(std::memcmp(&m, &gl, sizeof(m)), 0) << "GL clip space is left alone, even with invertY";

    // z = -w (near plane) maps to 0, z = w (far plane) to w.
    GetGraphicsCaps().usesReverseZ = false;
    m = gl;
    m_Device.CalculateDeviceProjectionMatrix(m, false, false);
    // The camera looks along -z, so a point on the near plane has z = -0.3.
    const Vector4f nearPoint = m.MultiplyVector4(Vector4f(0.0f, 0.0f, -0.3f, 1.0f));
    const Vector4f farPoint = m.MultiplyVector4(Vector4f(0.0f, 0.0f, -100.0f, 1.0f));
    EXPECT_NEAR(nearPoint.z, 0.0f, 1e-5f);
    // Depth is what remains after dividing by w; for the near point above z itself is 0, so no
    // division is needed.
    EXPECT_NEAR(farPoint.z / farPoint.w, 1.0f, 1e-5f);

    // Reversed depth: near at w, far at 0; invertY flips the y row.
    GetGraphicsCaps().usesReverseZ = true;
    m = gl;
    m_Device.CalculateDeviceProjectionMatrix(m, false, true);
    const Vector4f nearReversed = m.MultiplyVector4(Vector4f(0.0f, 0.0f, -0.3f, 1.0f));
    const Vector4f farReversed = m.MultiplyVector4(Vector4f(0.0f, 0.0f, -100.0f, 1.0f));
    EXPECT_NEAR(nearReversed.z / nearReversed.w, 1.0f, 1e-5f);
    EXPECT_NEAR(farReversed.z, 0.0f, 1e-3f);
    EXPECT_EQ(m[5], -gl[5]);
}

TEST_F(GfxDeviceBase, TransformsKeepTheirProductsAndDirtyBits)
{
    Matrix4x4f view;
    view.SetTranslate(Vector3f(1.0f, 2.0f, 3.0f));
    Matrix4x4f world;
    world.SetScale(Vector3f(2.0f, 2.0f, 2.0f));

    m_Device.SetProjectionMatrix(Perspective());
    EXPECT_TRUE(m_Device.GetMatrixDirtyBits() & kProjectionMatrixDirty);
    m_Device.SetViewMatrix(view);
    // Because of this reset the world matrix has to be set after the view, as is done below.
    EXPECT_EQ(m_Device.GetWorldMatrix()[0], 1.0f) << "the view resets the world matrix to identity";
    EXPECT_NEAR(m_Device.GetBuiltinMatrix(kBuiltinMatrixInvView)[12], -1.0f, 1e-6f);
    m_Device.SetWorldMatrixAndType(world, kOddNegativeScaleTransform);
    // Only the odd negative scale turns the front face; setting the view made no such call.
    EXPECT_EQ(m_Device.CountCalls("SetObjectFrontFaceInverted"), 1u);

    const Matrix4x4f expected = view * world;
    // Asking for the product computes it and leaves the world and view bits clear, so the bits are
    // checked afterwards.
    const Matrix4x4f& worldView = m_Device.GetWorldViewMatrix();
    EXPECT_EQ(std::memcmp(&expected, &worldView, sizeof(expected)), 0);
    EXPECT_EQ(m_Device.GetMatrixDirtyBits() & (kWorldMatrixDirty | kViewMatrixDirty), 0u);
}

TEST_F(GfxDeviceBase, InvalidateStateAndPluginBracketsResetSharedState)
{
    m_Device.ImmediateColor(0.5f, 0.5f, 0.5f, 0.5f);
    m_Device.ImmediateTexCoord(2, 1.0f, 2.0f, 3.0f);
    m_Device.ImmediateTexCoord(4, 9.0f, 9.0f, 9.0f); // no such unit: ignored
    EXPECT_EQ(m_Device.GetImmediateModeState()->texCoords[2].y, 2.0f);
    // The write to unit 4 must not spill into unit 3, the last one.
    EXPECT_EQ(m_Device.GetImmediateModeState()->texCoords[3].x, 0.0f);

    int seen = -1;
    // The callback is a plain function pointer, so the lambda cannot capture and reaches the local
    // through a static. The static is initialised once per process; the assignment below keeps it
    // right when the test is repeated.
    static int* s_Seen = &seen;
    s_Seen = &seen;
    m_Device.IssuePluginEvent([](int eventId) { *s_Seen = eventId; }, 7);
    EXPECT_EQ(seen, 7);
    EXPECT_EQ(m_Device.GetImmediateModeState()->color.r, 1.0f) << "the brackets invalidate the state";
    EXPECT_EQ(m_Device.GetImmediateModeState()->texCoords[2].y, 0.0f);
    EXPECT_EQ(m_Device.GetForcedCullMode(), -1);
}

TEST_F(GfxDeviceBase, RenderSurfacesAreMadeMarkedAndDestroyed)
{
    RenderSurfaceHandle color = m_Device.CreateRenderColorSurface(20, 64, 32, 4, 3, 3, 0, 0x2);
    ASSERT_NE(color, nullptr);
    EXPECT_EQ(color->textureID, 20u);
    EXPECT_EQ(color->width, 64);
    EXPECT_EQ(color->depth, 3);
    EXPECT_EQ(color->samples, 4);
    EXPECT_EQ(color->flags, 0x2u);
    EXPECT_EQ(color->colorSurface, 1);

    // The platform part now fails, yet a surface still comes back, marked as having no native
    // storage.
    m_Device.depthSurfacePlatformResult = false;
    // Apart from the id, only the fifth argument differs: 5 gives a depth of 2, while 2 gives a
    // depth of 1.
    RenderSurfaceHandle depthArray = m_Device.CreateRenderDepthSurface(21, 64, 32, 1, 5, 0, 0);
    RenderSurfaceHandle depthPlain = m_Device.CreateRenderDepthSurface(22, 64, 32, 1, 2, 0, 0);
    EXPECT_EQ(depthArray->depth, 2);
    EXPECT_EQ(depthPlain->depth, 1);
    EXPECT_EQ(depthArray->colorSurface, 0);
    EXPECT_EQ(depthArray->flags & kSurfaceNoNativeStorage, kSurfaceNoNativeStorage) << "failed platform creation";

    // An alias shares the source's fields under a new id and is retargeted from the old one.
    RenderSurfaceHandle alias = m_Device.CreateRenderSurfaceAlias(30, color);
    EXPECT_EQ(alias->textureID, 30u);
    EXPECT_EQ(alias->width, 64);

    // Pointers to the handles are listed because the destroy call sets the caller's own handle to
    // null.
    for (RenderSurfaceHandle* surface : {&color, &depthArray, &depthPlain, &alias})
    {
        m_Device.DestroyRenderSurface(*surface);
        EXPECT_EQ(*surface, nullptr);
    }
    // The alias counts as a surface of its own.
    EXPECT_EQ(m_Device.destroyedSurfaces, 4);
}

TEST_F(GfxDeviceBase, DestroyingBackBufferOrNullSurfacesDoesNothing)
{
    m_Device.CreateBackBuffer(320, 200);
    RenderSurfaceHandle backBuffer = m_Device.GetBackBufferColorSurface();
    RenderSurfaceHandle none = nullptr;
    // The handle passed in is left as it was, unlike that of an ordinary surface.
    m_Device.DestroyRenderSurface(backBuffer);
    m_Device.DestroyRenderSurface(none);
    EXPECT_EQ(backBuffer, m_Device.GetBackBufferColorSurface());
    EXPECT_EQ(m_Device.destroyedSurfaces, 0);

    // The active target's size comes from colour surface 0.
    GfxRenderTargetSetup setup{};
    setup.color[0] = backBuffer;
    setup.colorCount = 1;
    setup.mipLevel = 2;
    setup.cubemapFace = 3;
    setup.depthSlice = 4;
    m_Device.SetRenderTargetsWithSlice(setup);
    // The size is that of the whole surface, even though mip level 2 is bound.
    EXPECT_EQ(m_Device.GetCurrentTargetWidth(), 320);
    EXPECT_EQ(m_Device.GetCurrentTargetHeight(), 200);
    EXPECT_EQ(m_Device.GetActiveMipLevel(), 2);
    EXPECT_EQ(m_Device.GetActiveCubeFace(), 3);
    EXPECT_EQ(m_Device.GetActiveDepthSlice(), 4);
    m_Device.ReleaseBackBuffer();
}

TEST_F(GfxDeviceBase, RenderTargetSizeIsBoundedByTheCaps)
{
    GetGraphicsCaps().maxRenderTextureSize = 4096;
    // The limit itself is allowed, and each side is checked on its own.
    EXPECT_TRUE(m_Device.IsRenderTargetSizeSupported(4096, 4096));
    EXPECT_FALSE(m_Device.IsRenderTargetSizeSupported(4097, 16));
    EXPECT_FALSE(m_Device.IsRenderTargetSizeSupported(16, 4097));
}

TEST_F(GfxDeviceBase, DefaultChannelBuffersGrowToPowersOfTwo)
{
    GfxBuffer* buffer = m_Device.GetDefaultChannelBuffer(kDefaultChannelKind0, 0);
    ASSERT_NE(buffer, nullptr);
    RecordingGfxBuffer* recording = static_cast<RecordingGfxBuffer*>(buffer);
    // A vertex takes 8 bytes here.
    EXPECT_EQ(recording->contents.size(), 8u) << "vertex count 0 makes one vertex";
    EXPECT_EQ(buffer->GetDataKind(), 1);

    // Growing refills the same buffer object, so a pointer obtained earlier stays usable. Five
    // vertices are rounded up to 8, which makes 64 bytes.
    EXPECT_EQ(m_Device.GetDefaultChannelBuffer(kDefaultChannelKind0, 5), buffer);
    EXPECT_EQ(recording->contents.size(), 64u);
    EXPECT_EQ(m_Device.GetDefaultChannelBuffer(kDefaultChannelKind0, 3), buffer);
    EXPECT_EQ(recording->uploads, 2) << "8 vertices already hold 3";

    const uint32_t* words = reinterpret_cast<const uint32_t*>(recording->contents.data());
    // Words 14 and 15 belong to vertex 7: the buffer is filled up to the rounded size, not just
    // for the 5 vertices requested.
    EXPECT_EQ(words[14], 0xFFFFFFFFu);
    EXPECT_EQ(words[15], 0x00000000u);
    const RecordingGfxBuffer* other =
        static_cast<RecordingGfxBuffer*>(m_Device.GetDefaultChannelBuffer(kDefaultChannelKind1, 2));
    const uint32_t* otherWords = reinterpret_cast<const uint32_t*>(other->contents.data());
    EXPECT_EQ(otherWords[2], 0x00FF0000u);
    EXPECT_EQ(otherWords[3], 0x000000FFu);

    m_Device.ReleaseImmediateAndDefaultBuffers();
    // One buffer for each of the two kinds requested. The immediate-mode state goes as well.
    EXPECT_EQ(m_Device.CountCalls("DeleteBuffer"), 2u);
    EXPECT_EQ(m_Device.GetImmediateModeState(), nullptr);
}

TEST_F(GfxDeviceBase, BuffersAreLinkedFirstIntoTheListOfTheirKind)
{
    GfxBuffer* a = m_Device.CreateVertexBuffer();
    GfxBuffer* b = m_Device.CreateVertexBuffer();
    GfxBuffer* index = m_Device.CreateIndexBuffer();
    const ListElement& vertices = m_Device.GetBufferList(kGfxBufferTargetVertex);
    // New buffers go in at the front, so b, made last, comes first.
    EXPECT_EQ(vertices.next, &b->GetListElement());
    EXPECT_EQ(vertices.next->next, &a->GetListElement());
    EXPECT_EQ(m_Device.GetBufferList(kGfxBufferTargetIndex).next, &index->GetListElement());

    m_Device.LinkBuffer(a); // moves to the front
    EXPECT_EQ(vertices.next, &a->GetListElement());
    m_Device.LinkBuffer(a); // already first: left alone
    EXPECT_EQ(vertices.next->next, &b->GetListElement());
    // The list is circular: the element before the head is the last one.
    EXPECT_EQ(vertices.prev, &b->GetListElement());

    // Deleting a buffer also unlinks it, which leaves the head empty.
    for (GfxBuffer* buffer : {a, b, index})
        m_Device.DeleteBuffer(buffer);
    EXPECT_TRUE(vertices.IsEmptyHead());
}

TEST_F(GfxDeviceBase, RandomWriteTargetIndexOutOfBoundsIsLogged)
{
    LogCapture log;
    m_Device.SetRandomWriteTargetTexture(7, 12);
    EXPECT_EQ(log.Count(), 0u);
    // Valid slots are 0 to 7. Textures and buffers share the same check and message.
    m_Device.SetRandomWriteTargetTexture(8, 12);
    m_Device.SetRandomWriteTargetBuffer(9, 1);
    EXPECT_EQ(log.CountContaining("Random write target index out of bounds"), 2u);
    EXPECT_FALSE(m_Device.HasRandomWriteTargets());
}

TEST_F(GfxDeviceBase, FrameStatisticsResetSaveAndRestore)
{
    GfxDeviceStats& stats = m_Device.GetFrameStats();
    m_Device.CountSetPassCall();
    // 36 indices make 12 triangles.
    stats.AddDrawCall(GetPrimitiveCount(36, kPrimitiveTriangles), 24, 0);
    EXPECT_EQ(stats.GetCounters().setPassCalls, 1u);
    EXPECT_EQ(stats.GetCounters().triangles, 12u);
    EXPECT_EQ(stats.GetCounters().vertices, 24u) << "instance count 0 counts as 1";

    // One DrawBuffers call of two ranges: one batch, two draws.
    const DrawBuffersRange ranges[2] = {{kPrimitiveQuads, 0, 8, 0, 0, 8, 3, 0}, {kPrimitiveTriangleStrip, 0, 6, 0, 0, 5, 0, 0}};
    // The quads give 4 triangles times 3 instances, the strip 6 - 2 = 4 once, since instance count
    // 0 counts as 1. The single draw above added a draw call but no batch.
    stats.AddDrawBuffers(ranges, 2, true);
    EXPECT_EQ(stats.GetCounters().batches, 1u);
    EXPECT_EQ(stats.GetCounters().drawCalls, 3u);
    EXPECT_EQ(stats.GetCounters().primitives, 12u + 4u * 3u + 4u);
    EXPECT_EQ(stats.GetCounters().vertices, 24u + 8u * 3u + 5u);

    m_Device.BeginFrameStats();
    EXPECT_TRUE(stats.IsMeasuring());
    m_Device.EndFrameStats();
    EXPECT_FALSE(stats.IsMeasuring());
    EXPECT_GE(stats.GetRenderTime(), 0.0f);

    m_Device.SaveFrameStats();
    m_Device.ResetFrameStats();
    EXPECT_EQ(stats.GetCounters().setPassCalls, 0u);
    // Changed between saving and restoring, to show that restoring leaves the screen estimate
    // alone.
    stats.SetScreenParameters(100, 50, 4, 4, 4, -1);
    m_Device.RestoreFrameStats();
    EXPECT_EQ(stats.GetCounters().setPassCalls, 1u);
    EXPECT_EQ(stats.GetScreenMemory().width, 100) << "the screen estimate is not part of the saved counters";
}

TEST(GfxDeviceStats, ScreenParametersEstimateMemory)
{
    GfxDeviceStats stats;
    stats.SetScreenParameters(100, 50, 4, 2, 3, 0);
    // The 2 bytes count once per pixel, the 4 + 3 bytes once per sample: 5000 * 9 = 45000.
    EXPECT_EQ(stats.GetScreenMemory().estimatedBytes, 100 * 50 * (2 + 1 * (4 + 3))) << "samples 0 counts one";
    stats.SetScreenParameters(10, 10, -1, -1, -1, 4);
    EXPECT_EQ(stats.GetScreenMemory().backBytesPerPixel, 4) << "negative values keep the stored ones";
    EXPECT_EQ(stats.GetScreenMemory().estimatedBytes, 10 * 10 * (2 + 4 * (4 + 3)));
    // With every optional value negative, the sample count of 4 is kept too.
    stats.SetScreenParameters(10, 10, -1, -1, -1, -1);
    EXPECT_EQ(stats.GetScreenMemory().samples, 4);
}

TEST(GfxDeviceTypes, PrimitiveCountsPerTopology)
{
    struct Case
    {
        GfxPrimitiveType topology;
        uint32_t count;
        uint32_t primitives;
    };
    // Incomplete primitives are dropped. Quads count as two triangles each, so 9 indices give 4.
    // Strips too short for one primitive give 0 and must not wrap below zero, and so does an
    // unknown topology.
    const Case cases[] = {
        {kPrimitiveTriangles, 7, 2},  {kPrimitiveTriangleStrip, 5, 3}, {kPrimitiveTriangleStrip, 1, 0},
        {kPrimitiveQuads, 9, 4},      {kPrimitiveLines, 5, 2},         {kPrimitiveLineStrip, 4, 3},
        {kPrimitiveLineStrip, 0, 0},  {kPrimitivePoints, 5, 5},        {static_cast<GfxPrimitiveType>(9), 5, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetPrimitiveCount(c.count, c.topology), c.primitives) << c.topology << " " << c.count;
}

TEST(GfxDeviceTypes, FlipRectVerticallyConvertsBetweenOrigins)
{
    struct Case
    {
        RectInt in;
        int height;
        RectInt out;
    };
    // The new y is height - y - rect height: 100 - 0 - 20 = 80. In the third case that is -20, so
    // the rectangle starts at 0 and loses 20 of its 30 rows. In the fourth, the span runs from 5
    // to 10, which lands on 90 with height 5.
    const Case cases[] = {
        {{0, 0, 10, 20}, 100, {0, 80, 10, 20}},   // bottom strip becomes the top strip
        {{5, 70, 10, 30}, 100, {5, 0, 10, 30}},   // touching the top edge
        {{0, 90, 10, 30}, 100, {0, 0, 10, 10}},   // reaching past the top: clipped
        {{0, 10, 10, -5}, 100, {0, 90, 10, 5}},   // negative height: the span still counts
    };
    for (const Case& c : cases)
    {
        // Flipped in place, so the case keeps its input for the message.
        RectInt r = c.in;
        GfxDevice::FlipRectVertically(r, c.height);
        EXPECT_EQ(r, c.out) << c.in.y << " " << c.in.height;
    }
}

TEST_F(GfxDeviceBase, CopyStateFromTakesTheSharedState)
{
    RecordingGfxDevice other;
    other.SetProjectionMatrix(Perspective());
    other.SetProjectionFlipY(true);
    other.SetGlobalDepthBias(1.0f, 2.0f);
    // Stored as texture 40 with dimension 2; a later query has to name that dimension, or 1.
    other.SetBuiltinTexture(3, 40, 2);
    other.SetBuiltinVector(50, Vector4f(1.0f, 2.0f, 3.0f, 4.0f));

    m_Device.CopyStateFrom(other);
    EXPECT_TRUE(m_Device.GetInvertProjectionMatrix());
    EXPECT_EQ(m_Device.GetGlobalSlopeDepthBias(), 2.0f);
    EXPECT_EQ(m_Device.GetBuiltinVector(50).w, 4.0f);
    EXPECT_EQ(m_Device.GetProjectionMatrix()[0], other.GetProjectionMatrix()[0]);
    TextureID texture = 0;
    EXPECT_TRUE(m_Device.GetBuiltinTexture(3, 2, texture));
    EXPECT_EQ(texture, 40u);
    EXPECT_TRUE(m_Device.GetBuiltinTexture(3, 1, texture)) << "dimension 1 matches any";
    EXPECT_FALSE(m_Device.GetBuiltinTexture(3, 3, texture));
}

// Tells the two steps apart: the command itself raises ran, the device's notification raises
// completed.
class CountingArg : public GfxDeviceAsyncCommandArg
{
public:
    void OnCommandCompleted() override { completed++; }
    int completed = 0;
    int ran = 0;
};

TEST_F(GfxDeviceBase, AsyncCommandsRunWithTheDeviceAndComplete)
{
    CountingArg* counted[2] = {TAVIX_NEW(CountingArg, MemoryLabel::TempJobAlloc), TAVIX_NEW(CountingArg, MemoryLabel::TempJobAlloc)};
    GfxDeviceAsyncCommandArg* args[2] = {counted[0], counted[1]};
    GfxDevice* seenDevice = nullptr;
    // The command function captures nothing, so the place to store the device travels through the
    // user data pointer. The results are read right after the call, which therefore has to have
    // run every command.
    m_Device.ExecuteAsyncCommands(
        2,
        [](GfxDeviceAsyncCommandArg* arg, void* userData) {
            *static_cast<GfxDevice**>(userData) = arg->device;
            static_cast<CountingArg*>(arg)->ran++;
        },
        args, &seenDevice, JobTicket());
    EXPECT_EQ(seenDevice, &m_Device);
    for (CountingArg* arg : counted)
    {
        EXPECT_EQ(arg->ran, 1);
        EXPECT_EQ(arg->completed, 1);
        m_Device.ReleaseAsyncCommandArg(arg); // the last reference frees it
    }
}

TEST_F(GfxDeviceBase, DynamicStorageIsMadeOnceAndToldOfEachFrame)
{
    m_Device.DynamicVBONewFrame(6);
    // The second frame reuses the storage made by the first.
    m_Device.DynamicVBONewFrame(7);
    EXPECT_EQ(m_Device.CountCalls("CreateDynamicVBO"), 1u);
    RecordingDynamicVBO& vbo = static_cast<RecordingDynamicVBO&>(m_Device.GetDynamicVBO());
    EXPECT_EQ(vbo.frames, (std::vector<uint32_t>{6, 7}));

    // Main-thread handles are stamped with the frame counter and go stale when it advances; ids
    // restart with each frame.
    const DynamicVBOChunkHandle handle = vbo.CreateChunkHandle();
    const DynamicVBOChunkHandle second = vbo.CreateChunkHandle();
    EXPECT_EQ(second.chunkID, handle.chunkID + 1);
    // The tag holds the low 31 bits of the counter. The counter is static and keeps running across
    // devices, so values are compared with it and not with fixed numbers.
    EXPECT_EQ(handle.frameTag, DynamicVBO::GetFrameCounter() & 0x7FFFFFFFu);
    EXPECT_TRUE(vbo.IsChunkHandleValid(handle));
    // Returns the number of the frame that has just ended.
    const uint32_t ended = DynamicVBO::AdvanceFrame();
    EXPECT_EQ(DynamicVBO::GetFrameCounter(), ended + 1);
    EXPECT_FALSE(vbo.IsChunkHandleValid(handle)) << "a chunk of an earlier frame is stale";
    EXPECT_EQ(vbo.CreateChunkHandle().chunkID, 0u);
    EXPECT_FALSE(vbo.IsChunkHandleValid(DynamicVBOChunkHandle()));

    // The reference taken above is dead from here on; the next frame creates new storage.
    m_Device.DestroyDynamicVBO();
    m_Device.DynamicVBONewFrame(0);
    EXPECT_EQ(m_Device.CountCalls("CreateDynamicVBO"), 2u);
}

TEST_F(GfxDeviceBase, GeometryJobFencesEndOnlyLiveJobs)
{
    // Handle 0 and a made-up handle must be ignored without touching the job count.
    m_Device.EndGeometryJob(0);
    m_Device.EndGeometryJob(0x01000005u); // never handed out
    const uint32_t first = m_Device.AddGeometryJob(JobTicket());
    const uint32_t second = m_Device.AddGeometryJob(JobTicket());
    m_Device.EndGeometryJob(first);
    EXPECT_EQ(m_Device.GetGeometryJobCount(), 1u);
    m_Device.EndGeometryJob(first); // ended already: nothing
    EXPECT_EQ(m_Device.GetGeometryJobCount(), 1u);
    m_Device.EndAllGeometryJobs();
    EXPECT_EQ(m_Device.GetGeometryJobCount(), 0u);
    // EndAllGeometryJobs has already released this fence, so ending it again does nothing.
    m_Device.EndGeometryJob(second);

    m_Device.AddPendingJobFence(JobTicket());
    m_Device.WaitForPendingJobFences();
    EXPECT_EQ(m_Device.GetPendingJobFenceCount(), 0u);
}

TEST_F(GfxDeviceBase, EndingAJobWaitsForItsWork)
{
    // The test creates and destroys the global job system itself, so none may exist yet.
    ASSERT_FALSE(JobSystemExists());
    CreateJobSystem(2);
    // The job holds until the gate opens, and the gate opens only once the test is inside the wait:
    // an end that did not wait would see the job unfinished.
    static std::atomic<int> s_Done;
    static std::atomic<bool> s_Gate;
    s_Done = 0;
    // Job functions are plain pointers without captures, which is why the counter and the gate are
    // static.
    const auto gatedJob = [](void*) {
        while (!s_Gate.load())
            std::this_thread::yield();
        s_Done++;
    };
    const auto openGateSoon = [](std::atomic<bool>& waiting) {
        // Waits until the test announces its wait, then leaves it 10 ms to get inside before
        // opening the gate.
        return std::thread([&waiting] {
            while (!waiting.load())
                std::this_thread::yield();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            s_Gate = true;
        });
    };

    std::atomic<bool> waiting{false};
    s_Gate = false;
    JobTicket geometry;
    ScheduleJob(geometry, gatedJob, nullptr);
    const uint32_t fence = m_Device.AddGeometryJob(geometry);
    std::thread opener = openGateSoon(waiting);
    // The gate is still closed, so the job cannot have finished.
    EXPECT_EQ(s_Done, 0);
    waiting = true;
    m_Device.EndGeometryJob(fence);
    EXPECT_EQ(s_Done, 1);
    // The thread must be gone before the flags are reset; otherwise it could open the gate again
    // for the second round. Assigning a new thread to a joinable one would also end the program.
    opener.join();

    waiting = false;
    // Closed before the next job is scheduled, or that job would run through at once and prove
    // nothing about the wait.
    s_Gate = false;
    JobTicket pending;
    ScheduleJob(pending, gatedJob, nullptr);
    m_Device.AddPendingJobFence(pending);
    opener = openGateSoon(waiting);
    EXPECT_EQ(s_Done, 1);
    waiting = true;
    m_Device.WaitForPendingJobFences();
    EXPECT_EQ(s_Done, 2);
    opener.join();
    DestroyJobSystem();
}

TEST_F(GfxDeviceBase, BaseAnswersOfUnsupportedFeatures)
{
    EXPECT_EQ(m_Device.GetContextLevel(), 0);
    EXPECT_TRUE(m_Device.HandleInvalidState());
    EXPECT_EQ(m_Device.InsertCPUFence(), 0u);
    EXPECT_EQ(m_Device.GetDefaultHDRRenderTextureFormat(), 2);
    EXPECT_EQ(m_Device.CreateSparseTexture(12, 64, 64, 4, 1, 0).tileWidth, 0);
    EXPECT_FALSE(m_Device.SetActiveDisplay(1));
    EXPECT_TRUE(m_Device.ReservedQueryTrue());
    EXPECT_EQ(m_Device.GetRealRenderSurface(nullptr), nullptr);
    EXPECT_FALSE(m_Device.DefersJobFenceWait());
    // Starting with non-zero ids shows that the call clears them and does not merely leave them
    // alone.
    ComputeBufferID ids[2] = {5, 6};
    m_Device.CreateComputeConstantBuffers(2, nullptr, ids);
    EXPECT_EQ(ids[0], 0u);
}

// Counts its own destruction in a variable of the test, which has to outlive the program.
class CountedProgram : public GpuProgram
{
public:
    explicit CountedProgram(int& destroyed) : m_Destroyed(destroyed) {}
    ~CountedProgram() override { m_Destroyed++; }

private:
    int& m_Destroyed;
};

TEST_F(GfxDeviceBase, ProgramsAndSharedPropertiesGoThroughTheDevice)
{
    int destroyed = 0;
    m_Device.DestroyGpuProgram(TAVIX_NEW(CountedProgram, MemoryLabel::GfxDevice, destroyed));
    // Null is accepted and does not change the count.
    m_Device.DestroyGpuProgram(nullptr);
    EXPECT_EQ(destroyed, 1);

    ShaderPropertySheet* sheet = TAVIX_NEW(ShaderPropertySheet, MemoryLabel::Shader, MemoryLabel::Shader);
    m_Device.ApplySharedShaderProperties(sheet);
    // The shared call ends in the device's own ApplyShaderProperties, exactly once.
    EXPECT_EQ(m_Device.CountCalls("ApplyShaderProperties"), 1u);
    m_Device.ReleaseSharedTextureData(sheet);
}

TEST_F(GfxDeviceBase, ThreadableDevicesRefuseMainThreadShaders)
{
    LogCapture log;
    // Qualified call: the base behaviour of every back-end.
    struct Threadable : RecordingGfxDeviceT<GfxThreadableDevice>
    {
        void SetShadersOnRenderThread(GpuProgram* const*, const GpuProgramParamLayout* const*, const uint8_t* const*) override {}
    } threadable;
    EXPECT_TRUE(threadable.IsThreadable());
    // Naming the class bypasses any override. The null arguments are not an obstacle, because the
    // call only logs the refusal.
    threadable.GfxThreadableDevice::SetShadersMainThread(nullptr, nullptr, nullptr);
    EXPECT_EQ(log.CountContaining("Don't call SetShadersMainThread on threadable device! Use GraphicsHelper instead"), 1u);
}
} // namespace
