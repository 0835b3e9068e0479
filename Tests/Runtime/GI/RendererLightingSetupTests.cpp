/*
 * Checks the steps that prepare a renderer's draw: lightmap keywords and textures, the light probe
 * decision, batch continuation, scoped device state and the choice of a replacement sub-shader.
 * The fixture installs a recording device as the current graphics device, so textures bound by the
 * setup calls can be read back by name, while keywords and properties collect in one shader pass
 * context. Several tests reuse that context or a batch state across calls, so the order of the
 * calls matters: a later expectation also proves that earlier state was replaced. The sub-shader
 * tests build small shaders from text and compare the chosen index with the order of their
 * sub-shaders.
 */
#include <gtest/gtest.h>

#include "Runtime/GI/RendererLightingSetup.h"
#include "Runtime/GfxDevice/Batching/BatchRenderer.h"
#include "Runtime/GfxDevice/Batching/InstancedDrawing.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Materials/ShaderPassContext.h"
#include "Runtime/Materials/ShaderTags.h"
#include "Tests/Common/RecordingGfxDevice.h"
#include "Tests/Runtime/GI/ForwardLightingTestSupport.h"
#include "Tests/Runtime/Materials/MaterialsGLESFixture.h"

namespace
{
// The device is current only between SetUp and TearDown. Clearing the global pointer in TearDown
// matters because the device is a member and dies with the fixture.
class RendererLightingSetupTest : public ForwardLightingFixture
{
protected:
    void SetUp() override { SetGfxDevice(&device); }
    void TearDown() override { SetGfxDevice(nullptr); }

    // Reads back what a setup call bound: the name is resolved to a built-in slot index, and the
    // device is then asked for the texture in that slot. A result of 0 stands for no texture,
    // which the out-of-range case below relies on.
    uint32_t BuiltinTexture(const char* name) const
    {
        int index = -1;
        EXPECT_TRUE(FindBuiltinTexture(name, &index)) << name;
        TextureID texture = 0;
        device.GetBuiltinTexture(index, 1, texture);
        return texture;
    }

    RecordingGfxDevice device;
    ShaderPassContext context;
};
} // namespace

TEST_F(RendererLightingSetupTest, LightmapKeywordsAndTextures)
{
    const LightmapTexturePair pairs[2] = {{11, 12}, {21, 22}};
    // Only entry 3 holds textures, so reading 31, 32 and 33 back proves that the dynamic index
    // picked the entry.
    const DynamicLightmapTriple triples[4] = {{}, {}, {}, {31, 32, 33}};
    SharedLightmapData data;
    data.lightmaps = pairs;
    data.lightmapCount = 2;
    data.dynamicLightmaps = triples;
    data.dynamicLightmapCount = 4;
    data.lightmapsMode = 2;

    // No baked lightmap, dynamic index 3, separate directional mode: all three dynamic textures.
    SetupLightmaps(data, 0xFFFE, 3, context);
    EXPECT_FALSE(context.keywords.IsEnabled(kKeywordLightmapOn));
    EXPECT_TRUE(context.keywords.IsEnabled(kKeywordDynamicLightmapOn));
    EXPECT_TRUE(context.keywords.IsEnabled(kKeywordDirLightmapSeparate));
    EXPECT_EQ(BuiltinTexture("tavix_DynamicLightmap"), 31u);
    EXPECT_EQ(BuiltinTexture("tavix_DynamicDirectionality"), 32u);
    EXPECT_EQ(BuiltinTexture("tavix_DynamicNormal"), 33u);

    // Baked index 1, no dynamic one, combined mode.
    data.lightmapsMode = 1;
    // The context still carries the dynamic and separate-mode keywords from the call above, so the
    // two false expectations show that each setup disables what no longer applies. Index 1 selects
    // the pair {21, 22}.
    SetupLightmaps(data, 1, 0xFFFF, context);
    EXPECT_TRUE(context.keywords.IsEnabled(kKeywordLightmapOn));
    EXPECT_FALSE(context.keywords.IsEnabled(kKeywordDynamicLightmapOn));
    EXPECT_TRUE(context.keywords.IsEnabled(kKeywordDirLightmapCombined));
    EXPECT_FALSE(context.keywords.IsEnabled(kKeywordDirLightmapSeparate));
    EXPECT_EQ(BuiltinTexture("tavix_Lightmap"), 21u);
    EXPECT_EQ(BuiltinTexture("tavix_LightmapInd"), 22u);

    // An index beyond the data binds no texture but keeps the keyword.
    SetupLightmaps(data, 7, 0xFFFF, context);
    EXPECT_TRUE(context.keywords.IsEnabled(kKeywordLightmapOn));
    // Index 7 is past the two pairs. The slot held 21 after the previous call, so reading 0 shows
    // that the old texture was replaced and not left bound.
    EXPECT_EQ(BuiltinTexture("tavix_Lightmap"), 0u);

    // No lightmap at all: no directional keyword; a first mode of 2 suppresses them too.
    SetupLightmaps(data, 0xFFFF, 0xFFFF, context);
    // Combined mode is still set in the data, but with both indices at 0xFFFF there is no lightmap
    // for it to describe.
    EXPECT_FALSE(context.keywords.IsEnabled(kKeywordDirLightmapCombined));
    data.firstMode = 2;
    // Index 0 is a valid baked lightmap, so here only the first mode can be what keeps the
    // directional keyword off.
    SetupLightmaps(data, 0, 0xFFFF, context);
    EXPECT_FALSE(context.keywords.IsEnabled(kKeywordDirLightmapCombined));

    SetLightmapDecodeValues(Vector4f(2, 1, 0, 0), Vector4f(3, 1, 0, 0), context);
    // FindVector gives a non-negative position when the property exists, so these two lines check
    // presence and not the stored values.
    EXPECT_GE(context.properties.FindVector(ShaderPropertyID("tavix_Lightmap_HDR")), 0);
    EXPECT_GE(context.properties.FindVector(ShaderPropertyID("tavix_DynamicLightmap_HDR")), 0);
}

TEST_F(RendererLightingSetupTest, LightProbeUse)
{
    // One row per rule. The lightmap indices, usage and flags go into the node, while mode and
    // probeFlags are the arguments of the call.
    struct Case
    {
        const char* what;
        uint16_t lightmap;
        uint16_t dynamicLightmap;
        uint8_t usage;
        uint16_t flags;
        int mode;
        uint32_t probeFlags;
        bool expected;
    };
    // Each negative row changes one input of a positive row. The first row passes with mode 1, and
    // the second differs only in mode 0. The last two rows share the node flag 0x2000 and differ
    // only in probeFlags, so that argument decides.
    const Case cases[] = {
        {"blends probes with probe data", 0xFFFF, 0xFFFF, 1, 0, 1, 0, true},
        {"no probe data", 0xFFFF, 0xFFFF, 1, 0, 0, 0, false},
        {"lightmapped", 3, 0xFFFF, 1, 0, 1, 0, false},
        {"dynamic lightmap", 0xFFFE, 2, 1, 0, 1, 0, false},
        {"usage off", 0xFFFF, 0xFFFF, 0, 0, 1, 0, false},
        {"proxy volume allowed", 0xFFFF, 0xFFFF, 0, 0x2000, 0, 1, true},
        {"proxy volume not allowed", 0xFFFF, 0xFFFF, 0, 0x2000, 0, 0, false},
    };
    for (const Case& c : cases)
    {
        RendererSnapshot& node = AddRenderer(BoxAt(0, 0, 0));
        node.lightmapIndex = c.lightmap;
        node.dynamicLightmapIndex = c.dynamicLightmap;
        node.lightProbeUsage = c.usage;
        node.flags = c.flags;
        EXPECT_EQ(RendererUsesLightProbes(node, c.mode, c.probeFlags), c.expected) << c.what;
    }
}

TEST_F(RendererLightingSetupTest, BatchContinuationRemembersThePropertyTest)
{
    RendererSnapshot& node = AddRenderer(BoxAt(0, 0, 0));
    BatchState state;
    state.customPropertiesHash = 7;
    node.customPropertiesHash = 7;
    // Equal hashes are enough to continue, even though the state has no parameter summary yet.
    EXPECT_TRUE(BatchRenderer::CanContinueBatch(state, node, 0)) << "same custom properties";

    // The state now expects the node-flag bit to be set. The third argument supplies the flags: 0
    // lacks bit 1 and breaks the batch, while 2 has it, although the property hashes are equal in
    // both calls.
    state.flags = kBatchCompareNodeFlag | kBatchNodeFlagValue;
    EXPECT_FALSE(BatchRenderer::CanContinueBatch(state, node, 0)) << "node-flag bit 1 differs";
    EXPECT_TRUE(BatchRenderer::CanContinueBatch(state, node, 2));

    // Clearing the flags takes the node-flag comparison out of play, so the differing hashes 7 and
    // 8 decide alone.
    state.flags = 0;
    node.customPropertiesHash = 8;
    EXPECT_FALSE(BatchRenderer::CanContinueBatch(state, node, 0)) << "no parameter summary";

    ShaderPassParamSummary summary;
    state.summary = &summary;
    // Key 0 (no property block): the test passes and the match bit is set, but the old bit answers.
    node.instancedPropertiesLayoutID = 0;
    // Key 5 differs from the node's key 0, which forces the property test to run instead of being
    // answered from memory. The first call stores key 0 and sets the match bit but still returns
    // false. The second finds the key unchanged and answers from that bit.
    state.propertyKey = 5;
    EXPECT_FALSE(BatchRenderer::CanContinueBatch(state, node, 0));
    EXPECT_EQ(state.propertyKey, 0u);
    EXPECT_NE(state.flags & kBatchPropertiesMatch, 0);
    EXPECT_TRUE(BatchRenderer::CanContinueBatch(state, node, 0)) << "the remembered key answers from the bit";
}

TEST(DevicePassThroughs, WorldMatrixAndWireframe)
{
    // Stores the wireframe flag in a public field, so the test can both set and inspect it without
    // going through the scope object.
    struct WireframeDevice : RecordingGfxDevice
    {
        void SetWireframe(bool enabled) override { wireframe = enabled; }
        bool GetWireframe() override { return wireframe; }
        bool wireframe = false;
    } device;
    SetGfxDevice(&device);
    {
        // The scope reads the state when it is built and writes it back when it ends. Running it
        // once from false and once from true shows that it restores the saved value and not a
        // fixed one.
        RestoreWireframe restore;
        device.SetWireframe(true);
    }
    EXPECT_FALSE(device.wireframe) << "the scope puts the saved state back";
    device.wireframe = true;
    {
        RestoreWireframe restore;
        device.SetWireframe(false);
    }
    EXPECT_TRUE(device.wireframe);

    Matrix4x4f world;
    world.SetTranslate(Vector3f(1, 2, 3));
    SetWorldMatrixAndType(world, kNoScaleTransform);
    EXPECT_EQ(device.GetWorldMatrix().GetPosition().z, 3.0f);
    SetGfxDevice(nullptr);
}

namespace
{
// A shader with one sub-shader per "RenderType" value ("" for none), one pass each.
Shader* ShaderWithRenderTypes(const std::string& name, const std::vector<std::string>& types)
{
    std::string subShaders;
    for (const std::string& type : types)
    {
        // The separator goes in only from the second entry on, since JSON allows no leading comma.
        if (!subShaders.empty())
            subShaders += ", ";
        // An empty type leaves out the whole tags object of the sub-shader, so the tag is absent
        // and not present with an empty value.
        subShaders += "{" + (type.empty() ? std::string() : "\"tags\": {\"RenderType\": \"" + type + "\"}, ") +
                      "\"passes\": [{\"name\": \"P\", \"tags\": {\"LightMode\": \"Always\"}, \"state\": {\"zTest\": 8, "
                      "\"zWrite\": 0, \"culling\": 0}, \"program\": \"c.glsl\"}]}";
    }
    const std::string description = "{\"name\": \"" + name + "\", \"properties\": [" + kColorProperty + ", " + kTextureProperty +
                                    "], \"subShaders\": [" + subShaders + "]}";
    return LoadTestShader(description, {{"c.glsl", MaterialTestPrograms::kTexture}});
}
} // namespace

TEST(ReplacementSubShader, ChosenByTheRendererShadersTagValue)
{
    Shader* opaque = ShaderWithRenderTypes("Test/Opaque", {"Opaque"});
    Shader* untagged = ShaderWithRenderTypes("Test/Untagged", {""});
    Shader* replacement = ShaderWithRenderTypes("Test/Replacement", {"Transparent", "Opaque"});
    ASSERT_TRUE(opaque != nullptr && untagged != nullptr && replacement != nullptr);
    // The indices expected below depend on this order: 0 is Transparent and 1 is Opaque.
    ASSERT_EQ(replacement->GetRuntimeForm()->GetSubShaderCount(), 2);
    const int32_t tag = ShaderTagRegistry::GetOrAddTag("RenderType");
    const int32_t transparentValue = ShaderTagRegistry::GetOrAddTag("Transparent");

    // Without a replacement shader the renderer's own active sub-shader is used.
    EXPECT_EQ(GetReplacementSubShaderIndex(opaque, ShaderReplacement{}, nullptr, 0), Shader::GetActiveSubShaderIndex(opaque));
    EXPECT_EQ(GetReplacementSubShaderIndex(opaque, ShaderReplacement{replacement, -1}, nullptr, 0), 0) << "no tag: first";
    EXPECT_EQ(GetReplacementSubShaderIndex(opaque, ShaderReplacement{replacement, tag}, nullptr, 0), 1)
        << "not cached: the renderer shader's own tag";
    // The untagged shader has no value to match, so the result is -1 and not a fallback to the
    // first sub-shader.
    EXPECT_EQ(GetReplacementSubShaderIndex(untagged, ShaderReplacement{replacement, tag}, nullptr, 0), -1);

    // A sorted cache answers by binary search; its value wins over the shader's own tag.
    const ReplacementTagCacheEntry cache[] = {{std::min(opaque->GetInstanceID(), untagged->GetInstanceID()), transparentValue},
                                              {std::max(opaque->GetInstanceID(), untagged->GetInstanceID()), transparentValue}};
    // The shader's own tag, Opaque, would give 1. The cache entry says Transparent, which gives 0,
    // so the result can only have come from the cache. The entries are ordered by instance ID
    // through min and max because the binary search needs them ascending.
    EXPECT_EQ(GetReplacementSubShaderIndex(opaque, ShaderReplacement{replacement, tag}, cache, 2), 0);
    EXPECT_EQ(FindReplacementSubShader(opaque, replacement, tag, ShaderTagRegistry::GetOrAddTag("Missing")), -1);

    DestroyAndFreeObject(opaque);
    DestroyAndFreeObject(untagged);
    DestroyAndFreeObject(replacement);
}
