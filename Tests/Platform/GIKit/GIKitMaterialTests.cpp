/*
 * Checks how per-texel albedo and emission turn into per-cluster averages. The fixture writes a
 * small texel-to-cluster map, reads it back, then creates a material workspace and two colour
 * buffers in memory it owns. One test averages a texture into the albedo buffer. The other gives
 * one instance its own emission colour and checks that a later pass over the texture leaves that
 * colour in place.
 */
#include <gtest/gtest.h>

#include "Tests/Platform/GIKit/GIKitFixtures.h"
#include "Platform/GIKit/GIKitMaterial.h"

namespace
{
using namespace GIKitFixtures;

constexpr GeoGuid kLamp{0xAB, 1};
constexpr GeoGuid kWall{0xCD, 2};
// The tests pass this for both GUID arguments after the instance, so the instance GUID alone tells
// the calls apart.
constexpr GeoGuid kAllBits{~0ull, ~0ull};
constexpr float kEmissiveMax = 97.0f;

// Red goes in the lowest byte: Rgba(255, 0, 0, 255) is 0xFF0000FF. Each channel is widened before
// its shift, so alpha never reaches a sign bit.
uint32_t Rgba(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16 | uint32_t(a) << 24;
}

// A 4 x 1 albedo texture: cluster 0 takes texels 0 (wall) and 1 (lamp), cluster 1 texels 2 and 3 (wall).
class GIKitMaterialTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ClusterAlbedoSource source;
        source.albedoWidth = 4;
        source.albedoHeight = 1;
        source.clusterCount = 2;
        source.entries = {AlbedoTexelEntry{0, 0, kWall}, AlbedoTexelEntry{1, 0, kLamp}, AlbedoTexelEntry{2, 1, kWall},
                          AlbedoTexelEntry{3, 1, kWall}};
        m_Bytes = Bytes(&WriteClusterAlbedoWorkspaceMaterialData, source);
        MemoryGeoStream stream(m_Bytes);
        m_Data = ReadClusterAlbedoWorkspaceMaterialData(stream);
        ASSERT_NE(m_Data, nullptr);
        // The vector gets its full size before its address is handed over and is not resized
        // again, so the pointer stays valid for the whole test.
        m_WorkspaceMemory.resize(CalcDynamicMaterialWorkspaceSize(m_Data));
        m_Workspace = CreateDynamicMaterialWorkspace(m_Data, m_WorkspaceMemory.data());
        // A local with just its cluster count set: sizing and creating the buffers needs no more,
        // and it is gone before a test body runs.
        InputWorkspace clusters;
        clusters.clusterCount = 2;
        m_AlbedoMemory.resize(CalcAlbedoBufferSize(&clusters));
        m_EmissiveMemory.resize(CalcEmissiveBufferSize(&clusters));
        m_Albedo = CreateAlbedoBuffer(&clusters, m_AlbedoMemory.data());
        m_Emissive = CreateEmissiveBuffer(&clusters, m_EmissiveMemory.data());
    }
    void TearDown() override { ReleaseClusterAlbedoWorkspaceMaterialData(m_Data); }

    // Declared first so that it is installed before the other members are built and restored after
    // they are destroyed.
    ScopedKitAllocator m_Allocator;
    std::vector<uint8_t> m_Bytes, m_WorkspaceMemory, m_AlbedoMemory, m_EmissiveMemory;
    ClusterAlbedoWorkspaceMaterialData* m_Data = nullptr;
    DynamicMaterialWorkspace* m_Workspace = nullptr;
    AlbedoBuffer* m_Albedo = nullptr;
    EmissiveBuffer* m_Emissive = nullptr;
};

TEST_F(GIKitMaterialTest, ClustersAverageTheirTexels)
{
    const uint32_t texels[4] = {Rgba(255, 0, 0, 255), Rgba(0, 255, 0, 255), Rgba(51, 51, 51, 255), Rgba(153, 153, 153, 255)};
    ASSERT_TRUE(InitialiseAlbedoBufferFromTexture(m_Workspace, m_Data, TextureView{texels, 4, 1, 16}, 1, m_Albedo));
    // The stored bytes are averaged without a gamma curve: (255 + 0) / 2 / 255 is 0.5, and for
    // cluster 1 (51 + 153) / 2 / 255 is 0.4.
    EXPECT_FLOAT_EQ(m_Albedo->colours[0].x, 0.5f);
    EXPECT_FLOAT_EQ(m_Albedo->colours[0].y, 0.5f);
    EXPECT_FLOAT_EQ(m_Albedo->colours[1].z, 0.4f);
    // A texture smaller than the albedo size is refused and the buffer keeps what it had.
    EXPECT_FALSE(InitialiseAlbedoBufferFromTexture(m_Workspace, m_Data, TextureView{texels, 3, 1, 12}, 1, m_Albedo));
    EXPECT_FLOAT_EQ(m_Albedo->colours[1].z, 0.4f);
}

TEST_F(GIKitMaterialTest, AnInstanceMadeDynamicKeepsItsColourOverTheTexture)
{
    // Emission texels are RGBM: full red at alpha 255 is 97.
    const uint32_t texels[4] = {Rgba(255, 0, 0, 255), Rgba(0, 0, 0, 0), Rgba(0, 0, 0, 0), Rgba(0, 0, 0, 0)};
    const TextureView texture{texels, 4, 1, 16};
    ASSERT_TRUE(InitialiseEmissiveBufferFromTexture(m_Workspace, m_Data, texture, 1, m_Emissive, kEmissiveMax));
    EXPECT_FLOAT_EQ(m_Emissive->colours[0].x, kEmissiveMax * 0.5f);

    std::vector<uint8_t> lookup(CalcMaterialGuidsLookupWorkspaceSize(m_Data));
    ASSERT_TRUE(InitialiseMaterialEmissiveAsDynamic(m_Workspace, m_Data, kLamp, kAllBits, kAllBits, lookup.data()));
    ASSERT_TRUE(SetMaterialEmissiveColour(m_Workspace, m_Data, kLamp, kAllBits, kAllBits, Float4{0, 4, 0, 1}, lookup.data()));
    ASSERT_TRUE(InitialiseEmissiveBufferFromTexture(m_Workspace, m_Data, texture, 1, m_Emissive, kEmissiveMax));
    EXPECT_FLOAT_EQ(m_Emissive->colours[0].x, kEmissiveMax * 0.5f);
    // The lamp owns one of cluster 0's two texels, so its green of 4 averages to 2, while the
    // wall's red still contributes 48.5.
    EXPECT_FLOAT_EQ(m_Emissive->colours[0].y, 2.0f) << "the lamp's texel keeps its colour through the re-render";
    EXPECT_FLOAT_EQ(m_Emissive->colours[1].y, 0.0f);

    // An instance that owns no texel, or one never made dynamic, changes nothing.
    EXPECT_FALSE(SetMaterialEmissiveColour(m_Workspace, m_Data, GeoGuid{7, 7}, kAllBits, kAllBits, Float4{9, 9, 9, 1}, lookup.data()));
    EXPECT_FALSE(SetMaterialEmissiveColour(m_Workspace, m_Data, kWall, kAllBits, kAllBits, Float4{9, 9, 9, 1}, lookup.data()));
    ASSERT_TRUE(UpdateEmissiveBuffer(m_Workspace, m_Data, m_Emissive));
    // Cluster 1 holds wall texels alone, so a wall colour let through by the refused call would
    // show here as 9.
    EXPECT_FLOAT_EQ(m_Emissive->colours[1].x, 0.0f);
}
} // namespace
