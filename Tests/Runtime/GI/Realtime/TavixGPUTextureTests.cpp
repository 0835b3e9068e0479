/*
 * Checks the texture and updater pair through which the kit reaches engine memory. The first test
 * covers the answers and ownership of a pair without an atlas. The second lets a real manager
 * write into a rectangle of a byte buffer and then looks at the bytes inside and around it.
 */
#include <gtest/gtest.h>

#include "Runtime/GI/Realtime/HLRTManager.h"
#include "Runtime/GI/Realtime/TavixGPUTexture.h"
#include "Tests/Platform/GIKit/GIKitFixtures.h"

namespace
{
using namespace GIKitFixtures;

TEST(TavixGPUTexture, AnswersAndReleasesItsUpdaterOnce)
{
    ScopedKitAllocator allocator;
    EXPECT_EQ(TavixGPUTexture::Create(nullptr), nullptr);
    TavixGPUTextureUpdater* noAtlas = TavixGPUTextureUpdater::Create(kOutputKindSystem, 0, 4, 2, nullptr, 1, 1);
    TavixGPUTexture* texture = TavixGPUTexture::Create(noAtlas);
    ASSERT_NE(texture, nullptr);
    // Two blocks are live, the texture and its updater. The test releases just the texture and
    // expects zero, so the texture owns the updater.
    EXPECT_EQ(allocator.Live(), 2);
    IGpuTextureUpdater* updater = texture->GetUpdater();
    EXPECT_EQ(updater, noAtlas);
    EXPECT_EQ(updater->GetData(), nullptr);
    EXPECT_EQ(updater->GetRowPitch(), 0);
    EXPECT_EQ(updater->GetTextureHandle(), 0u);
    EXPECT_TRUE(updater->IsCpuWritable());
    EXPECT_EQ(noAtlas->GetFixedFive(), 5);
    for (int kind : {0, 1, 2, 4, -3})
        EXPECT_FALSE(updater->IsKind(kind)) << kind;
    EXPECT_TRUE(updater->IsKind(kOutputKindSystem));
    texture->Release();
    EXPECT_EQ(allocator.Live(), 0);
}

// The kit writes a system's 2 x 1 output straight into its rectangle of a 4 x 3 atlas at (1, 2).
TEST(TavixGPUTexture, TheKitWritesIntoTheAtlasRectangleThroughTheRowPitch)
{
    ScopedKitAllocator allocator;
    constexpr int kAtlasWidth = 4, kRowPitch = kAtlasWidth * 4;
    // 48 bytes filled with a marker value, so a stray write shows up as a changed byte.
    std::vector<uint8_t> atlas(static_cast<size_t>(kRowPitch) * 3, 0xEE);
    // Row 2 times 16 bytes plus one texel of 4 bytes puts the rectangle at byte 36.
    uint8_t* rectangle = atlas.data() + 2 * kRowPitch + 1 * 4;
    std::vector<uint8_t> workspaceBytes = Bytes(&WriteInputWorkspace, FacingPatchesWorkspace());
    std::vector<uint8_t> coreBytes = Bytes(&WriteRadSystemCore, FacingPatchesCore());
    MemoryGeoStream ws(workspaceBytes), cs(coreBytes);
    InputWorkspace* workspace = ReadInputWorkspace(ws, kAllSections);
    RadSystemCore* core = ReadRadSystemCore(cs, 0x4);
    UpdateManagerProperties properties;
    properties.m_UseWorkerThread = false;
    HLRTManager* manager = KitNew<HLRTManager>("HLRTManager (properties)", properties);
    manager->AllocateSystem(workspace, nullptr, 1);
    IGpuTexture* textures[2] = {
        TavixGPUTexture::Create(TavixGPUTextureUpdater::Create(kOutputKindSystem, kRowPitch, 2, 1, rectangle, 1, 0)),
        TavixGPUTexture::Create(TavixGPUTextureUpdater::Create(kOutputKindSystem, 0, 2, 1, nullptr, 1, 1))};
    SolutionSpace* space = manager->AllocateSystemSolutionSpace(core, textures, 6);
    ASSERT_NE(space, nullptr);
    std::vector<Float4> sky(6 * 1, Float4{0, 0, 0, 0});
    sky[2] = Float4{1, 1, 1, 1};
    manager->SetEnvironment(GeoGuid{0, 8}, 1, sky.data());
    manager->UpdateLight(GeoGuid{1, 1}, DirectionalLight{{0, -1, 0, 0}, {1, 1, 1, 1}});
    // The first update lights A, the second brings its bounce to B. There is no worker thread, so
    // the buffer is read without a flush.
    manager->Update();
    manager->Update();
    // Texel 1 (patch B) holds the bounce; every byte outside the rectangle is untouched.
    uint32_t texel = 0;
    std::memcpy(&texel, rectangle + 4, 4);
    EXPECT_NEAR(DecodeRgbm(texel).x, kAlbedoA * kFormFactor, 0.01f);
    for (size_t i = 0; i < atlas.size(); ++i)
    {
        // The output is 2 texels of 4 bytes in one row, bytes 36 to 43; the other 40 must still
        // hold the marker.
        const bool inside = i >= 2 * kRowPitch + 4 && i < 2 * kRowPitch + 12;
        if (!inside)
        {
            EXPECT_EQ(atlas[i], 0xEE) << i;
        }
    }
    // The space goes back before its manager, and the workspace and core follow once nothing uses
    // them. The live count then covers the textures and updaters too.
    manager->ReleaseSystemSolutionSpaces(&space, 1);
    manager->Release();
    ReleaseInputWorkspace(workspace);
    ReleaseRadSystemCore(core);
    EXPECT_EQ(allocator.Live(), 0);
}
} // namespace
