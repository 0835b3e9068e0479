/*
 * Tests the sampler settings, the texture base class and the shared pixel storage against a fake
 * device. A recording bridge registers itself as the current device, and each settings update that
 * reaches it is appended to a list the tests inspect. Lightweight texture subclasses supply just a
 * size, a dimension and a mip count, so no real upload takes place. Anisotropy limits, filtering
 * mode, master limit and reload hooks are process-wide, so tests that change them have to put them
 * back. The last test adds a fake persistence layer to follow a reload from file.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/PersistentManager.h"
#include "Runtime/Serialization/TransferBackendDefinitions.h"
#include "Runtime/Textures/Formats/ImageView.h"
#include "Runtime/Textures/Formats/SharedTextureData.h"
#include "Runtime/Textures/Formats/TextureDeviceBridge.h"
#include "Runtime/Textures/Formats/TextureSizes.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Common/OneObjectPersistence.h"
#include "Tests/Runtime/Objects/ObjectStreamSupport.h"

namespace
{
// Records what the texture base asks of the device.
class RecordingBridge : public TextureDeviceBridge
{
public:
    struct Params
    {
        uint32_t id;
        int dimension, filter, wrap, aniso;
        bool hasMipMap;
        int colorSpace;
        float mipBias;
        int compareMode;
    };

    // Constructing the bridge makes it the current device and destroying it leaves none, so its
    // scope decides when textures can reach a device.
    RecordingBridge() { SetTextureDeviceBridge(this); }
    ~RecordingBridge() override { SetTextureDeviceBridge(nullptr); }

    // Ids start at 101, which keeps them distinct from 0, the value a texture reports when it has
    // no id.
    uint32_t CreateTextureID() override { return ++m_NextID; }
    void FreeTextureID(uint32_t id) override { freed.push_back(id); }
    void SetTextureParams(uint32_t id, int dimension, int filter, int wrap, int aniso, bool hasMipMap, int colorSpace, float mipBias,
                          int compareMode) override
    {
        params.push_back({id, dimension, filter, wrap, aniso, hasMipMap, colorSpace, mipBias, compareMode});
    }
    // Returned by reference, so a test can change caps between two calls and the next query sees
    // the new value.
    const TextureSamplerCaps& GetSamplerCaps() const override { return caps; }

    TextureSamplerCaps caps;
    std::vector<Params> params;
    std::vector<uint32_t> freed;

private:
    uint32_t m_NextID = 100;
};

// A texture of a given size, dimension and mip count, without CPU pixels.
class SizedTexture : public Texture
{
public:
    SizedTexture(int width, int height, int dimension = kTexDim2D, int mipCount = 1)
        : Texture(MemoryLabel::Test, kCreateObjectDefault), m_Width(width), m_Height(height), m_Dimension(dimension)
    {
        // The count belongs to the base class, so it can be set only in the body, after the base
        // constructor has run.
        m_MipCount = mipCount;
    }
    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Height; }
    int GetDimension() const override { return m_Dimension; }
    void UnloadFromGfxDevice(bool) override {}
    void UploadToGfxDevice() override {}
    bool ExtractImage(ImageView&, ImageBlitMode, bool, int) const override { return false; }
    // Stores the settings without applying them, so values that the ordinary setters would handle
    // differently can be planted and the device list stays unchanged.
    void SetSettings(const GLTextureSettings& settings) { m_TextureSettings = settings; }

private:
    int m_Width, m_Height, m_Dimension;
};

// Restores the global sampler policy after a test.
class GlobalPolicyGuard
{
public:
    GlobalPolicyGuard() { GetGlobalAnisoLimits(m_Min, m_Max); }
    ~GlobalPolicyGuard()
    {
        SetGlobalAnisoLimits(m_Min, m_Max);
        Texture::SetAnisotropicFilteringMode(1, false);
        Texture::SetMasterTextureLimit(0, false);
    }

private:
    int m_Min, m_Max;
};
} // namespace

TEST(GLTextureSettings, ResetConsistencyAndStoredForm)
{
    GLTextureSettings settings;
    EXPECT_EQ(settings.m_FilterMode, 1);
    EXPECT_EQ(settings.m_Aniso, 1);
    EXPECT_EQ(settings.m_MipBias, 0.0f);
    EXPECT_EQ(settings.m_WrapMode, 0);

    settings.m_FilterMode = 7;
    settings.m_WrapMode = -3;
    settings.m_Aniso = 99;
    // Filter and wrap are clamped to the nearest legal value: 7 becomes 2 and -3 becomes 0.
    // Anisotropy is left at 99, because its limits are applied when the effective value is
    // computed.
    settings.CheckConsistency();
    EXPECT_EQ(settings.m_FilterMode, 2);
    EXPECT_EQ(settings.m_WrapMode, 0);
    EXPECT_EQ(settings.m_Aniso, 99);

    settings.m_MipBias = -0.5f;
    const std::vector<uint8_t> bytes = WriteWithOptions(TransferOptions(0), [&](StreamWriter& writer) { writer.Transfer(settings, "m_TextureSettings"); });
    // Four fields of 4 bytes each. The filter sits at offset 0 and the mip bias at offset 8, which
    // fixes the stored order that existing data relies on.
    ASSERT_EQ(bytes.size(), 16u);
    int32_t filter;
    float bias;
    std::memcpy(&filter, bytes.data(), 4);
    std::memcpy(&bias, bytes.data() + 8, 4);
    EXPECT_EQ(filter, 2);
    EXPECT_EQ(bias, -0.5f);
    GLTextureSettings read;
    ReadWithOptions<StreamReader>(bytes, TransferOptions(0), [&](StreamReader& reader) { reader.Transfer(read, "m_TextureSettings"); });
    // The out-of-range anisotropy survives the round trip: storing and reading do not clamp it.
    EXPECT_EQ(read.m_Aniso, 99);
    EXPECT_EQ(read.m_MipBias, -0.5f);
    settings.Reset();
    EXPECT_EQ(settings.m_Aniso, 1);
}

TEST(GLTextureSettings, AnisotropyUnderTheGlobalLimits)
{
    GlobalPolicyGuard guard;
    struct Case
    {
        int filter, aniso, minimum, maximum, expected;
    };
    // Point filtering (0) gives 1 whatever level is asked for. Otherwise the level is clamped
    // between the limits: 20 falls to 16, 2 rises to a minimum of 9, and 4 drops to 1 when the
    // maximum is 1.
    const Case cases[] = {
        {0, 8, 1, 16, 1}, {1, 0, 1, 16, 1}, {1, 20, 1, 16, 16}, {2, 2, 9, 16, 9}, {1, 4, 1, 16, 4}, {1, 4, 1, 1, 1},
    };
    for (const Case& c : cases)
    {
        SetGlobalAnisoLimits(c.minimum, c.maximum);
        GLTextureSettings settings;
        settings.m_FilterMode = c.filter;
        settings.m_Aniso = c.aniso;
        EXPECT_EQ(ComputeTextureAnisotropy(settings), c.expected) << c.filter << " " << c.aniso;
    }
}

TEST(GLTextureSettings, LimitErrorsStoreTheValuesAnyway)
{
    GlobalPolicyGuard guard;
    LogCapture log;
    // Each bound is just outside the range 1 to 16, so each logs its own error. The call still
    // stores both, which is why the guard is needed here.
    SetGlobalAnisoLimits(0, 17);
    EXPECT_EQ(log.CountContaining("gUserMinAniso < 1", kLogTypeError), 1u);
    EXPECT_EQ(log.CountContaining("gUserMaxAniso > 16", kLogTypeError), 1u);
    int minimum = 0, maximum = 0;
    GetGlobalAnisoLimits(minimum, maximum);
    EXPECT_EQ(minimum, 0);
    EXPECT_EQ(maximum, 17);
}

TEST(GLTextureSettings, FilteringForcedToPointWithoutDeviceSupport)
{
    RecordingBridge bridge;
    bridge.caps.hasHalfLinearFiltering = false;
    GLTextureSettings settings;
    GLTextureSettings::ForceFilterForFormat(settings, kTexFormatRGBAHalf);
    EXPECT_EQ(settings.m_FilterMode, 0);
    settings.m_FilterMode = 2;
    GLTextureSettings::ForceFilterForFormat(settings, kTexFormatRGBAFloat);
    // Trilinear stays, because the missing half support must not affect a float format; the two
    // capabilities are looked up separately.
    EXPECT_EQ(settings.m_FilterMode, 2);
    bridge.caps.hasFloatLinearFiltering = false;
    GLTextureSettings::ForceFilterForFormat(settings, kTexFormatRGBAFloat);
    EXPECT_EQ(settings.m_FilterMode, 0);

    int filter = 1;
    // This overload works on a bare filter value and render texture formats, which are numbered
    // independently of texture formats.
    ForceRenderTextureFilterForFormat(filter, 2);
    EXPECT_EQ(filter, 0);
    filter = 1;
    bridge.caps.hasHalfLinearFiltering = true;
    bridge.caps.hasDepthFiltering = false;
    // Half filtering is available again, so the drop to point for format 1 is not owed to that
    // flag. Format 0 below keeps its filter although float and depth filtering are both off.
    ForceRenderTextureFilterForFormat(filter, 1);
    EXPECT_EQ(filter, 0);
    filter = 1;
    ForceRenderTextureFilterForFormat(filter, 0);
    EXPECT_EQ(filter, 1);
}

TEST(Texture, ApplySettingsReachesTheDevice)
{
    GlobalPolicyGuard guard;
    RecordingBridge bridge;
    bridge.caps.npotSupport = 1;
    {
        // One side that is not a power of two is enough: 64 is one, 100 is not.
        SizedTexture npot(100, 64);
        EXPECT_NE(npot.GetTextureID(), 0u);
        npot.ApplySettings();
        ASSERT_EQ(bridge.params.size(), 1u);
        EXPECT_EQ(bridge.params[0].wrap, kTexWrapClamp); // restricted NPOT support clamps 2D
        EXPECT_EQ(bridge.params[0].compareMode, 2);
        EXPECT_FALSE(bridge.params[0].hasMipMap);
        EXPECT_EQ(bridge.params[0].colorSpace, 0);

        SizedTexture cube(100, 100, kTexDimCube, 3);
        cube.ApplySettings();
        // The cube has sides of 100 as well but keeps repeat, so the restriction applies to the 2D
        // dimension and not to every texture of such a size.
        EXPECT_EQ(bridge.params.back().wrap, kTexWrapRepeat);
        EXPECT_TRUE(bridge.params.back().hasMipMap);

        bridge.caps.npotSupport = 2;
        npot.ApplySettings();
        // Repeat comes back without being set again: the clamp changed the value sent to the
        // device, not the stored setting.
        EXPECT_EQ(bridge.params.back().wrap, kTexWrapRepeat);

        // Equal values do not touch the device; different ones apply at once.
        const size_t before = bridge.params.size();
        npot.SetFilterMode(1);
        npot.SetWrapMode(0);
        npot.SetAnisoLevel(1);
        npot.SetUsageMode(0);
        npot.SetColorSpace(0);
        EXPECT_EQ(bridge.params.size(), before);
        npot.SetFilterMode(0);
        npot.SetAnisoLevel(5);
        EXPECT_EQ(bridge.params.size(), before + 2);
        EXPECT_EQ(bridge.params.back().filter, 0);
        // The level 5 is stored, but the filter was just set to point, so the effective value sent
        // is 1. The setter still causes a device call, as it compares stored values.
        EXPECT_EQ(bridge.params.back().aniso, 1);
        // Changes the stored value alone; the call count stays where it was.
        npot.SetStoredColorSpaceNoDirtyNoApply(1);
        EXPECT_EQ(bridge.params.size(), before + 2);
        EXPECT_EQ(npot.GetStoredColorSpace(), 1);

        npot.CleanupBeforeDestroy();
        // The id is not requested again on reading, even though the bridge could still hand one
        // out.
        EXPECT_EQ(npot.GetTextureID(), 0u);
        ASSERT_EQ(bridge.freed.size(), 1u);
    }
}

TEST(Texture, ConsistencyResetAndDefaults)
{
    SizedTexture texture(4, 4);
    EXPECT_EQ(texture.GetTextureID(), 0u); // no device
    EXPECT_EQ(texture.GetTexelSize().x, 1.0f);
    EXPECT_EQ(texture.CountMipmaps(), 1);
    EXPECT_TRUE(texture.IgnoresDependencyTracking());
    EXPECT_TRUE(texture.IsReloadable());
    EXPECT_FALSE(texture.IsReloadableFromFile());
    texture.ApplySettings(); // reaches nothing, harmlessly
    GLTextureSettings bad;
    // One value below the range and one above it, to show clamping at both ends: -1 becomes 0 and
    // 5 becomes 1.
    bad.m_FilterMode = -1;
    bad.m_WrapMode = 5;
    texture.SetSettings(bad);
    texture.CheckConsistency();
    EXPECT_EQ(texture.GetFilterMode(), 0);
    EXPECT_EQ(texture.GetWrapMode(), 1);
    texture.SetUsageMode(6);
    texture.SetColorSpace(1);
    texture.Reset();
    EXPECT_EQ(texture.GetUsageMode(), 0);
    EXPECT_EQ(texture.GetStoredColorSpace(), 0);
}

TEST(Texture, AnisotropicModeReappliesEveryLoadedTexture)
{
    GlobalPolicyGuard guard;
    RecordingBridge bridge;
    Texture2D* a = NewObject<Texture2D>();
    Texture2D* b = NewObject<Texture2D>();
    a->SetAnisoLevel(2);
    // Creation and SetAnisoLevel may already have reached the device, so the list is emptied to
    // count the mode change alone.
    bridge.params.clear();

    Texture::SetAnisotropicFilteringMode(2, false);
    int minimum = 0, maximum = 0;
    GetGlobalAnisoLimits(minimum, maximum);
    EXPECT_EQ(minimum, 9);
    EXPECT_EQ(maximum, 16);
    // A lower bound, because other textures may be loaded in the same process and are reapplied
    // too.
    EXPECT_GE(bridge.params.size(), 2u);
    // Entries arrive in no promised order, so the list is searched for the id of the first
    // texture. Its level of 2 must arrive as 9, the forced minimum.
    bool sawForced = false;
    for (const RecordingBridge::Params& p : bridge.params)
        sawForced |= p.id == a->GetTextureID() && p.aniso == 9;
    EXPECT_TRUE(sawForced);

    bridge.params.clear();
    Texture::SetAnisotropicFilteringMode(2, false); // unchanged: nothing
    EXPECT_TRUE(bridge.params.empty());
    Texture::SetAnisotropicFilteringMode(0, false);
    GetGlobalAnisoLimits(minimum, maximum);
    // Mode 0 turns anisotropy off by lowering the maximum to 1, which caps every computed level.
    EXPECT_EQ(maximum, 1);

    // Both textures go while the bridge is still registered, since locals are destroyed only at
    // the end of the scope.
    DestroyAndFreeObject(a);
    DestroyAndFreeObject(b);
}

namespace
{
int s_Uploads = 0;
// The hook lambdas capture nothing and count in file-level variables, which keep their values
// between tests; the test therefore zeroes them before use.
int s_ProceduralReloads = 0;
int s_SpriteMarks = 0;
} // namespace

TEST(Texture, MasterTextureLimitReloadsOnlyOnChange)
{
    GlobalPolicyGuard guard;
    Texture::ReloadHooks hooks;
    // The sum tells the two kinds of call apart: a full unload and load adds 1, any other
    // combination adds 100. A final 101 thus means one of each.
    hooks.reloadProceduralMaterials = [](bool unload, bool load) { s_ProceduralReloads += unload && load ? 1 : 100; };
    hooks.markAllSpritesDirty = [] { ++s_SpriteMarks; };
    Texture::SetReloadHooks(hooks);
    s_ProceduralReloads = s_SpriteMarks = 0;

    Texture::SetMasterTextureLimit(0, true); // the current limit: nothing
    EXPECT_EQ(s_ProceduralReloads, 0);
    // With false the new limit is stored but no hook runs. The later change to 1 with true reloads
    // once.
    Texture::SetMasterTextureLimit(2, false);
    EXPECT_EQ(Texture::GetMasterTextureLimit(), 2);
    EXPECT_EQ(s_SpriteMarks, 0);
    Texture::SetMasterTextureLimit(1, true);
    EXPECT_EQ(s_ProceduralReloads, 1);
    EXPECT_EQ(s_SpriteMarks, 1);
    // Unloading without loading takes the 100 branch, and sprites are marked dirty all the same.
    Texture::ReloadAll(true, false, false);
    EXPECT_EQ(s_ProceduralReloads, 101);
    EXPECT_EQ(s_SpriteMarks, 2);
    // The hooks are static, so an empty set is installed to keep later tests from calling these
    // lambdas.
    Texture::SetReloadHooks(Texture::ReloadHooks());
    (void)s_Uploads;
}

TEST(SharedTextureData, AllocationFillAndViews)
{
    // The three levels take 64 + 16 + 4 = 84 bytes per image.
    const size_t imageSize = ComputeFullMipChainSize(4, 4, kTexFormatRGBA32);
    SharedTextureData* data = TAVIX_NEW(SharedTextureData, MemoryLabel::Texture, MemoryLabel::Texture, 4, 4, kTexFormatRGBA32, imageSize, 6, 3, true, true);
    // Six images of 84 bytes plus one pixel of padding make 508. The padding comes once at the
    // end, not after each image.
    ASSERT_EQ(data->GetDataSize(), imageSize * 6 + 4);
    for (size_t i = 0; i < data->GetDataSize(); ++i)
        ASSERT_EQ(data->GetData()[i], 0xCD);

    ImageView view;
    ASSERT_TRUE(data->GetImageView(view, 2, 1));
    EXPECT_EQ(view.GetWidth(), 2);
    EXPECT_EQ(view.GetRowBytes(), 8);
    // Image 2 starts at 2 x 84 = 168, and its level 1 follows the 64 bytes of level 0, at offset
    // 232.
    EXPECT_EQ(view.GetData(), data->GetData() + 2 * imageSize + 64);
    ASSERT_TRUE(data->GetImageView(view, 5, 2));
    EXPECT_EQ(view.GetWidth(), 1);
    EXPECT_FALSE(data->GetImageView(view, 6, 0));
    EXPECT_FALSE(data->GetImageView(view, -1, 0));
    EXPECT_FALSE(data->GetImageView(view, 0, 3)); // past the chain

    // Copy on write: only while another reference exists.
    SharedTextureData* same = data;
    // With a single reference there is no one to protect, so the pointer stays the same and
    // nothing is copied.
    SharedTextureData::UnshareTextureData(same);
    EXPECT_EQ(same, data);
    data->Retain(); // the device's reference
    SharedTextureData* mine = data;
    // The count is 2 here. The call replaces the caller's pointer with a private copy and gives up
    // its reference to the original, leaving that with 1. Each object then needs its own Release.
    SharedTextureData::UnshareTextureData(mine);
    ASSERT_NE(mine, data);
    EXPECT_EQ(data->GetRefCount(), 1);
    EXPECT_EQ(mine->GetDataSize(), data->GetDataSize());
    EXPECT_EQ(mine->GetMipCount(), 3);
    EXPECT_EQ(std::memcmp(mine->GetData(), data->GetData(), data->GetDataSize()), 0);
    mine->Release();
    data->Release();

    SharedTextureData* compressed = TAVIX_NEW(SharedTextureData, MemoryLabel::Texture, MemoryLabel::Texture, 8, 8, kTexFormatDXT1, 32, 1, 1, true, false);
    EXPECT_EQ(compressed->GetDataSize(), 32u); // no padding after compressed data
    // The bytes exist, but an image view describes rows of whole pixels, which block data does not
    // have.
    EXPECT_FALSE(compressed->GetImageView(view, 0, 0));
    compressed->Release();

    SharedTextureData* empty = TAVIX_NEW(SharedTextureData, MemoryLabel::Texture, MemoryLabel::Texture, 4, 4, kTexFormatRGBA32, 64, 1, 1, false, false);
    // Size and format are valid for a view, but this object was created without its pixel memory.
    EXPECT_FALSE(empty->GetImageView(view, 0, 0));
    empty->Release();
}

namespace
{
// A persistence layer whose only file holds one texture; reloading reads its stored settings back.
class OneTextureFile final : public OneObjectPersistence
{
public:
    explicit OneTextureFile(int instanceID) : OneObjectPersistence(instanceID) {}

    bool ReloadFromDisk(Object& object) override
    {
        ++reloads;
        // Simulates the file by overwriting the settings with the defaults, filter 1 and wrap 0. A
        // caller that wants to keep its runtime values must save them before this call and restore
        // them after it.
        static_cast<SizedTexture&>(object).SetSettings(GLTextureSettings());
        return object.GetInstanceID() == m_InstanceID;
    }

    int reloads = 0;
};
} // namespace

TEST(Texture, ReloadFromFileKeepsRuntimeSettings)
{
    RecordingBridge bridge;
    SizedTexture texture(8, 8);
    // Built after the texture because it needs the instance id.
    OneTextureFile file(texture.GetInstanceID());
    GLTextureSettings runtime;
    runtime.m_FilterMode = 0;
    runtime.m_WrapMode = 1;
    texture.SetSettings(runtime);

    // CPU data or a readable texture: no reload.
    SharedTextureData* data = TAVIX_NEW(SharedTextureData, MemoryLabel::Texture, MemoryLabel::Texture, 8, 8, kTexFormatAlpha8, 64, 1, 1, false, false);
    // False means the call did no work. Existing CPU data and the readable flag are tried one at a
    // time, so either alone must be enough to stop the reload.
    EXPECT_FALSE(texture.ReloadFromFileIfNoData(data, false));
    data->Release();
    EXPECT_FALSE(texture.ReloadFromFileIfNoData(nullptr, true));
    EXPECT_EQ(file.reloads, 0);

    // Not persistent: nothing to read, but the settings are applied and the caller skips its upload.
    EXPECT_TRUE(texture.ReloadFromFileIfNoData(nullptr, false));
    EXPECT_EQ(file.reloads, 0);
    EXPECT_FALSE(texture.IsReloadableFromFile());

    texture.SetIsPersistent(true);
    EXPECT_TRUE(texture.IsReloadableFromFile());
    // The earlier non-persistent call also applied settings, so the count is taken relative to
    // this point.
    const size_t applied = bridge.params.size();
    EXPECT_TRUE(texture.ReloadFromFileIfNoData(nullptr, false));
    EXPECT_EQ(file.reloads, 1);
    // Filter 0 and wrap 1 are the runtime values, not the defaults the file just wrote. The single
    // device call carries them as well, so they are restored before the settings are applied.
    EXPECT_EQ(texture.GetFilterMode(), 0);
    EXPECT_EQ(texture.GetWrapMode(), 1);
    ASSERT_EQ(bridge.params.size(), applied + 1);
    EXPECT_EQ(bridge.params.back().wrap, 1);
    texture.SetIsPersistent(false);
}
