/*
 * Exercises GISceneMapping, which keeps renderers, systems, atlases, terrain chunks and scene
 * ranges in separate arrays that point at one another by index. Small mappings are put together
 * with a chained builder, whose final step rebuilds the renderer index that lookups by instance ID
 * rely on. The first tests look things up by ID, hash and index, with hits, misses and stored
 * indices that lead nowhere. The later ones merge and remove whole scenes and check that the
 * indices of the entries that moved still lead to the right elements.
 */
#include <gtest/gtest.h>

#include "Runtime/Textures/GISceneMapping.h"

namespace
{
// Spreads one small number over both halves of the hash, so tests can name a hash by an integer
// and different integers give different hashes.
Hash128 HashOf(uint64_t value)
{
    Hash128 hash;
    hash.u64[0] = value;
    hash.u64[1] = value * 7;
    return hash;
}

// Builds a mapping system by system: each system gets its renderers (consecutive instance IDs from
// firstRenderer) and lives in the given atlas.
struct MappingBuilder
{
    GISceneMapping mapping;

    // Appends one system and its renderers. The two hashes of a system lie 1000 apart, so a lookup
    // by input hash cannot match a radiosity hash by accident as long as the input numbers of a
    // test span less than 1000. System(10, 1, 1, 2) gets HashOf(2) as input hash and HashOf(1002)
    // as radiosity hash.
    MappingBuilder& System(int32_t firstRenderer, int rendererCount, int atlas, uint64_t inputHash)
    {
        GISystemInformation system{};
        // Read before the loop adds this system's renderers, so it is the index of the first of
        // them: after a system with 2 renderers, the next one starts at 2.
        system.rendererIndex = static_cast<int32_t>(mapping.GetRenderers().size());
        system.rendererSize = rendererCount;
        system.atlasIndex = atlas;
        system.inputSystemHash = HashOf(inputHash);
        system.radiositySystemHash = HashOf(inputHash + 1000);
        // The system itself is pushed after its renderers, so the present size is the index it is
        // about to get.
        const int32_t systemId = static_cast<int32_t>(mapping.GetSystems().size());
        for (int i = 0; i < rendererCount; ++i)
        {
            GIRendererInformation renderer{};
            renderer.renderer = firstRenderer + i;
            renderer.dynamicLightmapSTInSystem = Vector4f(0.5f, 0.25f, 0.1f * float(i), 0.2f);
            renderer.systemId = systemId;
            mapping.GetRenderers().push_back(renderer);
        }
        mapping.GetSystems().push_back(system);
        return *this;
    }
    // Systems name their atlas by position, so Atlas calls must follow the order of the atlas
    // numbers given to System. firstSystem is likewise a position, counted in System calls.
    MappingBuilder& Atlas(int32_t firstSystem)
    {
        mapping.GetSystemAtlases().push_back(GISystemAtlasInformation{256, HashOf(firstSystem + 50), firstSystem});
        return *this;
    }
    // x and y are chunk counts, not a position: the terrain covers x * y consecutive systems from
    // firstSystem on.
    MappingBuilder& Terrain(int32_t firstSystem, int x, int y)
    {
        mapping.GetTerrainChunks().push_back(GITerrainChunksInformation{firstSystem, x, y});
        return *this;
    }
    // Call this last, since the renderer index only covers renderers present when it is rebuilt.
    // The result is a copy of the member, so the builder keeps its own mapping.
    GISceneMapping Build()
    {
        mapping.RebuildRendererIndex();
        return mapping;
    }
};
} // namespace

TEST(GISceneMappingTests, LookupsFindRenderersSystemsAndAtlases)
{
    // The renderer array holds IDs 40, 41, 10 in that order, so a lookup that relied on the array
    // being sorted by ID would fail here.
    GISceneMapping mapping = MappingBuilder().System(40, 2, 0, 1).System(10, 1, 1, 2).Atlas(0).Atlas(1).Build();
    mapping.GetProbesets().push_back(HashOf(9));

    const GIRendererInformation* found = mapping.FindRendererInformation(10);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->systemId, 1);
    EXPECT_EQ(mapping.FindRendererInformation(41)->systemId, 0);
    // Pointer equality shows that both lookups return the element inside the array: system 1
    // starts at renderer 2, which is ID 10.
    EXPECT_EQ(mapping.GetRendererInformationForSystem(1), found);
    EXPECT_EQ(mapping.GetRendererCountForSystem(0), 2);
    EXPECT_EQ(mapping.GetInputSystemHashForRenderer(41), HashOf(1));
    EXPECT_EQ(mapping.FindSystemIndex(HashOf(2)), 1);
    EXPECT_EQ(mapping.FindSystem(HashOf(2)), &mapping.GetSystems()[1]);
    EXPECT_EQ(mapping.FindAtlasForSystemHash(HashOf(2)), &mapping.GetSystemAtlases()[1]);

    dynamic_array<Hash128> hashes;
    mapping.GetRadiositySystemHashes(hashes);
    ASSERT_EQ(hashes.size(), 2u);
    EXPECT_EQ(hashes[1], HashOf(1002));
    // The array still holds two hashes from the call above, so a size of 1 afterwards shows that
    // the getter replaces the contents instead of appending.
    mapping.GetProbeSetHashes(hashes);
    ASSERT_EQ(hashes.size(), 1u);
    EXPECT_EQ(hashes[0], HashOf(9));
}

TEST(GISceneMappingTests, MissesAndOutOfRangeIndicesMatchNothing)
{
    GISceneMapping mapping = MappingBuilder().System(40, 1, 0, 1).Atlas(0).Build();
    // 39 and 41 are the direct neighbours of the only stored ID, which catches a search that
    // returns the nearest entry without comparing it.
    EXPECT_EQ(mapping.FindRendererInformation(39), nullptr);
    EXPECT_EQ(mapping.FindRendererInformation(41), nullptr);
    EXPECT_EQ(mapping.GetInputSystemHashForRenderer(7), Hash128{});
    // Each kind of lookup has its own answer for a miss: 0 for counts, -1 for indices, nullptr for
    // pointers and an empty hash.
    EXPECT_EQ(mapping.GetRendererCountForSystem(-1), 0);
    EXPECT_EQ(mapping.GetRendererCountForSystem(1), 0);
    EXPECT_EQ(mapping.GetRendererInformationForSystem(5), nullptr);
    EXPECT_EQ(mapping.FindSystemIndex(HashOf(77)), -1);
    EXPECT_EQ(mapping.FindAtlasForSystemHash(HashOf(77)), nullptr);
    EXPECT_EQ(mapping.GetAtlasForSystem(nullptr), nullptr);

    // Stored indices pointing past their arrays.
    mapping.GetSystems()[0].rendererIndex = 9;
    // A negative index has to be refused as well, which a check against the array size alone would
    // not do for a signed value.
    mapping.GetSystems()[0].atlasIndex = -3;
    mapping.GetRenderers()[0].systemId = 4;
    EXPECT_EQ(mapping.GetRendererInformationForSystem(0), nullptr);
    EXPECT_EQ(mapping.GetAtlasForSystem(&mapping.GetSystems()[0]), nullptr);
    // Renderer 40 is still found by its ID, but it names system 4 while there is only one, so the
    // hash comes back empty.
    EXPECT_EQ(mapping.GetInputSystemHashForRenderer(40), Hash128{});
}

TEST(GISceneMappingTests, TerrainChunks)
{
    // A plain system, then a 4 x 2 terrain: eight chunk systems whose first renderer is 500.
    MappingBuilder builder;
    builder.System(1, 1, 0, 100);
    // Chunk j becomes system 1 + j, with input hash 200 + j and renderer 500 + 10 j.
    for (int j = 0; j < 8; ++j)
        builder.System(500 + j * 10, 1, 0, 200 + j);
    GISceneMapping mapping = builder.Atlas(0).Terrain(1, 4, 2).Build();

    Vector4f st;
    // Hash 205 is chunk 5 of the 4 x 2 grid: column 5 % 4 = 1, row 5 / 4 = 1. The scale is (1/4,
    // 1/2) in x and y, and the offset (1 * 1/4, 1 * 1/2) in z and w.
    ASSERT_TRUE(mapping.GetTerrainChunkUVTransform(500, HashOf(205), st));
    EXPECT_FLOAT_EQ(st.x, 0.25f);
    EXPECT_FLOAT_EQ(st.y, 0.5f);
    EXPECT_FLOAT_EQ(st.z, 0.25f);
    EXPECT_FLOAT_EQ(st.w, 0.5f);
    EXPECT_FALSE(mapping.GetTerrainChunkUVTransform(510, HashOf(205), st)); // not the terrain's first renderer
    EXPECT_FALSE(mapping.GetTerrainChunkUVTransform(500, HashOf(100), st)); // not one of its chunks

    int first = -1, x = 0, y = 0;
    ASSERT_TRUE(mapping.FindTerrainChunks(500, first, &x, &y));
    EXPECT_EQ(first, 1);
    EXPECT_EQ(x, 4);
    EXPECT_EQ(y, 2);
    // Renderer 1 belongs to the plain system. The call also leaves out the two count pointers,
    // which are optional.
    EXPECT_FALSE(mapping.FindTerrainChunks(1, first));
    // Chunk counts are found only through the hash of the terrain's first chunk; hash 201, its
    // second chunk, gives no match.
    ASSERT_TRUE(mapping.GetTerrainChunkCount(HashOf(200), x, y));
    EXPECT_FALSE(mapping.GetTerrainChunkCount(HashOf(201), x, y));

    // Stored counts larger than the systems search only the systems there are.
    mapping.GetTerrainChunks()[0].numChunksInX = 0x7FFFFFFF;
    mapping.GetTerrainChunks()[0].numChunksInY = 0x7FFFFFFF;
    // The product of the two counts does not fit in 32 bits, so it cannot serve as a plain int
    // loop bound. No system has hash 999, so the search has to run to its end, where it must stop
    // at the last system.
    EXPECT_FALSE(mapping.GetTerrainChunkUVTransform(500, HashOf(999), st));
}

TEST(GISceneMappingTests, DynamicLightmapST)
{
    GIRendererInformation info{};
    info.dynamicLightmapSTInSystem = Vector4f(0.5f, 0.25f, 0.4f, 0.6f);
    // Without a transform of the renderer's own, the one stored for the system comes back
    // unchanged.
    const Vector4f unchanged = GetDynamicLightmapST(nullptr, &info);
    EXPECT_EQ(unchanged.x, 0.5f);
    EXPECT_EQ(unchanged.w, 0.6f);
    const Vector4f own(2.0f, 4.0f, 0.2f, 0.4f);
    // The result undoes the renderer's own transform before applying the system's. Scale x is 0.5
    // / 2 = 0.25 and offset z is 0.4 - 0.2 * 0.25 = 0.35. Check with u = 1: own gives 2.2, then
    // 2.2 * 0.25 + 0.35 = 0.9, the same as 1 * 0.5 + 0.4.
    const Vector4f st = GetDynamicLightmapST(&own, &info);
    EXPECT_FLOAT_EQ(st.x, 0.25f);
    EXPECT_FLOAT_EQ(st.y, 0.0625f);
    EXPECT_FLOAT_EQ(st.z, 0.4f - 0.1f * 0.5f);
    EXPECT_FLOAT_EQ(st.w, 0.6f - 0.1f * 0.25f);
    // With no renderer information the result is scale 1 and offset 0, even though an own
    // transform was passed.
    const Vector4f missing = GetDynamicLightmapST(&own, nullptr);
    EXPECT_EQ(missing.x, 1.0f);
    EXPECT_EQ(missing.z, 0.0f);
}

TEST(GISceneMappingTests, SceneRanges)
{
    GISceneMapping empty;
    // A mapping without systems gets no range at all, rather than an empty one.
    empty.ResetSceneRanges(3);
    EXPECT_TRUE(empty.GetSceneRanges().empty());

    GISceneMapping mapping = MappingBuilder().System(1, 1, 0, 1).System(2, 1, 0, 2).Atlas(0).Build();
    mapping.ResetSceneRanges(3);
    ASSERT_EQ(mapping.GetSceneRanges().size(), 1u);
    EXPECT_EQ(mapping.GetSceneRanges()[0].systemCount, 2);
    // The arguments are scene handle, first system and system count. This range is empty and
    // starts just past the two systems; it can still be found by its handle.
    mapping.AddSceneRange(8, 2, 0);
    EXPECT_EQ(mapping.FindSceneRange(8), 1);
    EXPECT_EQ(mapping.FindSceneRange(9), -1);
}

TEST(GISceneMappingTests, MergeRebasesEveryIndex)
{
    GISceneMapping into;
    const GISceneMapping scene = MappingBuilder().System(100, 2, 0, 11).System(102, 1, 0, 12).Atlas(0).Terrain(1, 1, 1).Build();
    into.AddSceneMapping(5, scene);
    // Into an empty mapping nothing moves.
    EXPECT_EQ(into.GetRenderers()[2].systemId, 1);
    EXPECT_EQ(into.GetSystems()[1].rendererIndex, 2);
    EXPECT_EQ(into.GetTerrainChunks()[0].firstSystemId, 1);

    // 3 renderers, 2 systems and 1 atlas before the merge.
    GISceneMapping base = MappingBuilder().System(1, 2, 0, 1).System(3, 1, 0, 2).Atlas(0).Build();
    // Gives the two systems already present a range of their own, so the merged scene lands at
    // position 1 of the range list.
    base.ResetSceneRanges(1);
    base.AddSceneMapping(5, scene);
    ASSERT_EQ(base.GetRenderers().size(), 6u);
    ASSERT_EQ(base.GetSystems().size(), 4u);
    ASSERT_EQ(base.GetSystemAtlases().size(), 2u);
    // Each index moves by the earlier size of the array it points into: system IDs by 2, renderer
    // indices by 3, atlas indices by 1. The scene's second system had rendererIndex 2 and now has
    // 2 + 3 = 5.
    EXPECT_EQ(base.GetRenderers()[3].systemId, 2);
    EXPECT_EQ(base.GetRenderers()[5].systemId, 3);
    EXPECT_EQ(base.GetSystems()[2].rendererIndex, 3);
    EXPECT_EQ(base.GetSystems()[3].rendererIndex, 5);
    EXPECT_EQ(base.GetSystems()[3].atlasIndex, 1);
    EXPECT_EQ(base.GetSystemAtlases()[1].firstSystemId, 2);
    EXPECT_EQ(base.GetTerrainChunks()[0].firstSystemId, 3);
    ASSERT_EQ(base.GetSceneRanges().size(), 2u);
    EXPECT_EQ(base.GetSceneRanges()[1].sceneHandle, 5);
    EXPECT_EQ(base.GetSceneRanges()[1].firstSystem, 2);
    EXPECT_EQ(base.GetSceneRanges()[1].systemCount, 2);
    // The index was rebuilt: the merged renderers are found at their new places.
    EXPECT_EQ(base.FindRendererInformation(102), &base.GetRenderers()[5]);
    EXPECT_EQ(base.GetInputSystemHashForRenderer(101), HashOf(11));
}

TEST(GISceneMappingTests, RemoveShiftsWhatFollowsAndReportsTheAtlasShift)
{
    const GISceneMapping a = MappingBuilder().System(1, 2, 0, 1).Atlas(0).Build();
    const GISceneMapping b = MappingBuilder().System(10, 1, 0, 2).System(11, 2, 1, 3).Atlas(0).Atlas(1).Terrain(1, 1, 1).Build();
    const GISceneMapping c = MappingBuilder().System(20, 1, 0, 4).Atlas(0).Terrain(0, 1, 1).Build();
    GISceneMapping mapping;
    mapping.AddSceneMapping(1, a);
    mapping.AddSceneMapping(2, b);
    mapping.AddSceneMapping(3, c);

    // The argument is a position in the range list, not a scene handle, so this removes b, whose
    // handle is 2. The atlases were a: 0, b: 1 and 2, c: 3. Atlas indices from 3 upwards therefore
    // move by -2, and c's atlas ends up at 1.
    const GIAtlasShift shift = mapping.RemoveSceneMapping(1);
    ASSERT_TRUE(shift.IsShift());
    EXPECT_EQ(shift.threshold, 3);
    EXPECT_EQ(shift.delta, -2);
    ASSERT_EQ(mapping.GetRenderers().size(), 3u);
    ASSERT_EQ(mapping.GetSystems().size(), 2u);
    ASSERT_EQ(mapping.GetSystemAtlases().size(), 2u);
    // Only c lies behind the gap. Its renderer moves from 5 to 2 and its system from 3 to 1, as 3
    // renderers and 2 systems went away.
    EXPECT_EQ(mapping.GetRenderers()[2].renderer, 20);
    EXPECT_EQ(mapping.GetRenderers()[2].systemId, 1);
    EXPECT_EQ(mapping.GetSystems()[1].rendererIndex, 2);
    EXPECT_EQ(mapping.GetSystems()[1].atlasIndex, 1);
    EXPECT_EQ(mapping.GetSystemAtlases()[1].firstSystemId, 1);
    ASSERT_EQ(mapping.GetSceneRanges().size(), 2u);
    EXPECT_EQ(mapping.GetSceneRanges()[1].sceneHandle, 3);
    EXPECT_EQ(mapping.GetSceneRanges()[1].firstSystem, 1);
    // b's terrain went, c's moved down.
    ASSERT_EQ(mapping.GetTerrainChunks().size(), 1u);
    EXPECT_EQ(mapping.GetTerrainChunks()[0].firstSystemId, 1);
    // The lookup by ID follows the removal too: b's renderer is gone and c's is found at its new
    // position.
    EXPECT_EQ(mapping.FindRendererInformation(10), nullptr);
    EXPECT_EQ(mapping.FindRendererInformation(20), &mapping.GetRenderers()[2]);

    // The last range: no shift.
    EXPECT_FALSE(mapping.RemoveSceneMapping(1).IsShift());
    EXPECT_FALSE(mapping.RemoveSceneMapping(0).IsShift());
    EXPECT_TRUE(mapping.GetRenderers().empty());
    EXPECT_TRUE(mapping.GetSystems().empty());
    EXPECT_TRUE(mapping.GetSystemAtlases().empty());
    EXPECT_TRUE(mapping.GetSceneRanges().empty());
}

TEST(GISceneMappingTests, RemovalStaysInsideTheArrays)
{
    GISceneMapping mapping;
    mapping.AddSceneMapping(1, MappingBuilder().System(1, 2, 0, 1).Atlas(0).Build());
    // Only position 0 exists, so these are one below, one past the end and far outside.
    for (int index : {-1, 1, 100})
    {
        EXPECT_FALSE(mapping.RemoveSceneMapping(index).IsShift());
        EXPECT_EQ(mapping.GetRenderers().size(), 2u) << index;
        EXPECT_EQ(mapping.GetSceneRanges().size(), 1u) << index;
    }
    // A range naming systems past the array removes nothing.
    mapping.AddSceneRange(2, 1, 5);
    // Position 1 is the range just added, which claims systems 1 to 5 of an array with one
    // element. The range itself also stays in the list.
    EXPECT_FALSE(mapping.RemoveSceneMapping(1).IsShift());
    EXPECT_EQ(mapping.GetSystems().size(), 1u);
    EXPECT_EQ(mapping.GetSceneRanges().size(), 2u);
    // Renderer and atlas indices past their arrays are clamped to them.
    mapping.GetSystems()[0].rendererIndex = 1;
    // With 2 renderers stored, the span from 1 with size 50 shrinks to renderer 1 alone, so one
    // renderer survives the removal below.
    mapping.GetSystems()[0].rendererSize = 50;
    mapping.GetSystems()[0].atlasIndex = 9;
    EXPECT_EQ(mapping.RemoveSceneMapping(0).delta, 0); // no atlas inside the array was erased
    EXPECT_EQ(mapping.GetRenderers().size(), 1u);
    EXPECT_EQ(mapping.GetSystemAtlases().size(), 1u);
    EXPECT_TRUE(mapping.GetSystems().empty());
}
