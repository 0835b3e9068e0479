/*
 * Checks the jobs that list, for each renderer, the forward lights touching it, heaviest first. A
 * test describes renderers and lights through the fixture; Build then schedules the jobs, waits
 * and leaves the result in two arrays. One holds the (light, weight) entries of all renderers end
 * to end, the other the offset where each renderer's run begins, with a flag for off-screen lights
 * in the same value. The cases cover weights and order, lights left out, renderers that a
 * rendering path skips, and agreement with a plain loop.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "Runtime/Cameras/RendererSnapshot.h"
#include "Runtime/Foundation/Jobs/GlobalJobSystem.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GI/ForwardLightLists.h"
#include "Runtime/GI/ForwardLights.h"
#include "Runtime/GI/LightManager.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/Shader.h"
#include "Tests/Runtime/GI/ForwardLightingTestSupport.h"
#include "Tests/Runtime/Materials/MaterialsGLESFixture.h"

namespace
{
// The output arrays are members because the jobs write through pointers to them and the tests read
// them after Build returns. A second Build replaces the result of the first.
class ForwardLightListsTest : public ForwardLightingFixture
{
protected:
    // Runs the jobs and waits; the output's entries of renderer r as (light, weight) pairs.
    void Build(int renderingPath = 1)
    {
        ForwardLightListInput input;
        input.renderingPath = renderingPath;
        input.renderers = renderers.data();
        input.rendererCount = static_cast<int32_t>(renderers.size());
        input.lights = &lights;
        JobTicket ticket;
        ScheduleForwardLightLists(input, ForwardLightListOutput{&entries, &offsets}, ticket);
        // Taken before the wait, so it tells whether scheduling produced work, whatever waiting
        // does to the ticket.
        scheduled = !ticket.IsEmpty();
        WaitForJobs(ticket);
    }
    std::vector<ForwardLightEntry> EntriesOf(size_t r) const
    {
        // There is one offset more than there are renderers, so r + 1 is valid for the last one
        // too. The mask strips the off-screen bit, which would otherwise give a huge index. With
        // offsets 0 and 5, renderer 0 owns entries 0 to 4.
        const uint32_t begin = offsets[r] & kForwardLightsOffsetMask;
        const uint32_t end = offsets[r + 1] & kForwardLightsOffsetMask;
        return std::vector<ForwardLightEntry>(entries.begin() + begin, entries.begin() + end);
    }
    std::vector<int32_t> LightsOf(size_t r) const
    {
        std::vector<int32_t> indices;
        for (const ForwardLightEntry& entry : EntriesOf(r))
            indices.push_back(entry.lightIndex);
        return indices;
    }

    dynamic_array<ForwardLightEntry> entries{MemoryLabel::TempJobAlloc};
    dynamic_array<uint32_t> offsets{MemoryLabel::TempJobAlloc};
    bool scheduled = false;
};
} // namespace

TEST_F(ForwardLightListsTest, NothingIsScheduledWithoutLightsOrRenderers)
{
    AddRenderer(BoxAt(0, 0, 0));
    Build();
    EXPECT_FALSE(scheduled);
    EXPECT_TRUE(entries.empty());
    EXPECT_TRUE(offsets.empty());

    renderers.clear();
    AddDirectional(1.0f);
    Build();
    EXPECT_FALSE(scheduled);
    EXPECT_TRUE(offsets.empty());
}

TEST_F(ForwardLightListsTest, PointWeightsFollowDistanceAndImportanceBiasOrdersTheList)
{
    AddRenderer(BoxAt(0, 0, 0, 0.5f));
    // Equal point lights of range 10 at the centre and at the range: importance x 1 and x 1/26.
    AddPoint(Vector3f(0, 0, 0), 10.0f, 2.0f);
    // Its sphere still reaches the near side of the box, while the weight is taken at the box's
    // centre, 10 units away.
    AddPoint(Vector3f(10, 0, 0), 10.0f, 2.0f);
    // An important light weighing 0.5 before its bias sorts before an automatic one of 900; a
    // not-important one sorts last.
    AddDirectional(0.5f, kLightRenderModeImportant);
    AddDirectional(900.0f);
    AddDirectional(500.0f, kLightRenderModeNotImportant);
    Build();
    ASSERT_TRUE(scheduled);
    const std::vector<ForwardLightEntry> list = EntriesOf(0);
    ASSERT_EQ(list.size(), 5u);
    EXPECT_EQ(list[0].lightIndex, 2);
    // The important mode adds 1000 to the weight and the not-important mode takes 1000 off: 0.5 +
    // 1000 = 1000.5 here, 500 - 1000 = -500 for the last entry.
    EXPECT_FLOAT_EQ(list[0].weight, 1000.5f);
    EXPECT_EQ(list[1].lightIndex, 3);
    EXPECT_EQ(list[2].lightIndex, 0);
    EXPECT_FLOAT_EQ(list[2].weight, 2.0f);
    EXPECT_EQ(list[3].lightIndex, 1);
    EXPECT_FLOAT_EQ(list[3].weight, 2.0f / 26.0f);
    EXPECT_EQ(list[4].lightIndex, 4);
    EXPECT_FLOAT_EQ(list[4].weight, -500.0f);
    EXPECT_EQ(offsets[1], 5u) << "the final offset holds the total";
}

TEST_F(ForwardLightListsTest, ShadowedDirectionalLightsCountSixteenTimes)
{
    AddRenderer(BoxAt(0, 0, 0));
    AddDirectional(1.0f);
    // The record only points to the shared data, so a change made after the light was added still
    // counts.
    AddDirectional(1.0f).light->m_Shadows.m_Type = kLightShadowsSoft;
    Build();
    const std::vector<ForwardLightEntry> list = EntriesOf(0);
    ASSERT_EQ(list.size(), 2u);
    // Equal importance, but 1 x 16 puts the shadowed light first although it was added second.
    EXPECT_EQ(list[0].lightIndex, 1);
    EXPECT_FLOAT_EQ(list[0].weight, 16.0f);
}

TEST_F(ForwardLightListsTest, LightmappedRenderersSkipBakedLightsThatAlsoLightInRealTime)
{
    RendererSnapshot& lightmapped = AddRenderer(BoxAt(0, 0, 0));
    lightmapped.lightmapIndex = 0;
    AddRenderer(BoxAt(0, 0, 0)); // not lightmapped
    // Bake type 1 is the one a lightmapped renderer skips, so renderer 0 keeps light 1 alone,
    // while renderer 1, with no lightmap, lists both.
    AddDirectional(1.0f).lightmapBakeType = 1;
    AddPoint(Vector3f(1, 0, 0), 5.0f, 1.0f).lightmapBakeType = 0;
    Build();
    EXPECT_EQ(LightsOf(0), (std::vector<int32_t>{1}));
    EXPECT_EQ(LightsOf(1).size(), 2u);
}

TEST_F(ForwardLightListsTest, TouchTestsPerLightTypeAndCullingMask)
{
    struct Case
    {
        const char* what;
        AABB bounds;
        uint32_t layer;
        bool touched;
    };
    // A point light at the origin (range 3) and a spot at the origin looking along +z (range 10, 30
    // degrees), each for layer 0 only.
    AddPoint(Vector3f(0, 0, 0), 3.0f, 1.0f).cullingMask = 1u;
    AddSpot(Vector3f(0, 0, 0), 10.0f, 30.0f, 1.0f).cullingMask = 1u;
    const Case cases[] = {
        {"inside both", BoxAt(0, 0, 2, 0.5f), 0, true},
        {"other layer", BoxAt(0, 0, 2, 0.5f), 1, false},
    };
    // Renderer indices follow the order of adding: the table gives 0 and 1, the calls below 2 to
    // 4. Those three keep layer 0 from the zeroed snapshot, so the culling mask lets them through
    // and only the shapes decide.
    for (const Case& c : cases)
        AddRenderer(c.bounds).layer = c.layer;
    AddRenderer(BoxAt(0, 0, 8, 0.5f));      // beyond the point's range, inside the cone
    // At depth 5 a cone of 30 degrees reaches at most about 3 units from its axis, short of the
    // box's near side at x = 4. The spot's own box extends to x = 10, so the cone test alone
    // rejects this renderer.
    AddRenderer(BoxAt(4.5f, 0, 5, 0.5f));   // in the spot's box, outside its cone
    AddRenderer(BoxAt(0, 0, -2.5f, 0.4f));  // in the point's sphere, behind the spot
    Build();
    EXPECT_EQ(LightsOf(0).size(), 2u) << cases[0].what;
    EXPECT_TRUE(LightsOf(1).empty()) << cases[1].what;
    EXPECT_EQ(LightsOf(2), (std::vector<int32_t>{1}));
    EXPECT_TRUE(LightsOf(3).empty());
    EXPECT_EQ(LightsOf(4), (std::vector<int32_t>{0}));
}

TEST_F(ForwardLightListsTest, OffScreenLightsSetTheOffsetBit)
{
    AddRenderer(BoxAt(0, 0, 0));
    AddRenderer(BoxAt(50, 0, 0));
    AddPoint(Vector3f(50, 0, 1), 3.0f, 1.0f);
    // AddPoint counted the light as on-screen, so the two counters and the record's flag are
    // changed together to agree.
    lights.onScreenPointCount = 0;
    lights.offScreenPointCount = 1;
    lights[0].isOffScreen = true;
    Build();
    // The bit sits in the start offset of the renderer that the off-screen light touches, here
    // renderer 1 only.
    EXPECT_EQ(offsets[0] & kForwardLightsOffScreenBit, 0u);
    EXPECT_NE(offsets[1] & kForwardLightsOffScreenBit, 0u);
    EXPECT_EQ(LightsOf(1), (std::vector<int32_t>{0}));
}

TEST_F(ForwardLightListsTest, DeferredPathsListOnlyRenderersThatDrawForward)
{
    // The snapshots keep plain pointers to these two, so they must live until the last Build.
    RendererSnapshotMaterial transparent{nullptr, 3000};
    RendererSnapshotMaterial opaque{nullptr, 2000};
    AddRenderer(BoxAt(0, 0, 0)); // no materials
    RendererSnapshot& glass = AddRenderer(BoxAt(0, 0, 0));
    glass.materials = &transparent;
    glass.materialCount = 1;
    RendererSnapshot& unshaded = AddRenderer(BoxAt(0, 0, 0)); // no shader: no deferred pass either
    unshaded.materials = &opaque;
    unshaded.materialCount = 1;
    AddDirectional(1.0f);
    Build(3);
    // Path 3 is a deferred one. Renderer 0 has nothing to draw forward and gets an empty run;
    // renderer 1 is listed for its queue of 3000, renderer 2 because a material without shader
    // data has no deferred pass.
    EXPECT_TRUE(LightsOf(0).empty());
    EXPECT_EQ(LightsOf(1).size(), 1u);
    EXPECT_EQ(LightsOf(2).size(), 1u);
    Build(1);
    EXPECT_EQ(LightsOf(0).size(), 1u) << "forward lists every renderer";
}

TEST_F(ForwardLightListsTest, ManyJobsCombineToTheSingleThreadedLists)
{
    // 3000 renderers x 8 lights: 48 units, so the work spreads over every job.
    for (int i = 0; i < 3000; ++i)
        AddRenderer(BoxAt(static_cast<float>(i % 60) - 30.0f, 0, static_cast<float>(i / 60) - 25.0f, 0.5f)).layer = i % 3;
    // Lights with an odd index see layer 0 only, and the renderers cycle through three layers, so
    // neighbours get different lists and a slip in joining the jobs' results would show.
    for (int l = 0; l < 6; ++l)
        AddPoint(Vector3f(static_cast<float>(l * 10 - 25), 0, static_cast<float>(l * 7 - 20)), 12.0f, 1.0f + l).cullingMask =
            l % 2 == 0 ? ~0u : 1u;
    AddDirectional(0.7f);
    AddSpot(Vector3f(0, 5, -30), 60.0f, 40.0f, 3.0f);
    Build();
    ASSERT_EQ(offsets.size(), renderers.size() + 1);
    for (size_t r = 0; r < renderers.size(); ++r)
    {
        // The reference list uses the same touch and weight functions as the library offers, so
        // this checks the splitting, sorting and joining, not those functions.
        std::vector<ForwardLightEntry> expected;
        for (size_t l = 0; l < lights.size(); ++l)
        {
            if ((lights[l].cullingMask & (1u << renderers[r].layer)) != 0 && ForwardLightTouchesRenderer(lights[l], renderers[r]))
                expected.push_back({static_cast<int32_t>(l), ForwardLightWeight(lights[l], renderers[r])});
        }
        std::stable_sort(expected.begin(), expected.end(),
                         [](const ForwardLightEntry& a, const ForwardLightEntry& b) { return a.weight > b.weight; });
        const std::vector<ForwardLightEntry> actual = EntriesOf(r);
        ASSERT_EQ(actual.size(), expected.size()) << r;
        // Weights are compared rather than light indices, which leaves the order among equal
        // weights open.
        for (size_t i = 0; i < actual.size(); ++i)
            EXPECT_EQ(actual[i].weight, expected[i].weight) << r;
    }
    // Compared without the mask: the final offset is the plain total.
    EXPECT_EQ(offsets.back(), entries.size());
}

TEST_F(ForwardLightListsTest, AShaderWithAPassForTheDeferredPathDrawsThereUnlessTransparent)
{
    std::string description = OnePassShader("Test/LegacyDeferredOnly", std::string(kColorProperty) + ", " + kTextureProperty, "c.glsl");
    // Changes the pass's light mode, which makes it a pass for the legacy deferred path. The word
    // must occur in the description: otherwise find returns npos and replace throws.
    description.replace(description.find("Always"), 6, "PrepassBase");
    Shader* shader = LoadTestShader(description, {{"c.glsl", MaterialTestPrograms::kTexture}});
    ASSERT_NE(shader, nullptr);
    Material* material = Material::CreateMaterial(shader, 0);
    SharedMaterialData* data = material->AcquireSharedMaterialData();
    ASSERT_NE(data, nullptr);
    // Both materials share one shader and differ only in queue: -1 does not count as transparent,
    // 3000 does.
    RendererSnapshotMaterial opaque{data, -1};
    RendererSnapshotMaterial transparent{data, 3000};
    RendererSnapshot& solid = AddRenderer(BoxAt(0, 0, 0));
    solid.materials = &opaque;
    solid.materialCount = 1;
    RendererSnapshot& glass = AddRenderer(BoxAt(0, 0, 0));
    glass.materials = &transparent;
    glass.materialCount = 1;
    AddDirectional(1.0f);

    // The shader has a pass for the legacy deferred path only (a deferred-shading pass needs device
    // capabilities the headless tests do not report).
    Build(2);
    EXPECT_TRUE(LightsOf(0).empty()) << "drawn by the deferred path";
    EXPECT_EQ(LightsOf(1).size(), 1u) << "queue 3000 draws forward";
    Build(3);
    EXPECT_EQ(LightsOf(0).size(), 1u) << "no pass for deferred shading";

    // The snapshots point at this data, so the reference is given back only after the last Build;
    // the material then goes before the shader it was made from.
    data->Release();
    DestroyAndFreeObject(material);
    DestroyAndFreeObject(shader);
}
