/*
 * Tests the filters that reduce index lists to visible nodes, first one by one and then as
 * scheduled jobs. Each filter shortens an index list in place and keeps its order: layer, state
 * and LOD first, then planes, then the distance set for a layer. The job tests build a random
 * scene, cull it and compare the lists element by element with a plain loop over the same
 * conditions. Output storage belongs to the caller and is sized from the filled culling lists, and
 * results are read only after waiting on the returned ticket.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include "Runtime/Foundation/Jobs/GlobalJobSystem.h"
#include "Runtime/GI/RendererScene.h"
#include "Runtime/GI/RendererVisibility.h"
#include "Tests/Runtime/GI/GITestSupport.h"

namespace
{
// The node keeps a bare pointer, so the renderer must outlive it.
SceneNode NodeOn(TestRenderer& renderer, uint32_t layer)
{
    SceneNode node;
    node.renderer = &renderer;
    node.layer = layer;
    return node;
}

// Takes the indices by value, so each call starts from the full list. The filter compacts the copy
// in place and lowers its count, and the resize then drops the leftover tail so that whole vectors
// can be compared.
std::vector<int32_t> Filtered(std::vector<int32_t> indices, void (*filter)(const SceneCullingParameters&, const SceneNode*,
                                                                             const AABB*, IndexList&),
                              const SceneCullingParameters& parameters, const SceneNode* nodes, const AABB* bounds)
{
    IndexList list{indices.data(), static_cast<int32_t>(indices.size())};
    filter(parameters, nodes, bounds, list);
    indices.resize(static_cast<size_t>(list.count));
    return indices;
}
} // namespace

TEST(RendererVisibility, LayerStateAndLODDecideANodesVisibility)
{
    TestRenderer renderer;
    // Indexed by LOD group: group 1 shows mask 0x02 and group 2 shows 0x01. The set covers three
    // groups, so group 7 in the table lies outside it.
    const uint8_t lodMasks[] = {0x00, 0x02, 0x01};
    const LODMaskSet lodSet{lodMasks, nullptr, 3};
    // A row holds the camera's culling mask next to the node's own values. A lodGroup of 0 means
    // that the node belongs to no group, so a lodMask of 0 does not hide it.
    struct Case
    {
        uint32_t layer;
        uint32_t mask;
        bool hasRenderer;
        uint8_t flags;
        uint16_t lodGroup;
        uint32_t lodMask;
        bool visible;
    };
    // A node passes the layer test when bit number layer is set in the mask: layer 31 needs the
    // top bit, and layer 3 needs 0x8. The LOD test needs a common bit: 0x02 & 0x06 is 0x02 and
    // passes, while 0x01 & 0x06 is 0 and fails.
    const Case cases[] = {
        {31, 0x7FFFFFFFu, true, 0, 0, 0, false},
        {31, 0xFFFFFFFFu, true, 0, 0, 0, true},
        {3, 0x8u, true, 0, 0, 0, true},
        {3, 0x8u, false, 0, 0, 0, false},                       // a static placeholder
        {3, 0x8u, true, kSceneNodePendingRemoval, 0, 0, false}, // being removed
        {3, 0x8u, true, kSceneNodeDirtyBounds, 0, 0, true},
        {0, 1u, true, 0, 1, 0x06, true},    // group 1 shows level 1, the node is in levels 1 and 2
        {0, 1u, true, 0, 2, 0x06, false},   // group 2 shows level 0 only
        {0, 1u, true, 0, 1, 0x100 | 0x01, false}, // only the low 8 bits of the mask count
        {0, 1u, true, 0, 7, 0x01, false},   // a group the camera knows nothing of shows nothing
    };
    for (const Case& c : cases)
    {
        SceneCullingParameters parameters;
        parameters.cullingMask = c.mask;
        parameters.lodData = &lodSet;
        parameters.lodDataCount = 1;
        SceneNode node = NodeOn(renderer, c.layer);
        node.renderer = c.hasRenderer ? &renderer : nullptr;
        node.flags = c.flags;
        node.lodGroupIndex = c.lodGroup;
        node.lodMask = c.lodMask;
        EXPECT_EQ(IsNodeVisibleByLayer(node, parameters), c.visible)
            << "layer " << c.layer << " mask " << std::hex << c.mask << " flags " << int(c.flags) << " lod group "
            << c.lodGroup;
    }
}

TEST(RendererVisibility, PlaneAndLayerDistanceFiltersKeepOrder)
{
    TestRenderer renderer;
    // Against a cube reaching 10 from the origin, boxes 1, 3 and 4 lie wholly outside. Box 2 has
    // its centre 0.5 beyond a face, but its larger size reaches back in.
    const AABB bounds[] = {BoxAt(0, 0, 0), BoxAt(12, 0, 0), BoxAt(10.5f, 0, 0, 5.0f), BoxAt(0, 0, -11.5f), BoxAt(0, 0, 30)};
    const SceneNode nodes[] = {NodeOn(renderer, 0), NodeOn(renderer, 1), NodeOn(renderer, 1), NodeOn(renderer, 2),
                               NodeOn(renderer, 1)};
    SceneCullingParameters parameters;
    SetupCubeCulling(parameters, 10.0f);
    const std::vector<int32_t> all = {0, 1, 2, 3, 4};
    EXPECT_EQ(Filtered(all,
                       [](const SceneCullingParameters& p, const SceneNode*, const AABB* b, IndexList& l) {
                           FilterByPlanes(p, b, l);
                       },
                       parameters, nodes, bounds),
              (std::vector<int32_t>{0, 2}))
        << "a box touching the cube from outside by less than its extent stays";

    // Spherical: layer 1 at 10; 0 and 2 keep everything.
    parameters.layerCullMode = kLayerCullSpherical;
    // Boxes 1, 2 and 4 are on layer 1 with centres 12, 10.5 and 30 away, so all three go. Boxes 0
    // and 3 are on layers whose distance is 0, which means no limit.
    parameters.layerCullDistances[1] = 10.0f;
    EXPECT_EQ(Filtered(all, &FilterByLayerDistance, parameters, nodes, bounds), (std::vector<int32_t>{0, 3}))
        << "the centre 10.5 away is beyond 10 although its extents reach closer";
    parameters.layerCullDistances[1] = 0.0f;
    EXPECT_EQ(Filtered(all, &FilterByLayerDistance, parameters, nodes, bounds), all) << "distance 0 culls nothing";

    // Planar: the far plane faces -z; layer 2's constant puts its far plane at z = -10.
    parameters.layerCullMode = kLayerCullPlanar;
    parameters.farPlane = Plane(Vector3f(0, 0, 1), 0.0f);
    // A generous distance on every layer keeps the other boxes in, so that only layer 2 is really
    // tested. Its box at z = -11.5 lies beyond the plane at z = -10.
    for (float& distance : parameters.layerCullDistances)
        distance = 100.0f;
    parameters.layerCullDistances[2] = 10.0f;
    EXPECT_EQ(Filtered(all, &FilterByLayerDistance, parameters, nodes, bounds), (std::vector<int32_t>{0, 1, 2, 4}));
    parameters.cullingMask = ~0x2u;
    // The mask clears layer 1 and with it boxes 1, 2 and 4. The planar distance then drops box 3,
    // which leaves box 0.
    EXPECT_EQ(Filtered(all, &FilterByLayerAndDistance, parameters, nodes, bounds), (std::vector<int32_t>{0}));

    IndexList empty;
    FilterByPlanes(parameters, bounds, empty);
    FilterByLayerDistance(parameters, nodes, bounds, empty);
    EXPECT_EQ(empty.count, 0);

    SceneCullingParameters noPlanes;
    std::vector<int32_t> produced(5);
    // The count starts at 0 and the function fills it in. The storage must hold the whole range of
    // five, since nothing may be culled.
    IndexList out{produced.data(), 0};
    CullBoundsByPlanes(out, noPlanes, bounds, 0, 5);
    EXPECT_EQ(out.count, 5) << "an empty plane set passes everything";
}

namespace
{
// The fixed seed makes a failing run repeatable. Layers cover all 32 bits of the culling mask, and
// the positions reach beyond the cube used for culling, so every test has nodes to reject.
struct RandomScene
{
    explicit RandomScene(int count, unsigned seed)
    {
        std::mt19937 random(seed);
        std::uniform_real_distribution<float> position(-40.0f, 40.0f);
        std::uniform_int_distribution<int> layer(0, 31);
        for (int i = 0; i < count; ++i)
        {
            renderers.push_back(std::make_unique<TestRenderer>());
            TestRenderer& renderer = *renderers.back();
            // Layer and bounds are set before the renderer is added, because AddRenderer reads
            // both into the scene's arrays.
            renderer.SetLayer(layer(random));
            renderer.MoveTo(BoxAt(position(random), position(random), position(random), 2.0f));
            renderer.SetSceneHandle(scene.AddRenderer(renderer));
        }
    }
    std::vector<std::unique_ptr<TestRenderer>> renderers;
    // Declared after the renderers and so destroyed before them, while the pointers in its nodes
    // are still valid.
    RendererScene scene;
};

// The same tests one node at a time.
std::vector<int32_t> ReferenceCull(const SceneCullingParameters& parameters, const CullingNodeList& list)
{
    // A node counts as visible only if all three tests pass. Indices come out in ascending order,
    // which lets the results be compared position by position and not just as sets.
    std::vector<int32_t> visible;
    for (int32_t i = 0; i < list.count; ++i)
    {
        if (IsNodeVisibleByLayer(list.nodes[i], parameters) &&
            IntersectAABBOptimizedPlanesScalar(list.bounds[i], parameters.optimizedPlanes, parameters.optimizedPlaneCount) &&
            IsNodeInLayerDistance(list.nodes[i], list.bounds[i], parameters))
            visible.push_back(i);
    }
    return visible;
}
} // namespace

TEST(RendererCullingJobs, JobsOverTheListsMatchOneLoopAndRunTheCallbackLast)
{
    RandomScene world(3000, 7);
    // A removal during rendering: the node stays but is never visible.
    world.scene.SetPreventAddRemoveRenderer(true);
    // The removal is queued and not applied, so node 17 keeps its place in the array and the
    // culling has to skip it by its flag.
    world.scene.RemoveRenderer(17);
    world.scene.SetPreventAddRemoveRenderer(false);
    for (size_t i = 0; i < 40; ++i)
        world.scene.AddIntermediateRenderer(new TestRenderer(20, BoxAt(static_cast<float>(i), 0, 0)), BoxAt(static_cast<float>(i), 0, 0));

    SceneCullingParameters parameters;
    // The mask clears bits 15 and 31, which hides two layers, one of them at the top bit.
    SetupCubeCulling(parameters, 25.0f, 0x7FFF7FFFu);
    parameters.layerCullMode = kLayerCullSpherical;
    parameters.layerCullDistances[4] = 20.0f;
    // Filled once the scene has its final content, because the output storage below is sized from
    // these counts.
    world.scene.FillCullingLists(parameters);
    CullingOutput output;
    std::vector<int32_t> storage[kCullingListCount];
    for (int list = 0; list < kCullingListCount; ++list)
    {
        // One extra element keeps the pointer usable even for an empty list, whose vector might
        // otherwise return null.
        storage[list].assign(static_cast<size_t>(parameters.renderers[list].count) + 1, -1);
        output.visible[list].indices = storage[list].data();
    }
    output.useOcclusion = true; // asked for, but no occlusion module exists: plain culling answers

    JobTicket ticket = ScheduleRendererCullingJobs(parameters, output, JobTicket());
    // The jobs write into the storage and the counts, so nothing may be read before this wait
    // ends.
    WaitForJobs(ticket);
    // Scheduling clears the request, which tells the caller that the lists come from plain
    // culling.
    EXPECT_FALSE(output.useOcclusion);
    for (int list : {kCullDynamicScene, kCullGlobalIntermediate})
    {
        const std::vector<int32_t> expected = ReferenceCull(parameters, parameters.renderers[list]);
        // The count is a fatal check because the comparison after it reads that many elements from
        // the output.
        ASSERT_EQ(output.visible[list].count, static_cast<int32_t>(expected.size())) << "list " << list;
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), output.visible[list].indices)) << "list " << list;
    }
    // Guards against a comparison that passes only because both lists are nearly empty.
    EXPECT_GT(output.visible[kCullDynamicScene].count, 100);
    EXPECT_EQ(output.visible[kCullStaticScene].count, 0);

    // The callback filters what the built-in tests left.
    parameters.cullingCallback = [](const SceneCullingParameters&, const SceneNode*, const AABB*, IndexList& list, void*) {
        // Compacts in place: kept never runs ahead of i, so no unread index is overwritten. For 3,
        // 4, 7, 8 it writes 4 and 8 to the front and sets the count to 2.
        int32_t kept = 0;
        for (int32_t i = 0; i < list.count; ++i)
        {
            if (list.indices[i] % 2 == 0)
                list.indices[kept++] = list.indices[i];
        }
        list.count = kept;
    };
    // The same output is used again, so this run must start its counts afresh and not append to
    // the first result.
    ticket = ScheduleRendererCullingJobs(parameters, output, JobTicket());
    WaitForJobs(ticket);
    std::vector<int32_t> expected = ReferenceCull(parameters, parameters.renderers[kCullDynamicScene]);
    // The odd indices are removed from the reference after its own tests, just as the callback
    // runs after the built-in ones.
    std::erase_if(expected, [](int32_t index) { return index % 2 != 0; });
    ASSERT_EQ(output.visible[kCullDynamicScene].count, static_cast<int32_t>(expected.size()));
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), output.visible[kCullDynamicScene].indices));
    world.scene.ClearIntermediateRenderers(0);
}

TEST(RendererCullingJobs, EmptyListsScheduleNothing)
{
    SceneCullingParameters parameters;
    CullingOutput output;
    // A stale count, as if left by an earlier cull. With nothing to schedule, no job would reset
    // it, so the scheduling call itself has to write the 0.
    output.visible[kCullDynamicScene].count = 5;
    JobTicket ticket = ScheduleRendererCullingJobs(parameters, output, JobTicket());
    EXPECT_TRUE(ticket.IsEmpty());
    EXPECT_EQ(output.visible[kCullDynamicScene].count, 0);
    ticket = ScheduleOcclusionVisibilityJobs(parameters, output, false, JobTicket());
    EXPECT_TRUE(ticket.IsEmpty()) << "no occlusion module";
}
