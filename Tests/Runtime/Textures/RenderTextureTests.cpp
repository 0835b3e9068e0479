// Render textures, their activation, the temporary pool and the render-target glue on a recording
// device whose capabilities each test sets.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Platform/ScriptRuntime/VortanExceptions.h"
#include "Platform/ScriptRuntime/VortanInternalCalls.h"
#include "Runtime/Foundation/Curves/ActiveColorSpace.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Materials/ShaderPassContext.h"
#include "Runtime/Serialization/AfterLoadMode.h"
#include "Runtime/Foundation/Containers/EngineCallbackTable.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Serialization/MemoryCacheReader.h"
#include "Runtime/Serialization/MemoryCacheWriter.h"
#include "Runtime/Serialization/TransferBackendDefinitions.h"
#include "Runtime/GfxDevice/RenderSurfaceOwnerMap.h"
#include "Runtime/Textures/Formats/ImageView.h"
#include "Runtime/Textures/RenderTargetGlue.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TempBufferPool.h"
#include "Runtime/Vortan/ScriptingApi.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Common/RecordingGfxDevice.h"

namespace
{
// The recording device with the state activation reads back: viewport and a size limit of its own.
class TargetDevice : public RecordingGfxDevice
{
public:
    // Kept as plain data so that tests can read the rectangle last set without going through the
    // device interface.
    RectInt viewport;
    // Makes the size check fail for any size, which drives the size fallback to its end.
    bool refuseEverySize = false;

    void SetViewport(const RectInt& rect) override
    {
        Record("SetViewport");
        viewport = rect;
    }
    RectInt GetViewport() override { return viewport; }
    bool IsRenderTargetSizeSupported(int width, int height) override
    {
        return !refuseEverySize && GfxDevice::IsRenderTargetSizeSupported(width, height);
    }
    void DiscardContents(RenderSurfaceHandle& surface) override
    {
        Record("DiscardContents");
        // Leaves a pending load action on the surface; 2 is what the activation tests expect to
        // find in the target setup afterwards.
        surface->loadAction = 2;
    }
    // The flags of the Clear calls in order, since the recorded call names do not show them.
    std::vector<uint32_t> clearFlags;
    void Clear(GfxClearFlags flags, const ColorRGBAf&, float, int) override
    {
        Record("Clear");
        clearFlags.push_back(flags);
    }
};

int s_ColorSpace = kGammaColorSpace;
// Passed to SetActiveColorSpaceSource as a plain function, so the value it reports lives in a
// file-level variable that SetUp resets.
int TestColorSpace()
{
    return s_ColorSpace;
}

RectInt s_CameraRect;
bool s_HasCamera = false;
bool s_CameraRendering = false;
// Returns false and leaves the rectangle untouched when there is no camera, or when the caller
// wants a rendering camera and this one is not. The pool tests set only s_HasCamera, whereas
// activation of the screen also needs s_CameraRendering.
bool CameraRect(RectInt& rect, bool onlyWhileRendering)
{
    if (!s_HasCamera || (onlyWhileRendering && !s_CameraRendering))
        return false;
    rect = s_CameraRect;
    return true;
}

dynamic_array<uint8_t> Write(Object& object)
{
    dynamic_array<uint8_t> bytes(MemoryLabel::TempAlloc);
    MemoryCacheWriter sink(bytes);
    StreamWriter writer(0);
    writer.GetCachedWriter().InitWrite(sink);
    object.VirtualTransfer(writer);
    // The writer is cached, so it has to be completed before the bytes are returned; until then
    // they may lack the tail.
    writer.GetCachedWriter().CompleteWriting();
    return bytes;
}

// Overwrites the fields of an existing object and does not call OnAfterLoad. Tests use this to put
// raw, even invalid, stored values into a texture.
void Read(Object& object, const dynamic_array<uint8_t>& bytes)
{
    MemoryCacheReader source(bytes);
    StreamReader reader(0, MemoryLabel::TempAlloc);
    reader.GetCachedReader().InitRead(source, 0, bytes.size());
    object.VirtualTransfer(reader);
    reader.GetCachedReader().End();
}

// Returns an empty string when nothing is thrown, so a case that expects a message fails on
// comparison. Exceptions of other types pass through to the framework.
std::string ExceptionMessage(const std::function<void()>& call)
{
    try
    {
        call();
    }
    catch (const VortanManagedException& thrown)
    {
        return ScriptingStringToUtf8(thrown.Object()->get_Message()).c_str();
    }
    return "";
}
} // namespace

// Puts a recording device, full capabilities and a controllable camera in place of the global
// state, and takes them down again. Tests change the capabilities afterwards to reach one refusal
// or fallback at a time.
class RenderTextureTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The capabilities are global, so they are saved here and put back at the end of TearDown
        // for the tests that follow.
        m_SavedCaps = GetGraphicsCaps();
        GraphicsCaps& caps = GetGraphicsCaps();
        // Starts from default values, so what a test sees depends on the lines below and not on an
        // earlier test or a real driver.
        caps = GraphicsCaps{};
        caps.maxRenderTextureSize = 4096;
        caps.npotRenderTextures = 2;
        caps.hasMultiSample = true;
        caps.hasRenderTextureMips = true;
        caps.hasUprightRenderTargets = true;
        caps.has3DTextures = caps.has3DRenderTextures = caps.has2DArrayTextures = caps.hasCubeArrayTextures = true;
        for (bool& supported : caps.renderTextureFormatSupported)
            supported = true;
        // Bits 1, 2 and 4 are set and bit 8 is not, so a request for 8 samples has to fall back to
        // 4.
        for (uint32_t& mask : caps.supportedMSAASampleCountMask)
            mask = (1u << 1) | (1u << 2) | (1u << 4);
        caps.supportedDepthMSAASampleCountMask[1] = caps.supportedDepthMSAASampleCountMask[2] = (1u << 1) | (1u << 2) | (1u << 4);
        m_Device.CreateBackBuffer(64, 64);
        // The device must be current before a texture is made, and the owner map must exist before
        // a surface is registered in it.
        SetGfxDevice(&m_Device);
        CreateRenderSurfaceOwnerMap();
        s_ColorSpace = kGammaColorSpace;
        SetActiveColorSpaceSource(&TestColorSpace);
        // These are file-level variables that would otherwise keep the value the previous test
        // gave them.
        s_HasCamera = s_CameraRendering = false;
        RenderTextureCameraHooks hooks;
        hooks.getCurrentCameraPixelRect = &CameraRect;
        SetRenderTextureCameraHooks(hooks);
    }
    void TearDown() override
    {
        // The hooks a test installed may point at its locals.
        SetRenderTextureCameraHooks(RenderTextureCameraHooks{});
        // Textures are destroyed in reverse order of creation, while the device and the owner map
        // still exist, because releasing their surfaces uses both.
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
        {
            // Looked up by ID because a test may already have destroyed the object; a stale
            // pointer could not be told from a live one.
            if (Object* object = FindRegisteredObject(*it))
                DestroyAndFreeObject(object);
        }
        SetActiveColorSpaceSource(nullptr);
        DestroyRenderSurfaceOwnerMap();
        SetGfxDevice(nullptr);
        m_Device.ReleaseBackBuffer();
        GetGraphicsCaps() = m_SavedCaps;
    }

    // Sets the descriptor and runs the after-load step but creates no surfaces, so a test can
    // still change settings before it calls Create. The texture is destroyed in TearDown.
    RenderTexture* Make(int width, int height, int depthFormat = 2, int samples = 1)
    {
        RenderTexture* texture = NewObject<RenderTexture>();
        m_Objects.push_back(texture->GetInstanceID());
        texture->SetWidth(width);
        texture->SetHeight(height);
        texture->SetDepthFormat(depthFormat);
        texture->SetAntiAliasing(samples);
        texture->OnAfterLoad(kAfterLoadCreated);
        return texture;
    }
    // Registers a texture made elsewhere for destruction in TearDown. Null passes through
    // unchanged.
    RenderTexture* Keep(RenderTexture* texture)
    {
        if (texture != nullptr)
            m_Objects.push_back(texture->GetInstanceID());
        return texture;
    }

    TargetDevice m_Device;
    GraphicsCaps m_SavedCaps;
    // Instance IDs and not pointers, so that an object destroyed early is simply not found.
    std::vector<int32_t> m_Objects;
};

TEST_F(RenderTextureTest, NewTextureHasItsDefaultsAndWritesItsStoredForm)
{
    RenderTexture* texture = NewObject<RenderTexture>();
    m_Objects.push_back(texture->GetInstanceID());
    EXPECT_EQ(texture->GetWidth(), 256);
    EXPECT_EQ(texture->GetHeight(), 256);
    EXPECT_EQ(texture->GetAntiAliasing(), 1);
    EXPECT_EQ(texture->GetColorFormat(), 0);
    EXPECT_EQ(texture->GetDepthFormat(), 2);
    EXPECT_EQ(texture->GetDimension(), kTexDim2D);
    EXPECT_FALSE(texture->GetMipMap());
    EXPECT_TRUE(texture->GetGenerateMips());
    EXPECT_FALSE(texture->GetSRGB());
    EXPECT_EQ(texture->GetWrapMode(), kTexWrapClamp);
    EXPECT_EQ(texture->GetSamplerCompareMode(), 2);
    EXPECT_FALSE(texture->IsCreated());

    // Name (empty), 256, 256, 1, depth 2, colour 0, the three flags, one pad byte, the settings.
    const dynamic_array<uint8_t> bytes = Write(*texture);
    // Six four-byte values, so width is at offset 4, height 8, samples 12, depth format 16 and
    // colour format 20. Later tests patch stored bytes at 12 and 20 and depend on this order.
    const int32_t ints[] = {0, 256, 256, 1, 2, 0};
    // The single 1 is mip generation, the only one of the three flags that is on by default. The
    // fourth byte keeps what follows on a four-byte boundary.
    const uint8_t flags[] = {0, 1, 0, 0};
    const int32_t filter = 1, aniso = 1, wrap = 1;
    const float bias = 0.0f;
    // 24 bytes of integers, 4 of flags and 16 of sampler settings make 44 bytes in total.
    std::vector<uint8_t> expected(reinterpret_cast<const uint8_t*>(ints), reinterpret_cast<const uint8_t*>(ints) + sizeof(ints));
    expected.insert(expected.end(), flags, flags + 4);
    for (const void* value : {static_cast<const void*>(&filter), static_cast<const void*>(&aniso), static_cast<const void*>(&bias),
                              static_cast<const void*>(&wrap)})
        expected.insert(expected.end(), static_cast<const uint8_t*>(value), static_cast<const uint8_t*>(value) + 4);
    // Fatal on purpose: the byte comparison below would read past the end if the sizes differed.
    ASSERT_EQ(bytes.size(), expected.size());
    EXPECT_EQ(std::memcmp(bytes.data(), expected.data(), expected.size()), 0);

    // Read back into a texture that differed in every stored field.
    RenderTexture* copy = Make(8, 4, 0, 4);
    copy->SetMipMap(true);
    copy->SetGenerateMips(false);
    // The values checked next can come only from the bytes, because this texture started as 8 x 4
    // with no depth, 4 samples and opposite mip flags.
    Read(*copy, bytes);
    EXPECT_EQ(copy->GetWidth(), 256);
    EXPECT_EQ(copy->GetHeight(), 256);
    EXPECT_EQ(copy->GetAntiAliasing(), 1);
    EXPECT_EQ(copy->GetDepthFormat(), 2);
    EXPECT_FALSE(copy->GetMipMap());
    EXPECT_TRUE(copy->GetGenerateMips());
}

TEST_F(RenderTextureTest, ShapeQueriesFollowTheDimensionAndFormat)
{
    RenderTexture* texture = Make(64, 64);
    // Depth 8 differs from both 1 and 6, so the table can tell which source the image count came
    // from.
    texture->SetVolumeDepth(8);
    const struct
    {
        int dimension;
        // A cube always counts 6 images. A volume, a 2D array and a cube array report the volume
        // depth as it stands; the cube array's 8 is not multiplied by 6.
        int images;
    } cases[] = {{kTexDim2D, 1}, {kTexDimCube, 6}, {kTexDim3D, 8}, {kTexDim2DArray, 8}, {kTexDimCubeArray, 8}};
    for (const auto& c : cases)
    {
        texture->SetDimension(c.dimension);
        EXPECT_EQ(texture->GetImageCount(), c.images) << c.dimension;
    }
    for (int format : {0, 1, 2, 3})
    {
        texture->SetColorFormat(format);
        // Only formats 1 and 3 of these four count as depth formats.
        EXPECT_EQ(texture->IsDepthFormat(), format == 1 || format == 3) << format;
    }
    OwnedImage image(2, 2, kTexFormatRGBA32);
    // Extraction into an image is refused, so a caller must handle false.
    EXPECT_FALSE(texture->ExtractImage(image, kImageBlitCopy, false, 0));
}

TEST_F(RenderTextureTest, OnAfterLoadNormalisesTheLoadedDescriptor)
{
    RenderTexture* texture = NewObject<RenderTexture>();
    m_Objects.push_back(texture->GetInstanceID());
    // The setters accept sizes below 1 while the texture has no surfaces; it is the after-load
    // step that raises them to 1.
    texture->SetWidth(-5);
    texture->SetHeight(0);
    texture->SetWrapMode(kTexWrapRepeat);
    texture->OnAfterLoad(kAfterLoadFromDisk);
    EXPECT_EQ(texture->GetWidth(), 1);
    EXPECT_EQ(texture->GetHeight(), 1);

    // A cube takes its width as height; a non-power-of-two size clamps a repeating texture.
    RenderTexture* cube = NewObject<RenderTexture>();
    m_Objects.push_back(cube->GetInstanceID());
    cube->SetDimension(kTexDimCube);
    cube->SetWidth(64);
    // 64 x 32 is no valid cube, and the after-load step repairs the height to 64. The creation
    // test below changes the height after that step to keep the mismatch.
    cube->SetHeight(32);
    cube->OnAfterLoad(kAfterLoadFromDisk);
    EXPECT_EQ(cube->GetHeight(), 64);
    // The list runs from the newest texture to the oldest, so the cube comes before the texture
    // made first.
    EXPECT_EQ(RenderTexture::GetFirstInList(), cube);
    EXPECT_EQ(cube->GetNextInList(), texture);

    RenderTexture* odd = Make(100, 64);
    odd->SetWrapMode(kTexWrapRepeat);
    // Make already ran the after-load step while the wrap mode was still the default clamp, so it
    // has to run again for the new mode. 100 is not a power of two, which is what forces the
    // clamp.
    odd->OnAfterLoad(kAfterLoadFromDisk);
    EXPECT_EQ(odd->GetWrapMode(), kTexWrapClamp);
}

TEST_F(RenderTextureTest, SettersRefuseOnceCreatedAndRejectInvalidValues)
{
    RenderTexture* texture = Make(256, 256);
    ASSERT_TRUE(texture->Create());
    // The width row passes 256, the value the texture already has, and is refused all the same.
    // The depth format and anti-aliasing setters differ: further down they take an unchanged value
    // silently.
    const struct
    {
        std::function<void(RenderTexture&)> set;
        const char* message;
    } refusals[] = {
        {[](RenderTexture& t) { t.SetWidth(256); }, "Setting width of already created render texture is not supported!"},
        {[](RenderTexture& t) { t.SetHeight(128); }, "Setting height of already created render texture is not supported!"},
        {[](RenderTexture& t) { t.SetColorFormat(2); }, "Setting color format of already created render texture is not supported!"},
        {[](RenderTexture& t) { t.SetDepthFormat(1); }, "Setting depth format of already created render texture is not supported!"},
        {[](RenderTexture& t) { t.SetDimension(4); }, "Setting dimension of already created render texture is not supported!"},
        {[](RenderTexture& t) { t.SetVRUsage(1); }, "Setting VR usage of already created render texture is not supported!"},
        {[](RenderTexture& t) { t.SetAntiAliasing(2); }, "Setting anti-aliasing of already created render texture is not supported!"},
        {[](RenderTexture& t) { t.SetGenerateMips(false); }, "Setting mipmap generation of already created render texture is not supported!"},
        {[](RenderTexture& t) { t.SetMipMap(false); }, "Setting mipmap mode of already created render texture is not supported!"},
    };
    for (const auto& refusal : refusals)
    {
        // A fresh capture for each setter, so the count of 1 cannot include a message from an
        // earlier row.
        LogCapture log;
        refusal.set(*texture);
        EXPECT_EQ(log.CountContaining(refusal.message), 1u) << refusal.message;
    }
    EXPECT_EQ(texture->GetWidth(), 256);
    EXPECT_EQ(texture->GetHeight(), 256);
    EXPECT_EQ(texture->GetDepthFormat(), 2);

    LogCapture log;
    texture->SetDepthFormat(2); // unchanged: accepted silently
    texture->SetAntiAliasing(1);
    EXPECT_EQ(log.Count(), 0u);
    // The texture is created, yet these calls report the value and not the creation: the value is
    // checked first. 3 and 0 give one message each, hence 2.
    texture->SetAntiAliasing(3);
    texture->SetAntiAliasing(0);
    EXPECT_EQ(log.CountContaining("Invalid antiAliasing value (must be 1, 2, 4 or 8)"), 2u);
    // 23 lies outside the format table. Like the calls around it, it reports the invalid value
    // although the texture is already created.
    texture->SetColorFormat(23);
    EXPECT_EQ(log.CountContaining("Invalid RenderTextureFormat!"), 1u);
    texture->SetDepthFormat(3);
    EXPECT_EQ(log.CountContaining("Invalid DepthBufferFormat!"), 1u);
    texture->SetDimension(7);
    EXPECT_EQ(log.CountContaining("Setting unsupported RenderTexture dimension 7"), 1u);

    // The default format is stored as the device's id; a depth format drops anisotropy.
    RenderTexture* fresh = Make(16, 16);
    fresh->SetColorFormat(kRTFormatDefault);
    // Because the device's own format is stored, GetColorFormat does not return kRTFormatDefault
    // again.
    EXPECT_EQ(fresh->GetColorFormat(), m_Device.GetDefaultRenderTextureFormat());
    fresh->SetAnisoLevel(4);
    fresh->SetColorFormat(kRTFormatDepth);
    EXPECT_EQ(fresh->GetAnisoLevel(), 0);

    // sRGB only in a linear project and never for the default HDR format.
    fresh->SetColorFormat(0);
    // Ignored without a message, because the test project is still in gamma space.
    fresh->SetSRGBReadWrite(true);
    EXPECT_FALSE(fresh->GetSRGB());
    s_ColorSpace = kLinearColorSpace;
    fresh->SetSRGBReadWrite(true);
    EXPECT_TRUE(fresh->GetSRGB());
    fresh->SetSRGBReadWrite(false);
    // The flag is cleared first, so the last check shows that the HDR format refuses it and not
    // that an old value was kept.
    fresh->SetColorFormat(m_Device.GetDefaultHDRRenderTextureFormat());
    fresh->SetSRGBReadWrite(true);
    EXPECT_FALSE(fresh->GetSRGB());
}

TEST_F(RenderTextureTest, CreationChecksRefuseWithTheirMessageAndCreateNothing)
{
    const struct
    {
        const char* name;
        // Receives the texture and the global capabilities, so a row can break either. It runs
        // after Make, so the normalisation in the after-load step no longer repairs what it
        // changes.
        std::function<void(RenderTexture&, GraphicsCaps&)> prepare;
        const char* message;
    } cases[] = {
        {"cube not square", [](RenderTexture& t, GraphicsCaps&) { t.SetDimension(4); t.SetHeight(32); },
         "RenderTexture.Create failed: cube maps must be power of two and width must match height"},
        {"format unsupported", [](RenderTexture& t, GraphicsCaps& c) { t.SetColorFormat(11); c.renderTextureFormatSupported[11] = false; },
         "RenderTexture.Create failed: format unsupported - 11."},
        {"random write", [](RenderTexture& t, GraphicsCaps& c) { t.SetEnableRandomWrite(true); c.randomWriteFormatSupported[0] = false; },
         "RenderTexture.Create failed: format unsupported for random writes - 0."},
        {"npot", [](RenderTexture& t, GraphicsCaps& c) { t.SetWidth(100); c.npotRenderTextures = 0; },
         "RenderTexture.Create failed: non-power-of-two sizes not supported."},
        {"cube", [](RenderTexture& t, GraphicsCaps& c) { t.SetDimension(4); c.hasCubemapRenderTextures = false; },
         "RenderTexture.Create failed: cubemap not supported."},
        {"depth cube", [](RenderTexture& t, GraphicsCaps&) { t.SetDimension(4); t.SetColorFormat(1); },
         "RenderTexture.Create failed: cubemap not supported."},
        {"volume", [](RenderTexture& t, GraphicsCaps& c) { t.SetDimension(3); c.has3DRenderTextures = false; },
         "RenderTexture.Create failed: volume texture not supported."},
        {"array", [](RenderTexture& t, GraphicsCaps& c) { t.SetDimension(5); c.has2DArrayTextures = false; },
         "RenderTexture.Create failed: 2DArray textures are not supported."},
        {"cube array", [](RenderTexture& t, GraphicsCaps& c) { t.SetDimension(6); c.hasCubeArrayTextures = false; },
         "RenderTexture.Create failed: CubeArray textures are not supported."},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A row may switch a capability off; the copy is restored at the end of the pass so that
        // the next row fails for its own reason only.
        GraphicsCaps saved = GetGraphicsCaps();
        RenderTexture* texture = Make(64, 64);
        c.prepare(*texture, GetGraphicsCaps());
        m_Device.calls.clear();
        LogCapture log;
        EXPECT_FALSE(texture->Create());
        EXPECT_FALSE(texture->IsCreated());
        EXPECT_EQ(log.CountContaining(c.message), 1u);
        // A refusal must come before the device is asked for either surface, or a half-made
        // texture would be left behind.
        EXPECT_EQ(m_Device.CountCalls("CreateColorSurfacePlatform") + m_Device.CountCalls("CreateDepthSurfacePlatform"), 0u);
        GetGraphicsCaps() = saved;
    }

    // A stored format or size outside every table is refused before anything reads a table.
    RenderTexture* loaded = Make(64, 64);
    const dynamic_array<uint8_t> good = Write(*loaded);
    // One value beyond the table, one negative and the largest int: using any of them as an index
    // would read outside the support table.
    for (int32_t format : {23, -1, INT_MAX})
    {
        // Starts from the intact bytes again, so each pass differs from a valid texture in the
        // format alone.
        dynamic_array<uint8_t> bytes = good;
        std::memcpy(bytes.data() + 20, &format, 4); // m_ColorFormat after the name, sizes, samples and depth
        Read(*loaded, bytes);
        LogCapture log;
        EXPECT_FALSE(loaded->Create());
        EXPECT_EQ(log.CountContaining("RenderTexture.Create failed: format unsupported - " + std::to_string(format) + "."), 1u);
    }
    RenderTexture* empty = Make(64, 64);
    // Set after Make, whose after-load step would have raised the 0 to 1 and hidden the case.
    empty->SetWidth(0);
    LogCapture log;
    EXPECT_FALSE(empty->Create());
    EXPECT_EQ(log.CountContaining("RenderTexture.Create failed: width & height must be larger than 0"), 1u);
}

TEST_F(RenderTextureTest, SizeFallsBackByHalvesAndEndsWhenTheDeviceRefusesEverySize)
{
    GetGraphicsCaps().maxRenderTextureSize = 2048;
    RenderTexture* large = Make(4096, 4096);
    LogCapture log;
    // 4096 exceeds the limit and one halving gives 2048, which fits. The descriptor takes the
    // smaller size and nothing is logged, so callers must read the size back.
    ASSERT_TRUE(large->Create());
    EXPECT_EQ(large->GetWidth(), 2048);
    EXPECT_EQ(large->GetHeight(), 2048);
    EXPECT_EQ(log.Count(), 0u);

    RenderTexture* odd = Make(3000, 3000);
    // Also above the limit, but 3000 is not a power of two: it is refused with a message and not
    // halved to 1500.
    EXPECT_FALSE(odd->Create());
    EXPECT_EQ(log.CountContaining("RenderTexture.Create failed: requested size is too large."), 1u);

    // A limit of 2 is too small for any texture, which gets a message of its own that names the
    // limit.
    GetGraphicsCaps().maxRenderTextureSize = 2;
    EXPECT_FALSE(Make(64, 64)->Create());
    EXPECT_EQ(log.CountContaining("RenderTexture.Create failed: maxRenderTextureSize(2) is too small"), 1u);

    // A device that refuses even 4 x 4 ends the halving with the size message.
    GetGraphicsCaps().maxRenderTextureSize = 4096;
    m_Device.refuseEverySize = true;
    RenderTexture* refused = Make(64, 16);
    EXPECT_FALSE(refused->Create());
    EXPECT_EQ(log.CountContaining("RenderTexture.Create failed: requested size is too large."), 2u);
    // Both sides stop at 4: 64 goes 32, 16, 8, 4 while 16 goes 8, 4 and stays there. That floor
    // ends the loop, and the failed texture keeps the reduced size.
    EXPECT_EQ(refused->GetWidth(), 4);
    EXPECT_EQ(refused->GetHeight(), 4);
}

TEST_F(RenderTextureTest, SampleCountFallsToWhatTheMasksAllow)
{
    RenderTexture* eight = Make(64, 64, 2, 8);
    ASSERT_TRUE(eight->Create());
    // 8 is not in the masks and 4 is. Colour and depth must end with the same count to be used
    // together.
    EXPECT_EQ(eight->GetColorSurface()->samples, 4);
    EXPECT_EQ(eight->GetDepthSurface()->samples, 4);
    ASSERT_NE(eight->GetResolvedColorSurface(), nullptr);
    EXPECT_EQ(eight->GetResolvedColorSurface()->samples, 1);
    EXPECT_EQ(eight->GetColorSurface()->textureID, kTextureIDNone); // sampled through the resolve copy

    // A stored 3 stays 3 after loading; the search tries 3 and falls to 1.
    RenderTexture* three = NewObject<RenderTexture>();
    Keep(three);
    RenderTexture* source = Make(32, 32);
    dynamic_array<uint8_t> bytes = Write(*source);
    const int32_t samples = 3;
    // Patched into the bytes because the setter refuses 3. Offset 12 follows the name length,
    // width and height.
    std::memcpy(bytes.data() + 12, &samples, 4);
    Read(*three, bytes);
    three->OnAfterLoad(kAfterLoadFromDisk);
    EXPECT_EQ(three->GetAntiAliasing(), 3);
    ASSERT_TRUE(three->Create());
    // The masks allow 2 samples, yet 3 ends at 1, which is what 3 / 2 gives in integers. With one
    // sample no resolve surface is needed.
    EXPECT_EQ(three->GetColorSurface()->samples, 1);
    EXPECT_EQ(three->GetResolvedColorSurface(), nullptr);

    RenderTexture* volume = Make(16, 16, 2, 8);
    volume->SetDimension(kTexDim3D);
    ASSERT_TRUE(volume->Create());
    // A volume gets one sample whatever was asked for.
    EXPECT_EQ(volume->GetColorSurface()->samples, 1);

    // Without multisampling the masks no longer matter and a request for 4 gives 1.
    GetGraphicsCaps().hasMultiSample = false;
    RenderTexture* single = Make(16, 16, 2, 4);
    ASSERT_TRUE(single->Create());
    EXPECT_EQ(single->GetColorSurface()->samples, 1);
}

TEST_F(RenderTextureTest, NativeDepthFormatGetsADepthBufferWithAWarning)
{
    GetGraphicsCaps().hasDepthTextures = true;
    RenderTexture* texture = Make(64, 64, 0);
    texture->SetColorFormat(kRTFormatDepth);
    LogCapture log;
    ASSERT_TRUE(texture->Create());
    EXPECT_EQ(log.CountContaining("RenderTexture.Create: Depth|ShadowMap RenderTexture requested without a depth buffer. Changing to a 16 bit depth buffer.",
                                  kLogTypeWarning),
              1u);
    // The correction is written to the descriptor, so the texture reports 1 from here on and not
    // the 0 it was made with.
    EXPECT_EQ(texture->GetDepthFormat(), 1);
    // The colour surface exists only to complete the target setup and is flagged as never used.
    EXPECT_NE(texture->GetColorSurface()->flags & kSurfaceCreateNeverUsed, 0u);
    // The depth surface carries the texture's own ID, so sampling the texture reads the depth.
    EXPECT_EQ(texture->GetDepthSurface()->textureID, texture->GetTextureID());
}

TEST_F(RenderTextureTest, MemoryIsEstimatedInSixtyFourBitsAndCountedWhileCreated)
{
    RenderTexture* texture = Make(256, 256);
    // 256 x 256 pixels with 4 bytes of colour and 4 of depth are 65536 x 8 = 524288 bytes.
    EXPECT_EQ(texture->GetRuntimeMemoryBytes(), 524288u);
    // The colour counts six times and the depth once: 65536 x 28 = 1835008 bytes.
    EXPECT_EQ(EstimateRenderTextureSize(256, 256, 1, 0, 2, kTexDimCube, false), 256 * 256 * (4 * 6 + 4));
    // A full mip chain adds a third: 262144 x 4 / 3, rounded down, is 349525 bytes.
    EXPECT_EQ(EstimateRenderTextureSize(256, 256, 1, 0, 0, kTexDim2D, true), 256 * 256 * 4 * 4 / 3);
    // 16 bytes x 65536^2 is past 32 bits.
    EXPECT_EQ(EstimateRenderTextureSize(65536, 65536, 1, 11, 2, kTexDim2D, false), int64_t(20) << 32);
    // A format outside the table gives 0, so the estimate can be called with a bad stored value.
    EXPECT_EQ(EstimateRenderTextureSize(64, 64, 1, 23, 2, kTexDim2D, false), 0);

    // The device total is compared with its value before, so the test holds whatever else has been
    // counted.
    const int64_t before = m_Device.GetFrameStats().GetRenderTextureBytes();
    ASSERT_TRUE(texture->Create());
    EXPECT_EQ(texture->GetRegisteredMemorySize(), 524288);
    EXPECT_EQ(m_Device.GetFrameStats().GetRenderTextureBytes(), before + 524288);
    // Release has to take off exactly what Create added, or the total would drift with each
    // texture that is made again.
    texture->Release();
    EXPECT_EQ(m_Device.GetFrameStats().GetRenderTextureBytes(), before);
    EXPECT_EQ(texture->GetRegisteredMemorySize(), 0);
}

TEST_F(RenderTextureTest, SurfacesAreOwnedNamedAndReleasedWithCamerasTold)
{
    std::vector<const RenderSurfaceBase*> released;
    // The hook lambda captures nothing, so it reaches the local vector through this static
    // pointer. The pointer is good only until the test returns, and TearDown therefore resets the
    // hooks before it destroys textures.
    static std::vector<const RenderSurfaceBase*>* s_Released = nullptr;
    s_Released = &released;
    // Starts from the installed hooks, so the camera rectangle function set in SetUp stays in
    // place.
    RenderTextureCameraHooks hooks = GetRenderTextureCameraHooks();
    hooks.onSurfaceReleased = [](const RenderSurfaceBase* surface, const RenderTexture*) { s_Released->push_back(surface); };
    SetRenderTextureCameraHooks(hooks);

    // Two samples, so that a resolve surface exists beside colour and depth and all three can be
    // followed.
    RenderTexture* texture = Make(32, 32, 2, 2);
    texture->SetCreatedFromScript(true);
    ASSERT_TRUE(texture->Create());
    // Taken before the release because the texture no longer gives them out afterwards. Once
    // released they serve only as addresses to compare and look up.
    RenderSurfaceHandle color = texture->GetColorSurface();
    RenderSurfaceHandle resolve = texture->GetResolvedColorSurface();
    RenderSurfaceHandle depth = texture->GetDepthSurface();
    EXPECT_EQ(RenderTexture::FindBySurface(color), texture);
    EXPECT_EQ(RenderTexture::FindBySurface(depth), texture);
    // Only the surfaces that are rendered into lead back to their texture; the resolve copy is not
    // in the owner map.
    EXPECT_EQ(RenderTexture::FindBySurface(resolve), nullptr);
    EXPECT_EQ(m_Device.CountCalls("SetRenderSurfaceFlags"), 2u);
    EXPECT_TRUE(texture->Create()); // already created: nothing new
    // One for the multisampled colour and one for its resolve copy. Still 2 after the second
    // Create, which therefore made nothing.
    EXPECT_EQ(m_Device.CountCalls("CreateColorSurfacePlatform"), 2u);

    texture->Release();
    EXPECT_FALSE(texture->IsCreated());
    // Tells the order too: colour, then resolve, then depth.
    EXPECT_EQ(released, (std::vector<const RenderSurfaceBase*>{color, resolve, depth}));
    EXPECT_EQ(RenderTexture::FindBySurface(color), nullptr);
    EXPECT_EQ(m_Device.destroyedSurfaces, 3);
    // Released textures keep their descriptor and can be made again.
    ASSERT_TRUE(texture->Create());
    EXPECT_EQ(texture->GetWidth(), 32);
}

TEST_F(RenderTextureTest, CopyFromFramebufferClipsItsRectangleAndCounts)
{
    int x = -10, y = 0, width = 100, height = 50;
    // x runs from -10 to 90 and is cut to 0..64, so the width becomes 64 and not 100. The height
    // of 50 already fits.
    ClipRectToSize(x, y, width, height, 64, 64);
    EXPECT_EQ((std::vector<int>{x, y, width, height}), (std::vector<int>{0, 0, 64, 50}));
    x = 5, y = -20, width = 30, height = 100;
    // y runs from -20 to 80 and is cut to 0..64, whereas x 5..35 lies inside and stays as it is.
    ClipRectToSize(x, y, width, height, 64, 64);
    EXPECT_EQ((std::vector<int>{x, y, width, height}), (std::vector<int>{5, 0, 30, 64}));

    RenderTexture* texture = Make(64, 64);
    const uint32_t copies = m_Device.GetFrameStats().GetCounters().framebufferCopies;
    // The texture has no surfaces yet, so the copy must create them first. The negative x is
    // clipped and does not make the call fail.
    texture->CopyFromFramebuffer(-10, 0, 100, 50);
    EXPECT_TRUE(texture->IsCreated());
    EXPECT_EQ(m_Device.CountCalls("CopyFramebufferToTexture"), 1u);
    EXPECT_EQ(m_Device.GetFrameStats().GetCounters().framebufferCopies, copies + 1);
}

TEST_F(RenderTextureTest, ActivationSetsTargetsViewportAndFlip)
{
    RenderTexture* mipmapped = Make(256, 256);
    mipmapped->SetMipMap(true);
    // 256 has levels 0 to 8. Level 3 is 256 >> 3 = 32, level 20 is held at 8 where one pixel is
    // left, and -4 is raised to 0.
    const struct
    {
        int level;
        int size;
    } levels[] = {{0, 256}, {3, 32}, {20, 1}, {-4, 256}};
    for (const auto& c : levels)
    {
        RenderTexture::SetActive(mipmapped, c.level, -1, 0, 0);
        EXPECT_EQ(m_Device.viewport, (RectInt{0, 0, c.size, c.size})) << c.level;
        EXPECT_EQ(m_Device.activeTargets.color[0], mipmapped->GetColorSurface());
        EXPECT_EQ(m_Device.activeTargets.depth, mipmapped->GetDepthSurface());
    }
    // The last row asked for -4, so the level has been clamped to 0 before it reaches the device.
    EXPECT_EQ(m_Device.GetActiveMipLevel(), 0);
    RenderTexture::SetActive(mipmapped, 20, -1, 0, 0);
    EXPECT_EQ(m_Device.GetActiveMipLevel(), 8);
    RenderTexture* plain = Make(128, 64);
    // This texture has no mip levels, so level 3 is ignored and the viewport stays at full size
    // instead of shrinking to 16 x 8.
    RenderTexture::SetActive(plain, 3, -1, 0, 0);
    EXPECT_EQ(m_Device.viewport, (RectInt{0, 0, 128, 64}));
    EXPECT_EQ(RenderTexture::GetActive(0), plain);

    // Upright render targets are never flipped; otherwise a render texture flips and the screen does not.
    EXPECT_FALSE(m_Device.GetInvertProjectionMatrix());
    // The flip is worked out during activation, so changing the capability affects the device only
    // after the SetActive below.
    GetGraphicsCaps().hasUprightRenderTargets = false;
    EXPECT_TRUE(RenderTexture::FlipsProjectionWhenActive());
    // Leaves the viewport alone, which shows that the projection flip does not depend on setting
    // it.
    RenderTexture::SetActive(plain, 0, -1, 0, kActivateNoViewport);
    EXPECT_TRUE(m_Device.GetInvertProjectionMatrix());

    // The screen: the full back buffer, or the rendering camera's rectangle.
    RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
    EXPECT_FALSE(m_Device.GetInvertProjectionMatrix());
    EXPECT_EQ(m_Device.viewport, (RectInt{0, 0, 64, 64}));
    EXPECT_EQ(RenderTexture::GetActive(0), nullptr);
    s_HasCamera = true;
    s_CameraRect = RectInt{4, 8, 20, 30};
    RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
    // The hook is asked for a rendering camera only and returns false here, so the full back
    // buffer is used.
    EXPECT_EQ(m_Device.viewport, (RectInt{0, 0, 64, 64})) << "a camera that is not rendering";
    s_CameraRendering = true;
    RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
    EXPECT_EQ(m_Device.viewport, s_CameraRect);
}

TEST_F(RenderTextureTest, PendingActionsAreTakenOnceAndCallerFlagsMapToTheSetup)
{
    RenderTexture* texture = Make(64, 64);
    ASSERT_TRUE(texture->Create());
    // Marks both colour and depth, whose load actions become 2 until an activation takes them.
    texture->DiscardContents();
    RenderTexture::SetActive(texture, 0, -1, 0, 0);
    EXPECT_EQ(m_Device.activeTargets.colorLoadAction[0], 2);
    EXPECT_EQ(m_Device.activeTargets.depthLoadAction, 2);
    // The first activation took the pending actions, so this one loads the contents normally. If
    // they stuck, the contents would be dropped at each activation.
    RenderTexture::SetActive(texture, 0, -1, 0, 0);
    EXPECT_EQ(m_Device.activeTargets.colorLoadAction[0], 0);
    EXPECT_EQ(m_Device.activeTargets.depthLoadAction, 0);

    RenderTexture::SetActive(texture, 0, 2, 5, kActivateDontCareColorLoad | kActivateDontCareDepthLoad | kActivatePassThrough16);
    EXPECT_EQ(m_Device.activeTargets.colorLoadAction[0], 2);
    EXPECT_EQ(m_Device.activeTargets.depthLoadAction, 2);
    // The caller's three flags arrive as 1, 2 and 16, together 19.
    EXPECT_EQ(m_Device.activeTargets.flags, 1 | 2 | 16);
    EXPECT_EQ(m_Device.activeTargets.cubemapFace, 2);
    EXPECT_EQ(m_Device.activeTargets.depthSlice, 5);

    // Colour counts outside 1-8 are refused before touching the setup.
    m_Device.calls.clear();
    // Nine entries, so that even the refused count of 9 stays within the array.
    RenderSurfaceHandle colors[9] = {};
    LogCapture log;
    // A refused count still returns true, so the return value shows nothing. The missing
    // SetRenderTargets call and the two messages are the evidence.
    EXPECT_TRUE(RenderTexture::SetActiveMRT(0, colors, nullptr, nullptr, 0, -1, 0, 0));
    EXPECT_TRUE(RenderTexture::SetActiveMRT(9, colors, nullptr, nullptr, 0, -1, 0, 0));
    EXPECT_EQ(m_Device.CountCalls("SetRenderTargets"), 0u);
    EXPECT_EQ(log.CountContaining("colour target count"), 2u);
    // Null entries are the back buffer's.
    EXPECT_TRUE(RenderTexture::SetActiveMRT(2, colors, nullptr, nullptr, 0, -1, 0, 0));
    EXPECT_EQ(m_Device.activeTargets.color[1], m_Device.GetBackBufferColorSurface());
    EXPECT_EQ(m_Device.activeTargets.depth, m_Device.GetBackBufferDepthSurface());
}

TEST_F(RenderTextureTest, MultisampledTargetIsResolvedWhenLeft)
{
    RenderTexture* msaa = Make(64, 64, 2, 4);
    RenderTexture* other = Make(64, 64);
    RenderTexture::SetActive(msaa, 0, -1, 0, 0);
    // Drops the calls of the first activation, so the counts below start from zero. They add up
    // through the rest of the test.
    m_Device.calls.clear();
    RenderTexture::SetActive(msaa, 0, -1, 0, 0);
    EXPECT_EQ(m_Device.CountCalls("ResolveColorSurface"), 0u) << "re-activating does not resolve";
    // With this flag a target that stays active is resolved as well, for a caller that samples it
    // without leaving it.
    RenderTexture::SetActive(msaa, 0, -1, 0, kActivateResolveStayingTargets);
    EXPECT_EQ(m_Device.CountCalls("ResolveColorSurface"), 1u);
    RenderTexture::SetActive(other, 0, -1, 0, 0);
    EXPECT_EQ(m_Device.CountCalls("ResolveColorSurface"), 2u);
    // Going back to the multisampled target resolves nothing, because the single-sampled one that
    // is left has no resolve surface.
    RenderTexture::SetActive(msaa, 0, -1, 0, 0);
    // Leaving would normally resolve, but the flag suppresses it and the count stays at 2.
    RenderTexture::SetActive(nullptr, 0, -1, 0, kActivateSkipResolve);
    EXPECT_EQ(m_Device.CountCalls("ResolveColorSurface"), 2u);
}

TEST_F(RenderTextureTest, ReleasingTheActiveTextureLeavesTheBackBufferActive)
{
    RenderTexture* texture = Make(64, 64);
    RenderTexture::SetActive(texture, 0, -1, 0, 0);
    LogCapture log;
    texture->Release();
    EXPECT_EQ(log.CountContaining("Releasing render texture that is set to be RenderTexture.active!"), 1u);
    // The device is moved to the back buffer, as it would otherwise go on pointing at destroyed
    // surfaces.
    EXPECT_EQ(m_Device.activeTargets.color[0], m_Device.GetBackBufferColorSurface());
    EXPECT_FALSE(texture->IsCreated());

    // A device reset releases every render texture.
    RenderTexture* a = Make(16, 16);
    RenderTexture* b = Make(16, 16);
    ASSERT_TRUE(a->Create() && b->Create());
    // One of the two is active, so this also covers releasing the active texture as part of a
    // reset.
    RenderTexture::SetActive(a, 0, -1, 0, 0);
    RenderTexture::ReleaseAll();
    EXPECT_FALSE(a->IsCreated());
    EXPECT_FALSE(b->IsCreated());
    EXPECT_EQ(RenderTexture::GetActive(0), nullptr);
}

// --- The temporary pool ---

class TempBufferPoolTest : public RenderTextureTest
{
protected:
    // Puts the arguments the tests vary first and fixes the others. The order differs from
    // GetTempBuffer, where depth comes third and anti-aliasing last.
    RenderTexture* Get(int width, int height, int flags = 0, int readWrite = 0, int antiAliasing = 1, int depth = 2)
    {
        return m_Pool.GetTempBuffer(width, height, depth, 0, flags, readWrite, 0, antiAliasing);
    }
    void TearDown() override
    {
        // The pool must be emptied while the device still exists, which the base TearDown ends.
        // Cleanup destroys lent textures too, so tests need not give theirs back.
        m_Pool.Cleanup();
        RenderTextureTest::TearDown();
    }
    TempBufferPool m_Pool;
};

TEST_F(TempBufferPoolTest, LendsNewTexturesAndReusesTheOldestReleasedMatch)
{
    RenderTexture* first = Get(256, 256);
    RenderTexture* second = Get(256, 256);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    // The number in the name counts the textures the pool has created, and the size follows it.
    EXPECT_STREQ(first->GetName(), "TempBuffer 1 256x256");
    EXPECT_STREQ(second->GetName(), "TempBuffer 2 256x256");
    EXPECT_EQ(first->GetHideFlags(), TempBufferPool::kHideFlags);
    EXPECT_TRUE(first->IsCreated());
    // The order of these two releases decides what comes next: the texture released first is lent
    // first.
    m_Pool.ReleaseTempBuffer(first);
    m_Pool.ReleaseTempBuffer(second);
    EXPECT_EQ(m_Pool.GetFreeCount(), 2);
    // Changed by the last user. Without a reset on reuse the next borrower would inherit the
    // filter.
    first->SetFilterMode(0);
    EXPECT_EQ(Get(256, 256), first);
    EXPECT_EQ(first->GetFilterMode(), kTexFilterBilinear) << "reuse resets the sampler settings";
    EXPECT_EQ(first->GetWrapMode(), kTexWrapClamp);
    RenderTexture* other = Get(128, 256);
    EXPECT_NE(other, second) << "a different descriptor never matches";
    EXPECT_EQ(m_Pool.GetCreatedCount(), 3);

    // Steady frames reuse without making surfaces.
    RenderTexture* frame = Get(64, 64);
    m_Pool.ReleaseTempBuffer(frame);
    // Taken after the first texture of this size was made, so any increase must come from the
    // loop.
    const size_t surfaces = m_Device.CountCalls("CreateColorSurfacePlatform");
    for (int i = 0; i < 5; ++i)
    {
        RenderTexture* lent = Get(64, 64);
        EXPECT_EQ(lent, frame);
        m_Pool.ReleaseTempBuffer(lent);
        m_Pool.GarbageCollect(TempBufferPool::kFrameMaxAge);
    }
    EXPECT_EQ(m_Device.CountCalls("CreateColorSurfacePlatform"), surfaces);
}

TEST_F(TempBufferPoolTest, ScreenRelativeSizesComeFromTheCurrentCamera)
{
    // A negative or zero size needs a camera rectangle to be worked out, and without one the
    // request gives null.
    EXPECT_EQ(Get(-2, -2), nullptr) << "no camera";
    s_HasCamera = true;
    s_CameraRect = RectInt{0, 0, 800, 600};
    // 0 takes the camera's size and a negative value divides it: -2 gives 800 / 2 = 400 and -4
    // gives 200. In the third row the zero height makes the width follow the camera as well, so
    // the 512 is not used.
    const struct
    {
        int width, height, expectedWidth, expectedHeight;
    } cases[] = {{-2, -2, 400, 300}, {0, 0, 800, 600}, {512, 0, 800, 600}, {-4, 0, 200, 600}};
    for (const auto& c : cases)
    {
        RenderTexture* texture = Get(c.width, c.height);
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->GetWidth(), c.expectedWidth) << c.width << " " << c.height;
        EXPECT_EQ(texture->GetHeight(), c.expectedHeight) << c.width << " " << c.height;
    }
    // INT_MIN has no positive counterpart in an int, so it cannot be negated to get a divisor. The
    // request is turned down with either side at that value.
    EXPECT_EQ(Get(INT_MIN, 0), nullptr);
    EXPECT_EQ(Get(0, INT_MIN), nullptr);
}

TEST_F(TempBufferPoolTest, InvalidRequestsReturnNullSilently)
{
    LogCapture log;
    EXPECT_EQ(Get(64, 64, 0, 0, 3), nullptr);
    EXPECT_EQ(Get(64, 64, 0, 0, 0), nullptr);
    // Cube requests must be square and a power of two: 64 x 32 breaks the first rule and 48 x 48
    // the second.
    EXPECT_EQ(Get(64, 32, kTempBufferCubemap), nullptr);
    EXPECT_EQ(Get(48, 48, kTempBufferCubemap), nullptr);
    EXPECT_EQ(Get(0, 0, kTempBufferCubemap), nullptr);
    EXPECT_EQ(log.Count(), 0u);
    RenderTexture* cube = Get(64, 64, kTempBufferCubemap);
    ASSERT_NE(cube, nullptr);
    EXPECT_EQ(cube->GetDimension(), kTexDimCube);

    // Releasing null does nothing; a texture the pool did not lend (or lent no more) is reported.
    m_Pool.ReleaseTempBuffer(nullptr);
    EXPECT_EQ(log.Count(), 0u);
    RenderTexture* own = Make(16, 16);
    m_Pool.ReleaseTempBuffer(own);
    m_Pool.ReleaseTempBuffer(cube);
    // The first release was valid. By the second the texture is no longer lent, so together with
    // the foreign texture two messages are logged.
    m_Pool.ReleaseTempBuffer(cube);
    EXPECT_EQ(log.CountContaining("Attempting to release RenderTexture that were not gotten as a temp buffer"), 2u);
}

// A texture knows its entry's slot; the same slot of another pool holds another texture, so a
// release there is refused and leaves that pool's own texture lent.
TEST_F(TempBufferPoolTest, ATextureFromAnotherPoolIsRefusedThoughItsSlotIsTaken)
{
    // Both pools are empty at first, so the first texture of each gets the same slot. Comparing
    // slots alone would mistake one texture for the other.
    TempBufferPool other;
    RenderTexture* foreign = other.GetTempBuffer(64, 64, 2, 0, 0, 0, 0, 1);
    RenderTexture* own = Get(64, 64);
    ASSERT_NE(foreign, nullptr);
    ASSERT_NE(own, nullptr);
    LogCapture log;
    m_Pool.ReleaseTempBuffer(foreign);
    EXPECT_EQ(log.CountContaining("Attempting to release RenderTexture that were not gotten as a temp buffer"), 1u);
    // The refused release must not have touched the pool's own texture, which is still lent.
    EXPECT_EQ(m_Pool.GetLentCount(), 1u);
    EXPECT_EQ(m_Pool.GetFreeCount(), 0);
    other.ReleaseTempBuffer(foreign);
    m_Pool.ReleaseTempBuffer(own);
    EXPECT_EQ(log.Count(), 1u);
    EXPECT_EQ(other.GetFreeCount(), 1);
    EXPECT_EQ(m_Pool.GetFreeCount(), 1);
    EXPECT_EQ(Get(64, 64), own);
    // Emptied here because this pool is a local that TearDown does not know, and its textures need
    // the device that TearDown removes.
    other.Cleanup();
}

// Every sample count the device takes is lent as asked, with a cube and with a size from the camera
// too; each is its own descriptor.
TEST_F(TempBufferPoolTest, MultisampledCubeAndCameraSizedRequestsAreLent)
{
    s_HasCamera = true;
    s_CameraRect = RectInt{0, 0, 320, 240};
    const struct
    {
        int width, height, flags, antiAliasing, expectedWidth, expectedHeight, expectedDimension;
    } cases[] = {
        {64, 64, 0, 2, 64, 64, kTexDim2D},
        {64, 64, 0, 4, 64, 64, kTexDim2D},
        {64, 64, 0, 8, 64, 64, kTexDim2D},
        {64, 64, kTempBufferCubemap, 4, 64, 64, kTexDimCube},
        {-2, 0, 0, 2, 160, 240, kTexDim2D},
    };
    for (const auto& c : cases)
    {
        RenderTexture* texture = Get(c.width, c.height, c.flags, 0, c.antiAliasing);
        ASSERT_NE(texture, nullptr) << c.width << " " << c.flags << " " << c.antiAliasing;
        // This is the count requested in the descriptor. The surface may have fewer samples, since
        // the masks in SetUp stop at 4.
        EXPECT_EQ(texture->GetAntiAliasing(), c.antiAliasing);
        EXPECT_EQ(texture->GetWidth(), c.expectedWidth);
        EXPECT_EQ(texture->GetHeight(), c.expectedHeight);
        EXPECT_EQ(texture->GetDimension(), c.expectedDimension);
    }
    // Five rows and five textures: requests that differ only in the sample count do not share one.
    EXPECT_EQ(m_Pool.GetCreatedCount(), 5);
}

TEST_F(TempBufferPoolTest, ReadWriteModeSeparatesTexturesInALinearProject)
{
    s_ColorSpace = kLinearColorSpace;
    // Mode 1 asks for linear data, so the texture is not sRGB even in a linear project. Mode 0
    // below gives an sRGB one.
    RenderTexture* linear = Get(32, 32, 0, 1);
    ASSERT_NE(linear, nullptr);
    EXPECT_FALSE(linear->GetSRGB());
    m_Pool.ReleaseTempBuffer(linear);
    RenderTexture* srgb = Get(32, 32, 0, 0);
    ASSERT_NE(srgb, nullptr);
    // The size matches a free texture, but reusing it would hand out the wrong colour conversion.
    EXPECT_NE(srgb, linear);
    EXPECT_TRUE(srgb->GetSRGB());
}

TEST_F(TempBufferPoolTest, FreeTexturesAgeOutAfterFifteenPasses)
{
    RenderTexture* texture = Get(32, 32);
    const int32_t id = texture->GetInstanceID();
    m_Pool.ReleaseTempBuffer(texture);
    // After these 15 passes the age equals the limit, and a texture goes only when its age exceeds
    // it. The sixteenth pass removes it.
    for (int pass = 0; pass < TempBufferPool::kFrameMaxAge; ++pass)
        m_Pool.GarbageCollect(TempBufferPool::kFrameMaxAge);
    EXPECT_NE(FindRegisteredObject(id), nullptr);
    m_Pool.GarbageCollect(TempBufferPool::kFrameMaxAge);
    EXPECT_EQ(FindRegisteredObject(id), nullptr);
    EXPECT_EQ(m_Pool.GetFreeCount(), 0);

    // A scene load drops every free texture; lent ones stay.
    RenderTexture* free = Get(32, 32);
    RenderTexture* lent = Get(32, 32);
    const int32_t freeID = free->GetInstanceID(), lentID = lent->GetInstanceID();
    m_Pool.ReleaseTempBuffer(free);
    // With a limit of 0 the pass itself makes the texture one frame old, which is already too old.
    m_Pool.GarbageCollect(0);
    EXPECT_EQ(FindRegisteredObject(freeID), nullptr);
    EXPECT_NE(FindRegisteredObject(lentID), nullptr);
    // Unlike a collection, Cleanup also destroys textures that are still lent, so borrowers must
    // not use them afterwards.
    m_Pool.Cleanup();
    EXPECT_EQ(FindRegisteredObject(lentID), nullptr);
    EXPECT_EQ(m_Pool.GetLentCount(), 0u);
}

TEST_F(TempBufferPoolTest, FreeTexturesOfSeveralDescriptorsAgeAndLendApart)
{
    // Released over two frames, interleaving descriptors: each ages from its own release.
    RenderTexture* oldSmall = Get(32, 32);
    RenderTexture* oldLarge = Get(64, 64);
    m_Pool.ReleaseTempBuffer(oldSmall);
    m_Pool.ReleaseTempBuffer(oldLarge);
    // Moves the frame count to 1, so what is released below is one frame younger than the first
    // two.
    m_Pool.GarbageCollect(TempBufferPool::kFrameMaxAge);
    // Two samples make this a different descriptor, so the free 32 x 32 texture is not taken and
    // stays to age.
    RenderTexture* newSmall = Get(32, 32, 0, 0, 2);
    RenderTexture* newLarge = Get(64, 64);
    RenderTexture* gone = Get(64, 64);
    EXPECT_EQ(newLarge, oldLarge) << "the 64 x 64 released a frame earlier is still free";
    m_Pool.ReleaseTempBuffer(newSmall);
    m_Pool.ReleaseTempBuffer(gone);
    m_Pool.ReleaseTempBuffer(newLarge);
    const int32_t oldSmallID = oldSmall->GetInstanceID(), newSmallID = newSmall->GetInstanceID();
    // 14 passes bring the frame count to 15. The small texture released at frame 0 is then exactly
    // 15 old and still kept.
    for (int pass = 1; pass < TempBufferPool::kFrameMaxAge; ++pass)
        m_Pool.GarbageCollect(TempBufferPool::kFrameMaxAge);
    EXPECT_EQ(m_Pool.GetFreeCount(), 4);
    m_Pool.GarbageCollect(TempBufferPool::kFrameMaxAge);
    EXPECT_EQ(FindRegisteredObject(oldSmallID), nullptr) << "released a frame earlier";
    EXPECT_NE(FindRegisteredObject(newSmallID), nullptr);
    EXPECT_EQ(m_Pool.GetFreeCount(), 3);

    // A free texture destroyed elsewhere is passed over; the next of its descriptor is lent.
    DestroyAndFreeObject(gone);
    // The destroyed texture was released before this one and would have been lent first, so the
    // pool has to notice that it is gone.
    EXPECT_EQ(Get(64, 64), newLarge);
    EXPECT_EQ(Get(32, 32, 0, 0, 2), newSmall);
    // The two first textures, the two-sample one and the destroyed one. Reuse adds nothing, and
    // the count does not fall when a texture is destroyed.
    EXPECT_EQ(m_Pool.GetCreatedCount(), 4);
}

// A long mixed run against a plain model of the pool (one free list in release order, searched from
// its head): many descriptors and textures, so the pool's tables grow and reuse the slots of what
// ages out; free textures destroyed elsewhere are passed over and then collected.
TEST_F(TempBufferPoolTest, ManyDescriptorsLendAgeAndReuseAsOneReleaseOrderedList)
{
    struct Free
    {
        RenderTexture* texture;
        // Kept beside the pointer because the pointer must not be followed once the texture is
        // destroyed, while the ID can still be looked up.
        int32_t id;
        int size;
        int antiAliasing;
        int releaseFrame;
        // A texture destroyed elsewhere stays in the model until it ages out, as the pool also
        // counts it until then.
        bool destroyed;
    };
    struct Lent
    {
        RenderTexture* texture;
        int32_t id;
        int size;
        int antiAliasing;
    };
    // A short limit, so that many textures age out and are made again within the run.
    constexpr int kMaxAge = 3;
    std::vector<Free> free;
    std::vector<Lent> lent;
    int frame = 0;
    int created = 0;
    // The fixed seed gives the same sequence in each run, so the step number in a failure message
    // can be reproduced.
    uint32_t random = 12345;
    const auto next = [&random](uint32_t range) {
        random = random * 1664525u + 1013904223u;
        // Drops the low 8 bits, which in this kind of generator repeat after short periods.
        // Unsigned overflow in the line above wraps and is well defined.
        return (random >> 8) % range;
    };
    for (int step = 0; step < 3000; ++step)
    {
        // 0 to 4 lends, 5 to 7 releases, 8 destroys and 9 collects. A release or destroy with
        // nothing to act on falls through to a collection.
        const uint32_t op = next(10);
        if (op < 5)
        {
            // Sizes run from 8 to 192 in steps of 8, which with two sample counts makes 48
            // descriptors.
            const int size = 8 * int(1 + next(24));
            const int antiAliasing = next(2) == 0 ? 1 : 4;
            RenderTexture* expected = nullptr;
            // The first live match from the head is the oldest release, which is what the pool
            // must lend. It leaves the model here, so the counts can be compared after the step.
            for (auto it = free.begin(); it != free.end(); ++it)
            {
                if (!it->destroyed && it->size == size && it->antiAliasing == antiAliasing)
                {
                    expected = it->texture;
                    free.erase(it);
                    break;
                }
            }
            RenderTexture* texture = Get(size, size, 0, 0, antiAliasing);
            ASSERT_NE(texture, nullptr);
            if (expected != nullptr)
                ASSERT_EQ(texture, expected) << "step " << step;
            else
                ASSERT_EQ(m_Pool.GetCreatedCount(), ++created) << "step " << step;
            ASSERT_EQ(texture->GetWidth(), size);
            lent.push_back(Lent{texture, texture->GetInstanceID(), size, antiAliasing});
        }
        else if (op < 8 && !lent.empty())
        {
            const size_t pick = next(uint32_t(lent.size()));
            // Copied before the erase below, which would leave a reference pointing at another
            // entry or past the end.
            const Lent given = lent[pick];
            lent.erase(lent.begin() + std::ptrdiff_t(pick));
            m_Pool.ReleaseTempBuffer(given.texture);
            free.push_back(Free{given.texture, given.id, given.size, given.antiAliasing, frame, false});
        }
        else if (op == 8 && !free.empty())
        {
            Free& victim = free[next(uint32_t(free.size()))];
            // A victim that is already destroyed makes this step do nothing; destroying it again
            // would use a freed object.
            if (!victim.destroyed)
            {
                DestroyAndFreeObject(victim.texture);
                victim.destroyed = true;
            }
        }
        else
        {
            m_Pool.GarbageCollect(kMaxAge);
            // The frame advances before the ages are compared, as in the pool. Released at frame
            // 2, a texture is kept up to frame 5 and goes at frame 6.
            ++frame;
            for (auto it = free.begin(); it != free.end();)
            {
                if (frame - it->releaseFrame > kMaxAge)
                {
                    ASSERT_EQ(FindRegisteredObject(it->id), nullptr) << "step " << step;
                    it = free.erase(it);
                }
                else
                {
                    // A texture that has not aged out must still be registered, unless the test
                    // itself destroyed it.
                    ASSERT_EQ(FindRegisteredObject(it->id) != nullptr, !it->destroyed) << "step " << step;
                    ++it;
                }
            }
        }
        // Compared after each step, so a difference is reported at the operation that caused it.
        ASSERT_EQ(m_Pool.GetFreeCount(), int(free.size())) << "step " << step;
        ASSERT_EQ(m_Pool.GetLentCount(), lent.size()) << "step " << step;
    }
    // There are only 48 descriptors, so more than 100 creations show that ageing and repeated
    // lending really took place.
    EXPECT_GT(created, 100);
    m_Pool.Cleanup();
    for (const Lent& l : lent)
        EXPECT_EQ(FindRegisteredObject(l.id), nullptr);
    EXPECT_EQ(m_Pool.GetFreeCount(), 0);
    EXPECT_EQ(m_Pool.GetLentCount(), 0u);
}

TEST_F(TempBufferPoolTest, ScriptTemporariesAreMadeOnFirstUseAndDiscardedOnReuse)
{
    RenderTexture* texture = Get(32, 32, kTempBufferScriptTemporary);
    ASSERT_NE(texture, nullptr);
    // Script temporaries get their surfaces at the first activation, so one that is never drawn
    // into costs none.
    EXPECT_FALSE(texture->IsCreated());
    EXPECT_FALSE(texture->GetCreatedFromScript()) << "a new texture keeps the flag clear";
    RenderTexture::SetActive(texture, 0, -1, 0, 0);
    EXPECT_TRUE(texture->IsCreated());
    RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
    m_Pool.ReleaseTempBuffer(texture);
    // Drops the calls made so far, so the two discards counted below belong to the reuse.
    m_Device.calls.clear();
    EXPECT_EQ(Get(32, 32, kTempBufferScriptTemporary), texture);
    // The flag is set when the texture is lent again, not when it is made.
    EXPECT_TRUE(texture->GetCreatedFromScript());
    // One call for the colour surface and one for the depth surface.
    EXPECT_EQ(m_Device.CountCalls("DiscardContents"), 2u);
    // The discarded contents reach the next activation as "don't care" loads.
    RenderTexture::SetActive(texture, 0, -1, 0, 0);
    EXPECT_EQ(m_Device.activeTargets.colorLoadAction[0], 2);
}

// --- Render-target glue ---

TEST_F(RenderTextureTest, ScriptRenderBuffersAreValidatedInOrder)
{
    RenderTexture* texture = Make(32, 32);
    ASSERT_TRUE(texture->Create());
    // Instance ID 0 with a valid surface means the screen, and a null surface makes a buffer
    // invalid.
    const ScriptRenderBuffer screenColor{0, m_Device.GetBackBufferColorSurface()};
    const ScriptRenderBuffer screenDepth{0, m_Device.GetBackBufferDepthSurface()};
    const ScriptRenderBuffer textureColor{texture->GetInstanceID(), texture->GetColorSurface()};
    const ScriptRenderBuffer textureDepth{texture->GetInstanceID(), texture->GetDepthSurface()};
    const ScriptRenderBuffer bad{0, nullptr};
    // One colour from a texture and one from the screen, while the depth given with it comes from
    // the texture. The mixture must be reported before the screen colour is compared with that
    // depth.
    const ScriptRenderBuffer mixed[2] = {textureColor, screenColor};
    const struct
    {
        int count;
        const ScriptRenderBuffer* colors;
        const ScriptRenderBuffer* depth;
        const char* message;
    } cases[] = {
        {0, &screenColor, &screenDepth, "Graphics.SetRenderTarget called with empty (or null) color RenderBuffer array."},
        {1, &screenColor, &bad, "Graphics.SetRenderTarget called with bad depth RenderBuffer."},
        {1, &screenColor, nullptr, "Graphics.SetRenderTarget called with bad depth RenderBuffer."},
        {1, &bad, &screenDepth, "Graphics.SetRenderTarget called with bad color RenderBuffer."},
        {2, mixed, &textureDepth,
         "Graphics.SetRenderTarget called with the color RenderBuffer array having both from-RT and from-Screen RenderBuffers."},
        {1, &screenColor, &textureDepth,
         "Graphics.SetRenderTarget called with color RenderBuffer from screen and depth RenderBuffer from RenderTexture"},
        {1, &textureColor, &screenDepth,
         "Graphics.SetRenderTarget called with depth RenderBuffer from screen and color RenderBuffer from RenderTexture"},
    };
    // A row for which nothing is thrown gives an empty string and fails, since each row has a
    // message.
    for (const auto& c : cases)
        EXPECT_EQ(ExceptionMessage([&] { ValidateRenderBuffers(c.count, c.colors, c.depth); }), c.message);
    EXPECT_EQ(ValidateRenderBuffers(1, &textureColor, &textureDepth), 1);

    // Screen buffers activate the back buffer; texture buffers the texture's surfaces.
    Internal_SetRTSimple(textureColor, textureDepth, 0, -1, 0);
    EXPECT_EQ(RenderTexture::GetActive(0), texture);
    EXPECT_EQ(m_Device.viewport, (RectInt{0, 0, 32, 32}));
    Internal_SetRTSimple(screenColor, screenDepth, 0, -1, 0);
    EXPECT_EQ(m_Device.activeTargets.color[0], m_Device.GetBackBufferColorSurface());
}

TEST_F(RenderTextureTest, ClearUsesTheDeviceClearOnlyWhenTheViewportCoversTheTarget)
{
    GetGraphicsCaps().clearHonoursViewport = false;
    RenderTexture* texture = Make(1024, 512);
    texture->SetMipMap(true);
    ShaderPropertySheet properties(MemoryLabel::TempAlloc);
    // Level 1 of a 1024 x 512 texture is 512 x 256, so the same viewport covers the target in the
    // first row but not in the second. The last viewport reaches the right edge but starts at 8.
    const struct
    {
        int mip;
        RectInt viewport;
        bool deviceClear;
    } cases[] = {
        {1, {0, 0, 512, 256}, true},
        {0, {0, 0, 512, 256}, false},
        {0, {0, 0, 1024, 512}, true},
        {0, {8, 0, 1016, 512}, false},
    };
    for (const auto& c : cases)
    {
        // Activation would set a viewport of its own; with this flag the one from the table is the
        // only one set.
        RenderTexture::SetActive(texture, c.mip, -1, 0, kActivateNoViewport);
        m_Device.SetViewport(c.viewport);
        m_Device.calls.clear();
        ClearRenderTarget(kGfxClearAll, ColorRGBAf(1, 0, 0, 1), 1.0f, 0, properties);
        EXPECT_EQ(m_Device.CountCalls("Clear"), c.deviceClear ? 1u : 0u) << c.mip << " " << c.viewport.x;
    }
    // A 1 x 1 target at mip level 3 still counts as 1 x 1.
    RenderTexture* tiny = Make(1, 1);
    ASSERT_TRUE(tiny->Create());
    RenderSurfaceHandle tinyColor = tiny->GetColorSurface();
    // Sets the level directly on the device, because SetActive ignores a level on a texture
    // without mips. 1 >> 3 is 0, so the size must be held at 1 or the viewport would never match.
    SetRenderTargetsFromSurfaces(m_Device, 1, &tinyColor, tiny->GetDepthSurface(), 3, -1, 0, 0);
    m_Device.SetViewport(RectInt{0, 0, 1, 1});
    m_Device.calls.clear();
    ClearRenderTarget(kGfxClearAll, ColorRGBAf(), 1.0f, 0, properties);
    EXPECT_EQ(m_Device.CountCalls("Clear"), 1u);

    // Devices whose clear honours the viewport always clear; clearing by drawing never does.
    GetGraphicsCaps().clearHonoursViewport = true;
    RenderTexture::SetActive(texture, 0, -1, 0, kActivateNoViewport);
    m_Device.SetViewport(RectInt{0, 0, 10, 10});
    m_Device.calls.clear();
    ClearRenderTarget(kGfxClearAll, ColorRGBAf(), 1.0f, 0, properties);
    EXPECT_EQ(m_Device.CountCalls("Clear"), 1u);
    // Takes precedence over clearHonoursViewport, which is still true here.
    GetGraphicsCaps().clearByDrawing = true;
    m_Device.calls.clear();
    ClearRenderTarget(kGfxClearAll, ColorRGBAf(), 1.0f, 0, properties);
    EXPECT_EQ(m_Device.CountCalls("Clear"), 0u);
}

TEST_F(RenderTextureTest, ScriptClearAndRenderTargetCallsReachTheGlue)
{
    using ClearCall = void (*)(bool, bool, const ColorRGBAf&, float);
    // The name must match the registered signature exactly, and the function type must match the
    // parameters it lists, since the cast checks nothing.
    const auto clear = reinterpret_cast<ClearCall>(
        VortanApiResolveInternalCall("TavixEngine.GL::INTERNAL_CALL_Internal_Clear(System.Boolean,System.Boolean,TavixEngine.Color&,System.Single)"));
    ASSERT_NE(clear, nullptr);
    CreateSharedPassContext();
    // Sets a viewport over the full back buffer, so the clears go to the device, where their flags
    // are recorded.
    RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
    const ColorRGBAf color(0, 0, 0, 1);
    clear(true, true, color, 1.0f);
    clear(true, false, color, 1.0f);
    clear(false, true, color, 1.0f);
    clear(false, false, color, 1.0f);
    // The first argument contributes 6 and the second 1, so both together give 7. With neither set
    // the device is still called, with flags 0.
    EXPECT_EQ(m_Device.clearFlags, (std::vector<uint32_t>{7, 6, 1, 0}));
    DestroySharedPassContext();

    // A missing texture's buffers are empty; releasing a missing temporary does nothing.
    using BufferCall = void (*)(ScriptingObject*, ScriptRenderBuffer&);
    const auto colorBuffer =
        reinterpret_cast<BufferCall>(VortanApiResolveInternalCall("TavixEngine.RenderTexture::GetColorBuffer(TavixEngine.RenderBuffer&)"));
    ASSERT_NE(colorBuffer, nullptr);
    // Filled with non-empty values on purpose, so the checks show that the call reset them and did
    // not just leave them.
    ScriptRenderBuffer buffer{5, m_Device.GetBackBufferColorSurface()};
    colorBuffer(nullptr, buffer);
    EXPECT_EQ(buffer.instanceID, 0);
    EXPECT_EQ(buffer.surface, nullptr);
}

TEST_F(RenderTextureTest, TheEnginePoolAgesEachFrameAndEmptiesItsFreeListAfterASceneLoad)
{
    CreateTempBufferPool();
    TempBufferPool* pool = GetTempRenderTargetPool();
    ASSERT_NE(pool, nullptr);
    RenderTexture* texture = pool->GetTempBuffer(16, 16, 0, 0, 0, 1, 0, 1);
    ASSERT_NE(texture, nullptr);
    const int32_t id = texture->GetInstanceID();
    pool->ReleaseTempBuffer(texture);
    TempBufferPoolFrameUpdate();
    // The frame update ages the free textures by one pass. That is far below the limit, so the
    // texture is still registered.
    EXPECT_EQ(pool->GetFrameCounter(), 1);
    EXPECT_NE(FindRegisteredObject(id), nullptr);
    // Goes through the callback table and not the pool, so it also shows that creating the pool
    // registered its handler.
    EngineCallbackTable::Instance().sceneLoadCompleteCallbacks().Invoke<int, void*, int>(0, nullptr, 0);
    EXPECT_EQ(FindRegisteredObject(id), nullptr);
    EXPECT_EQ(pool->GetFreeCount(), 0);
    DestroyTempBufferPool();
    EXPECT_EQ(GetTempRenderTargetPool(), nullptr);
    // Runs the callbacks once more after the pool is gone: the handler must not reach the
    // destroyed pool.
    EngineCallbackTable::Instance().sceneLoadCompleteCallbacks().Invoke<int, void*, int>(0, nullptr, 0);
}
