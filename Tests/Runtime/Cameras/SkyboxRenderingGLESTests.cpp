// Cameras that clear with the sky on the GLES device (llvmpipe): the content's six-sided sky seen
// along each axis, the cube-map sky on the sphere, the device matrices left as they were, and probe
// captures of the sky alone.
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/GI/ReflectionProbeCapture.h"
#include "Runtime/GI/ReflectionProbes.h"
#include "Runtime/GI/RenderSettings.h"
#include "Runtime/GI/SkyboxRendering.h"
#include "Runtime/Cameras/CommandBufferEventLists.h"
#include "Runtime/Cameras/CommandBufferRecorder.h"
#include "Runtime/Cameras/CubemapGPUHelpers.h"
#include "Runtime/Cameras/RenderingCommandBuffer.h"
#include "Runtime/Cameras/ImageFilters.h"
#include "Runtime/Foundation/Containers/EngineCallbackTable.h"
#include "Runtime/Meshes/QualitySettings.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Tests/Common/LogCapture.h"
#include "Runtime/Materials/ScriptMapper.h"
#include "Runtime/Materials/ShaderPassContext.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tests/Common/ManagerSlotScope.h"
#include "Tests/Runtime/Cameras/LitSceneGLESFixture.h"

namespace
{
// Largest difference allowed per colour channel, in steps of the 0 to 255 range, so rounding
// during rendering does not fail a comparison.
constexpr int kTolerance = 3;
// Face order of the six-sided sky: +z, -z, +x, -x, +y, -y.
const ColorRGBAf kFaceColors[6] = {ColorRGBAf(1, 0, 0, 1), ColorRGBAf(0, 1, 0, 1), ColorRGBAf(0, 0, 1, 1),
                                   ColorRGBAf(1, 1, 0, 1), ColorRGBAf(0, 1, 1, 1), ColorRGBAf(1, 0, 1, 1)};
// Indexed like kFaceColors, so the two arrays must keep the same order. _LeftTex is the face seen
// when looking along +x and _RightTex the one along -x.
const char* const kFaceTextures[6] = {"_FrontTex", "_BackTex", "_LeftTex", "_RightTex", "_UpTex", "_DownTex"};

// Compares red, green and blue only; alpha is ignored. A mismatch reports both whole colours, not
// just the channel that differed.
testing::AssertionResult Near(const Pixel& pixel, const ColorRGBAf& color)
{
    // Adding 0.5 before the cast rounds to the nearest step: 1.0 gives 255 and 0.5 gives 128.
    const int expected[3] = {int(color.r * 255.0f + 0.5f), int(color.g * 255.0f + 0.5f), int(color.b * 255.0f + 0.5f)};
    for (int c = 0; c < 3; ++c)
    {
        if (std::abs(int(pixel[size_t(c)]) - expected[c]) > kTolerance)
            return testing::AssertionFailure() << "pixel " << int(pixel[0]) << " " << int(pixel[1]) << " " << int(pixel[2])
                                               << ", expected " << expected[0] << " " << expected[1] << " " << expected[2];
    }
    return testing::AssertionSuccess();
}

// Puts its own RenderSettings in the manager slot and gives it a six-sided sky whose faces are six
// different solid colours. One pixel is then enough to tell which face was drawn, or that none
// was.
class SkyboxRenderingGLES : public LitSceneGLESTest
{
protected:
    void SetUp() override
    {
        LitSceneGLESTest::SetUp();
        m_Settings = NewObject<RenderSettings>();
        SetManagerBySlot(kRenderSettingsSlot, m_Settings);
        m_SixSided = Keep(LoadTestShader(ReadContentFile("Skybox6Sided.shader"),
                                         ContentPrograms({"SkyboxFace0.glsl", "SkyboxFace1.glsl", "SkyboxFace2.glsl", "SkyboxFace3.glsl",
                                                          "SkyboxFace4.glsl", "SkyboxFace5.glsl", "SkyboxFaceBody.glsl", "EffectVertex.glsl"})));
        // A failure here ends SetUp and skips the test body, but TearDown still runs. The settings
        // object is therefore already made and in its slot by this point.
        ASSERT_TRUE(m_SixSided != nullptr && Shader::IsSupported(m_SixSided));
        m_Sky = Keep(Material::CreateMaterial(m_SixSided, 0));
        for (int face = 0; face < 6; ++face)
            m_Sky->SetTexture(ShaderPropertyID(kFaceTextures[face]), SolidTexture(kFaceColors[face]));
        m_Settings->m_SkyboxMaterial = m_Sky;
    }
    void TearDown() override
    {
        // The buffers belong to the device, which the base TearDown destroys, so they are released
        // while it still exists.
        ReleaseSkyboxBuffers();
        // The slot is emptied before the object is destroyed, so a lookup never finds a destroyed
        // settings object.
        SetManagerBySlot(kRenderSettingsSlot, nullptr);
        DestroyAndFreeObject(m_Settings);
        LitSceneGLESTest::TearDown();
    }

    // All four texels hold the same colour, so neither filtering nor the exact sampling position
    // changes what a test reads back.
    Texture2D* SolidTexture(const ColorRGBAf& color)
    {
        Texture2D* texture = Keep(NewObject<Texture2D>());
        EXPECT_TRUE(texture->InitTexture(2, 2, kTexFormatRGBA32, 0));
        for (int y = 0; y < 2; ++y)
        {
            for (int x = 0; x < 2; ++x)
                texture->SetPixel(0, x, y, color);
        }
        texture->Apply(false, false);
        return texture;
    }

    // A perspective camera at the origin clearing with the sky, turned to look along direction.
    Camera* SkyCamera(const Quaternionf& rotation)
    {
        // The grey background matches no sky face. If the sky is not drawn, the pixel read back is
        // grey and not a face colour by chance.
        Camera* camera = AddCamera(ColorRGBAf(0.5f, 0.5f, 0.5f, 1));
        camera->SetOrthographic(false);
        camera->SetFieldOfView(60.0f);
        camera->SetClearFlags(Camera::kClearSkybox);
        camera->GetGameObjectPtr()->FindTransform()->SetLocalRotationNotify(rotation);
        return camera;
    }

    // Reads the single pixel at (32, 32), which the tests take as the view's centre, where the
    // face straight ahead of the camera must appear.
    Pixel Centre() { return Read(32, 32, 1, 1)[0]; }

    // The shaders captures draw with, found by name.
    void UseCaptureShaders()
    {
        // Set-up for the tests that capture probes. Each of them calls this first and
        // ForgetCaptureShaders last, because the fixture's TearDown does not undo it.
        UseTempRenderTargetPool();
        ScriptMapper* mapper = Keep(NewObject<ScriptMapper>());
        for (const char* name : {"BlitCopy", "CubeBlend", "CubeCopy", "CubeBlur"})
        {
            Shader* shader = LoadContentShader(name);
            ASSERT_TRUE(shader != nullptr && Shader::IsSupported(shader)) << name;
            mapper->AddShader(shader->GetInstanceID(), shader->GetName());
        }
        SetManagerBySlot(kScriptMapperSlot, mapper);
        // Helper materials kept from earlier use could refer to another test's shaders. Dropping
        // them once the new mapper is in its slot makes the next use look the shaders up again.
        ForgetBlitCopyMaterials();
        ForgetCubemapHelperMaterials();
        // Remembers whether the probe manager was made here, so that ForgetCaptureShaders destroys
        // only a manager this test created and leaves an existing one alone.
        m_MadeProbes = GetReflectionProbes() == nullptr;
        if (m_MadeProbes)
            CreateReflectionProbes();
    }
    void ForgetCaptureShaders()
    {
        // The capture tests finish with one of their own textures as the active target. It is
        // unbound first, before the objects behind it go away.
        RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
        if (m_MadeProbes)
            DestroyReflectionProbes();
        ForgetCubemapHelperMaterials();
        ForgetBlitCopyMaterials();
        // The slot is cleared last, after the materials built from the mapper's shaders have been
        // dropped.
        SetManagerBySlot(kScriptMapperSlot, nullptr);
    }

    // Six unlit walls around the origin, one per cube face, in the sky's face colours by cube face.
    void BuildRoom()
    {
        Shader* unlit = LoadContentShader("UnlitColor");
        ASSERT_TRUE(unlit != nullptr && Shader::IsSupported(unlit));
        // Order of the cube faces: +x, -x, +y, -y, +z, -z. It matches both kWallColors and the
        // face index passed to RenderTexture::SetActive.
        const Vector3f directions[6] = {Vector3f(1, 0, 0), Vector3f(-1, 0, 0), Vector3f(0, 1, 0),
                                        Vector3f(0, -1, 0), Vector3f(0, 0, 1),  Vector3f(0, 0, -1)};
        for (int face = 0; face < 6; ++face)
        {
            Material* material = Keep(Material::CreateMaterial(unlit, 0));
            material->SetColor(ShaderPropertyID("_Color"), kWallColors[face]);
            // Each wall is centred 3 units out on its axis, so the middle pixel of a cube face
            // lands on that face's wall.
            AddShape("Cube", directions[face] * 3.0f, 2.0f, material);
        }
    }

    RenderTexture* MakeCube(int size, bool mips)
    {
        // Size, dimension and mip settings are all given before Create, which makes the texture
        // from them.
        RenderTexture* cube = Keep(NewObject<RenderTexture>());
        cube->SetWidth(size);
        cube->SetHeight(size);
        cube->SetDimension(kTexDimCube);
        cube->SetMipMap(mips);
        // Automatic mip generation is off even when the cube has mips, so the lower mips hold only
        // what the filter pass writes.
        cube->SetGenerateMips(false);
        EXPECT_TRUE(cube->Create());
        return cube;
    }

    // The same six colours as kFaceColors, but indexed by cube face. Red is the +x wall here and
    // the +z face of the sky there, so the arrays are not interchangeable.
    static constexpr ColorRGBAf kWallColors[6] = {ColorRGBAf(1, 0, 0, 1), ColorRGBAf(0, 1, 0, 1), ColorRGBAf(0, 0, 1, 1),
                                                  ColorRGBAf(1, 1, 0, 1), ColorRGBAf(0, 1, 1, 1), ColorRGBAf(1, 0, 1, 1)};
    // True only between UseCaptureShaders creating the probe manager and the end of the test.
    bool m_MadeProbes = false;

    RenderSettings* m_Settings = nullptr;
    Shader* m_SixSided = nullptr;
    Material* m_Sky = nullptr;
};

// The sky's buffers belong to the device that made them: that device's shutdown event lets them go,
// so no later device (made at the same address, say) draws with them. This fixture leaves them to it.
class SkyboxDeviceEndGLES : public SkyboxRenderingGLES
{
protected:
    // Repeats the parent's clean-up without its early ReleaseSkyboxBuffers and goes straight to
    // LitSceneGLESTest::TearDown, so that only the device's shutdown can let the buffers go.
    void TearDown() override
    {
        SetManagerBySlot(kRenderSettingsSlot, nullptr);
        DestroyAndFreeObject(m_Settings);
        LitSceneGLESTest::TearDown(); // ends with the device's destruction
        EXPECT_EQ(GetSkyboxBuffersDevice(), nullptr) << "the device's shutdown let the sky's buffers go";
        // Comes after the check on purpose: an earlier call would empty the state itself, and the
        // expectation would prove nothing about the shutdown.
        ReleaseSkyboxBuffers();
    }
};

TEST_F(SkyboxDeviceEndGLES, TheDevicesShutdownLetsTheSkysBuffersGo)
{
    Camera* camera = SkyCamera(Quaternionf(0, 0, 0, 1));
    // Drawing the sky once creates the buffers. Without it the owner would be null from the start
    // and the check in TearDown would pass trivially.
    RenderCamera(*camera);
    EXPECT_TRUE(Near(Centre(), kFaceColors[0]));
    EXPECT_EQ(GetSkyboxBuffersDevice(), &Device());
}

TEST_F(SkyboxRenderingGLES, SixSidedSkyShowsEachFaceInItsDirection)
{
    // The sine and cosine of 45 degrees, which make a quarter turn as a quaternion. For example
    // (0, half, 0, half) turns 90 degrees about y and takes +z to +x, where face 2, blue, is
    // expected.
    const float half = std::sqrt(0.5f);
    // Rotations taking +z to +z, -z, +x, -x, +y, -y.
    const Quaternionf turns[6] = {Quaternionf(0, 0, 0, 1),     Quaternionf(0, 1, 0, 0),      Quaternionf(0, half, 0, half),
                                  Quaternionf(0, -half, 0, half), Quaternionf(-half, 0, 0, half), Quaternionf(half, 0, 0, half)};
    for (int face = 0; face < 6; ++face)
    {
        Camera* camera = SkyCamera(turns[face]);
        RenderCamera(*camera);
        EXPECT_TRUE(Near(Centre(), kFaceColors[face])) << "face " << face;
        // Each camera is removed before the next is made, so that only one draws. Its entry, the
        // last one added, also leaves m_GameObjects so that the fixture does not destroy it again.
        DestroyGameObjectHierarchy(*camera->GetGameObjectPtr());
        m_GameObjects.pop_back();
    }
}

// The sky stage draws with the pass state its render was handed: a walk without the shared one
// still shows the sky.
TEST_F(SkyboxRenderingGLES, TheSkyDrawsWithThePassStateOfItsRender)
{
    SkyCamera(Quaternionf(0, 0, 0, 1));
    // The cameras are rendered directly below, so pending scene changes are applied here first,
    // while the shared pass context is still in place.
    Renderer::ProcessPendingSceneUpdates(true);
    ShaderPassContext* const shared = g_SharedPassContext;
    // With the global set to null, a sky stage that reached for it instead of the context handed
    // down would not get a usable one.
    g_SharedPassContext = nullptr;
    GetCameraRegistry()->RenderDisplayCameras(0);
    // Put back before the check, so that whatever follows, including TearDown, finds the shared
    // context again.
    g_SharedPassContext = shared;
    EXPECT_TRUE(Near(Centre(), kFaceColors[0]));
}

// A buffer clearing the colour white at the sky's events: before the sky, the sky covers it; after,
// it covers the sky; a camera clearing with its colour draws no sky and raises neither event.
TEST_F(SkyboxRenderingGLES, CommandBuffersRunBeforeAndAfterTheSkyOnlyWhereItIsDrawn)
{
    // One row per combination: the event the buffer is attached to, whether the camera clears with
    // the sky, and the colour expected at the centre.
    struct Case
    {
        int event;
        bool skyClear;
        ColorRGBAf centre;
    };
    const ColorRGBAf grey(0.5f, 0.5f, 0.5f, 1), white(1, 1, 1, 1);
    const Case cases[] = {{kCameraEventBeforeSkybox, true, kFaceColors[0]},
                          {kCameraEventAfterSkybox, true, white},
                          {kCameraEventBeforeSkybox, false, grey},
                          {kCameraEventAfterSkybox, false, grey}};
    for (const Case& c : cases)
    {
        RenderingCommandBuffer* buffer = TAVIX_NEW(RenderingCommandBuffer, MemoryLabel::Renderer, MemoryLabel::Renderer, "Sky Events");
        // Clears colour only and leaves depth alone. White is neither a sky face nor the grey
        // background, so it shows exactly when the buffer ran and nothing covered it.
        CommandBufferRecorder(*buffer).ClearRenderTarget(kGfxClearColor, white, 1.0f, 0);
        Camera* camera = SkyCamera(Quaternionf(0, 0, 0, 1));
        // With a solid colour clear, either event being raised would leave white in the centre.
        // Grey therefore shows that neither was.
        if (!c.skyClear)
            camera->SetClearFlags(Camera::kClearSolidColor);
        camera->GetCommandBuffers().Add(c.event, buffer);
        RenderCamera(*camera);
        EXPECT_TRUE(Near(Centre(), c.centre)) << "event " << c.event << (c.skyClear ? ", sky clear" : ", colour clear");
        // Taken off the camera before being released, so the camera's list does not keep a buffer
        // the test has given up.
        camera->GetCommandBuffers().Remove(c.event, buffer);
        buffer->Release();
        DestroyGameObjectHierarchy(*camera->GetGameObjectPtr());
        m_GameObjects.pop_back();
    }
}

TEST_F(SkyboxRenderingGLES, WithoutSkyMaterialTheBackgroundColourClears)
{
    // The camera still asks for a sky clear; only the material is missing. The grey expected below
    // is the camera's own background colour.
    m_Settings->m_SkyboxMaterial = PPtr<Material>();
    Camera* camera = SkyCamera(Quaternionf(0, 0, 0, 1));
    RenderCamera(*camera);
    EXPECT_TRUE(Near(Centre(), ColorRGBAf(0.5f, 0.5f, 0.5f, 1)));
}

TEST_F(SkyboxRenderingGLES, DeviceMatricesAreRestored)
{
    Camera* camera = SkyCamera(Quaternionf(0, 0, 0, 1));
    Matrix4x4f world, projection;
    // Both matrices differ from the identity, so a sky draw that reset them instead of restoring
    // them would be noticed.
    world.SetTranslate(Vector3f(1, 2, 3));
    projection.SetOrtho(-1, 1, -1, 1, 0.1f, 10.0f);
    Device().SetWorldMatrix(world);
    Device().SetProjectionMatrix(projection);
    // The expected values are read back from the device, not taken from the locals, so the
    // comparison holds whatever form the device keeps its matrices in.
    const Matrix4x4f worldBefore = Device().GetWorldMatrix(), projectionBefore = Device().GetProjectionMatrix();
    // Called directly and not through RenderCamera, so the restoring must be done by RenderSkybox
    // itself. The comparison below is exact because saved values are put back, not recomputed.
    RenderSkybox(m_Sky, *camera, *g_SharedPassContext);
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_EQ(Device().GetWorldMatrix().m_Data[i], worldBefore.m_Data[i]);
        EXPECT_EQ(Device().GetProjectionMatrix().m_Data[i], projectionBefore.m_Data[i]);
    }
}

TEST_F(SkyboxRenderingGLES, SkyOnlyCaptureHoldsTheSkyFaces)
{
    UseCaptureShaders();
    // A wall in front of the probe position that a sky-only capture must not see.
    AddShape("Cube", Vector3f(0, 0, 3), 1.0f, LitMaterial(ColorRGBAf(1, 1, 1, 1)));
    RenderTexture* cube = Keep(NewObject<RenderTexture>());
    cube->SetWidth(16);
    cube->SetHeight(16);
    cube->SetDimension(kTexDimCube);
    ASSERT_TRUE(cube->Create());
    ReflectionProbeRenderData data;
    data.captureTexture = cube;
    // The null probe asks for the sky alone. The tests that expect walls in the result pass a
    // probe.
    RenderReflectionProbe(data, nullptr, kAllCubeFacesMask, false);
    EXPECT_FALSE(IsRenderingReflectionProbe());
    // Cube faces +x, -x, +y, -y, +z, -z against the sky's +z, -z, +x, -x, +y, -y.
    const int skyFaceOfCubeFace[6] = {2, 3, 4, 5, 0, 1};
    // For example, cube face 0 looks along +x, which is sky face 2, so blue is expected; cube face
    // 4 looks along +z, sky face 0, red.
    for (int face = 0; face < 6; ++face)
    {
        RenderTexture::SetActive(cube, 0, face, 0, 0);
        EXPECT_TRUE(Near(Read(8, 8, 1, 1)[0], kFaceColors[skyFaceOfCubeFace[face]])) << "cube face " << face;
    }
    ForgetCaptureShaders();
}

TEST_F(SkyboxRenderingGLES, ProbeUpdateClampsResolutionAndRestoresShadowDistance)
{
    UseCaptureShaders();
    NewManagerInSlot<QualitySettings> quality(kQualitySettingsSlot);
    quality->GetCurrentMutable().realtimeReflectionProbes = true;
    // Deliberately different from the probe's own -5, so that a value left behind by the capture
    // would show in the check after the update.
    quality->GetCurrentMutable().shadowDistance = 40.0f;
    ReflectionProbes& manager = *GetReflectionProbes();

    // The manager is handed a pointer to this local, so the probe must be removed before the test
    // returns.
    ReflectionProbe probe;
    probe.name = "Tiny";
    // Below the minimum of 16, so the update must warn and use 16, which the width check further
    // down confirms.
    probe.resolution = 4;
    probe.shadowDistance = -5.0f;
    probe.refreshMode = ReflectionProbe::kRefreshViaScripting;
    manager.AddProbe(&probe);
    {
        // The capture is confined to this block, so it covers the first update only. All entries
        // are searched because other messages may be logged as well.
        LogCapture log;
        manager.RequestUpdate(&probe, ReflectionProbe::kTimeSlicingNone, nullptr, false);
        EXPECT_TRUE(manager.ProcessUpdates());
        bool clampedMessage = false;
        for (const LogCapture::Entry& entry : log.Entries())
            clampedMessage = clampedMessage || entry.message ==
                                                   "The minimum cubemap resolution is 16. The reflection probe 'Tiny' will use this "
                                                   "resolution instead when baking the cubemap.";
        EXPECT_TRUE(clampedMessage);
    }
    EXPECT_EQ(quality->GetCurrent().shadowDistance, 40.0f);
    RenderTexture* realtime = probe.realtimeTexture;
    ASSERT_NE(realtime, nullptr);
    EXPECT_EQ(realtime->GetWidth(), 16);
    EXPECT_TRUE(probe.renderFinished);
    EXPECT_EQ(probe.GetTexture(), realtime);
    // The capture pair went back to the pool; the next update of the same settings takes it again,
    // and an active-scene change frees it.
    const size_t pooled = manager.GetRenderDataPoolSize();
    // At least one entry must be pooled, or the equal size after the second update would say
    // nothing about reuse. A pair that was made anew and then returned would raise the count.
    EXPECT_GE(pooled, 1u);
    manager.RequestUpdate(&probe, ReflectionProbe::kTimeSlicingNone, nullptr, false);
    EXPECT_TRUE(manager.ProcessUpdates());
    EXPECT_EQ(manager.GetRenderDataPoolSize(), pooled);
    // The casts give the null arguments the pointer type the callback takes; a bare nullptr
    // carries no scene type.
    EngineCallbackTable::Instance().activeSceneChangedCallbacks().Invoke(static_cast<TavixScene*>(nullptr), static_cast<TavixScene*>(nullptr));
    EXPECT_EQ(manager.GetRenderDataPoolSize(), 0u);
    // Done before the probe goes out of scope and before ForgetCaptureShaders may destroy the
    // manager.
    manager.RemoveProbe(&probe);
    DestroyObjectByInstanceID(realtime->GetInstanceID());

    ForgetCaptureShaders();
}

TEST_F(SkyboxRenderingGLES, CubeCaptureOfARoomGivesEachWallInItsFace)
{
    UseCaptureShaders();
    BuildRoom();
    RenderTexture* cube = MakeCube(16, false);
    ReflectionProbe probe;
    // Keeps the sky out of the capture. Its faces use the same colours as the walls in another
    // order, so a solid background makes a wrong result easier to read.
    probe.clearFlags = Camera::kClearSolidColor;
    ReflectionProbeRenderData data;
    data.captureTexture = cube;
    RenderReflectionProbe(data, &probe, kAllCubeFacesMask, false);
    for (int face = 0; face < 6; ++face)
    {
        RenderTexture::SetActive(cube, 0, face, 0, 0);
        EXPECT_TRUE(Near(Read(8, 8, 1, 1)[0], kWallColors[face])) << "cube face " << face;
    }
    ForgetCaptureShaders();
}

TEST_F(SkyboxRenderingGLES, FilteredCaptureGetsSmootherByMip)
{
    UseCaptureShaders();
    BuildRoom();
    ReflectionProbe probe;
    probe.clearFlags = Camera::kClearSolidColor;
    probe.backgroundColor = ColorRGBAf(0, 0, 0, 1);
    ReflectionProbeRenderData data;
    data.captureTexture = MakeCube(64, true);
    data.filteredTexture = MakeCube(64, true);
    RenderReflectionProbe(data, &probe, kAllCubeFacesMask, false);
    // Filtering works from the capture just made, so it must follow it. This call covers mip 1
    // alone; the next runs from mip 2 to the end of the chain.
    FilterReflectionProbe(data, 1, kAllCubeFacesMask, 1, 1, false);
    FilterReflectionProbe(data, 1, kAllCubeFacesMask, 2, -1, true);
    // The blue channel's spread over the +z face (a cyan wall on black) shrinks from mip to mip; with
    // the chain's last mip asked for as -1 every mip past the first used to stay black.
    const auto spread = [&](int mip) {
        // Face 4 is +z. The mips are read from the capture texture, not from filteredTexture.
        RenderTexture::SetActive(data.captureTexture, mip, 4, 0, 0);
        // Each mip halves the side: 64 at mip 0, 32 at mip 1 and 4 at mip 4. The lower bound of 1
        // keeps the size from reaching zero.
        const int size = std::max(64 >> mip, 1);
        const std::vector<Pixel> pixels = Read(0, 0, size, size);
        double sum = 0, squares = 0;
        for (const Pixel& pixel : pixels)
        {
            sum += pixel[2];
            squares += double(pixel[2]) * pixel[2];
        }
        const double mean = sum / double(pixels.size());
        // Standard deviation as the root of the mean square minus the squared mean. With half the
        // pixels at 0 and half at 255 the mean is 127.5 and so is the result. The maximum with
        // zero stops a tiny negative rounding error from becoming NaN.
        return std::sqrt(std::max(0.0, squares / double(pixels.size()) - mean * mean));
    };
    const double sharp = spread(0);
    // A uniform face would give 0, so this first confirms that the capture holds a wall against a
    // contrasting background.
    EXPECT_GT(sharp, 50.0);
    double previous = sharp;
    for (int mip = 1; mip <= 4; ++mip)
    {
        const double current = spread(mip);
        // The comparison is strict, so black mips are caught: the first could pass with a spread
        // of 0, but the next would have to be below 0.
        EXPECT_LT(current, previous) << "mip " << mip << ": " << current << " after " << previous;
        previous = current;
    }
    ForgetCaptureShaders();
}

TEST_F(SkyboxRenderingGLES, CardCaptureLooksBackFromTheCardAndOtherTypesDrawNothing)
{
    UseCaptureShaders();
    BuildRoom();
    // A card is captured into a plain 2D texture, so no cube dimension is set and the face passed
    // to SetActive is -1.
    RenderTexture* card = Keep(NewObject<RenderTexture>());
    card->SetWidth(16);
    card->SetHeight(16);
    ASSERT_TRUE(card->Create());
    RenderTexture::SetActive(card, 0, -1, 0, 0);
    // Marks the target with grey, which is no wall's colour, so the test can tell an untouched
    // texture from a drawn one.
    Device().Clear(kGfxClearAll, ColorRGBAf(0.5f, 0.5f, 0.5f, 1), 1.0f, 0);
    ReflectionProbe probe;
    probe.type = ReflectionProbe::kTypeCard;
    probe.clearFlags = Camera::kClearSolidColor;
    ReflectionProbeRenderData data;
    data.captureTexture = card;

    // Another type leaves the target as it was.
    probe.type = 2;
    RenderReflectionProbe(data, &probe, kAllCubeFacesMask, false);
    // The target is made active again before each read, because the capture call may have left
    // another one bound.
    RenderTexture::SetActive(card, 0, -1, 0, 0);
    EXPECT_TRUE(Near(Read(8, 8, 1, 1)[0], ColorRGBAf(0.5f, 0.5f, 0.5f, 1)));

    // A card facing +z sees the wall behind it, at -z.
    probe.type = ReflectionProbe::kTypeCard;
    RenderReflectionProbe(data, &probe, kAllCubeFacesMask, false);
    EXPECT_FALSE(IsRenderingReflectionProbe());
    RenderTexture::SetActive(card, 0, -1, 0, 0);
    // Index 5 is the -z wall, magenta. The +z wall would read cyan, so the check also tells the
    // two viewing directions apart.
    EXPECT_TRUE(Near(Read(8, 8, 1, 1)[0], kWallColors[5]));
    ForgetCaptureShaders();
}
} // namespace
