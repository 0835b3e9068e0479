// Lightmap settings: the copy-on-write snapshot, scene ranges, additive merges and unloads with their
// renderer index shifts, and the stored form with the GI scene mapping.
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Objects/AfterLoadQueue.h"
#include "Runtime/Renderers/LightmapSettings.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Tests/Common/LogCapture.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"
#include "Tests/Runtime/Objects/ObjectStreamSupport.h"
#include "Tests/Runtime/Serialization/ConvertingReaderTestSupport.h"

namespace
{
// Default entries have no texture assigned, so only their number and position matter to the tests.
dynamic_array<LightmapData> Lightmaps(size_t count)
{
    dynamic_array<LightmapData> out(MemoryLabel::Test);
    out.resize_initialized(count, LightmapData{});
    return out;
}

// Puts a fresh settings object in the manager slot for each test, because the static merge, load
// and unload calls take no target and their effects are then read from m_Current. The former
// manager returns to the slot afterwards, so later tests find it there again.
class LightmapSettingsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Former = GetManagerBySlot(kLightmapSettingsSlot);
        m_Current = NewObject<LightmapSettings>();
        SetManagerBySlot(kLightmapSettingsSlot, m_Current);
    }
    void TearDown() override
    {
        // The slot is given back before m_Current is freed, so it never points at a destroyed
        // object.
        SetManagerBySlot(kLightmapSettingsSlot, m_Former);
        DestroyAndFreeObject(m_Current);
        for (Object* object : m_Objects)
            DestroyAndFreeObject(object);
    }
    // The fixture owns what this returns and destroys it in TearDown, so a test must not destroy
    // it itself.
    template <class T>
    T* Make()
    {
        T* object = NewObject<T>();
        m_Objects.push_back(object);
        return object;
    }
    // Both indices are 16-bit; 0xFFFF means no lightmap and 0xFFFE is reserved too, so shifts must
    // leave both values alone.
    MeshRenderer* RendererWith(uint16_t baked, uint16_t realtime)
    {
        MeshRenderer* renderer = Make<MeshRenderer>();
        renderer->SetLightmapIndex(baked);
        renderer->SetDynamicLightmapIndex(realtime);
        return renderer;
    }

    GameManager* m_Former = nullptr;
    LightmapSettings* m_Current = nullptr;
    std::vector<Object*> m_Objects;
};
} // namespace

TEST_F(LightmapSettingsTest, NewSettingsAndTheCopyOnWriteSnapshot)
{
    EXPECT_EQ(m_Current->GetLightmapsMode(), kLightmapsModeDirectional);
    EXPECT_TRUE(m_Current->GetLightmaps().empty());
    EXPECT_EQ(m_Current->GetRuntimeCPUUsage(), 25);
    EXPECT_TRUE(m_Current->GetSharedData()->m_LightmapTextureIDs.empty());

    // The extra reference makes the data shared, which forces the next write to go to a new
    // object. It is paired with the Release below, after the old contents have been checked.
    SharedLightmapSettingsData* held = m_Current->AcquireSharedData();
    m_Current->SetLightmaps(Lightmaps(2));
    EXPECT_NE(m_Current->GetSharedData(), held) << "a held snapshot is replaced, not written";
    EXPECT_TRUE(held->m_LightmapTextureIDs.empty());
    ASSERT_EQ(m_Current->GetSharedData()->m_LightmapTextureIDs.size(), 2u);
    EXPECT_EQ(m_Current->GetSharedData()->m_LightmapTextureIDs[1].indirectLightmap, GetBuiltinBlackTextureID())
        << "an unresolved lightmap is drawn black";
    held->Release();

    // Fetched again because SetLightmaps swapped the data object. The settings are now its sole
    // holder, so the writes that follow keep this pointer valid.
    SharedLightmapSettingsData* own = m_Current->GetSharedData();
    const RealtimeLightmapTextureIDs triples[2] = {{1, 2, 3}, {4, 5, 6}};
    m_Current->SetRealtimeLightmapTextureIDs(triples, 2);
    EXPECT_EQ(m_Current->GetSharedData(), own) << "held alone: changed in place";
    EXPECT_EQ(own->m_RealtimeLightmapTextureIDs[1].normal, 6u);
    m_Current->SetRealtimeLightmapTextureIDs(nullptr, 0);
    EXPECT_TRUE(own->m_RealtimeLightmapTextureIDs.empty());

    const Vector4f decode = m_Current->GetLightmapDecodeValues();
    EXPECT_FLOAT_EQ(decode.x, 1.0f) << "no lightmap texture: the plain encoding";
    EXPECT_FLOAT_EQ(decode.y, 1.0f);
}

TEST_F(LightmapSettingsTest, AppendingStopsBelowTheReservedIndices)
{
    m_Current->AppendLightmaps(7, Lightmaps(0));
    EXPECT_TRUE(m_Current->GetSceneLightmapRanges().empty()) << "an empty list records no range";
    // 65530 + 3 = 65533 entries fill the list exactly, leaving 65532 as the highest index, below
    // the reserved 0xFFFE and 0xFFFF.
    m_Current->AppendLightmaps(1, Lightmaps(65530));
    m_Current->AppendLightmaps(2, Lightmaps(3));
    EXPECT_EQ(m_Current->GetLightmaps().size(), 65533u);
    LogCapture log;
    // An append that does not fit is refused whole: no lightmap is added and scene 3 gets no
    // range, so just the ranges of scenes 1 and 2 remain.
    m_Current->AppendLightmaps(3, Lightmaps(4));
    EXPECT_EQ(log.CountContaining("Can't append 4 lightmaps, since that would exceed the 65533 lightmaps limit.", kLogTypeError), 1u);
    EXPECT_EQ(m_Current->GetLightmaps().size(), 65533u);
    EXPECT_EQ(m_Current->GetSceneLightmapRanges().size(), 2u);
}

TEST_F(LightmapSettingsTest, RemovingAScenesRunShiftsTheRunsBehindIt)
{
    m_Current->AppendLightmaps(1, Lightmaps(3));
    m_Current->AppendLightmaps(2, Lightmaps(2));
    const GIAtlasShift none = m_Current->RemoveSceneLightmaps(9);
    EXPECT_FALSE(none.IsShift());

    // Scene 1 held indices 0 to 2 and scene 2 held 3 and 4. The result says how renderer indices
    // must change: those from 3 up drop by 3, so 3 becomes 0 and 4 becomes 1.
    const GIAtlasShift shift = m_Current->RemoveSceneLightmaps(1);
    EXPECT_EQ(shift.threshold, 3);
    EXPECT_EQ(shift.delta, -3);
    ASSERT_EQ(m_Current->GetSceneLightmapRanges().size(), 1u);
    // For lightmap ranges, firstSystem holds the index of the run's first lightmap; scene 2 moves
    // from 3 to 0.
    EXPECT_EQ(m_Current->GetSceneLightmapRanges()[0].firstSystem, 0);
    EXPECT_EQ(m_Current->GetLightmaps().size(), 2u);
    EXPECT_FALSE(m_Current->RemoveSceneLightmaps(2).IsShift()) << "the last run moves nothing";
}

TEST_F(LightmapSettingsTest, AdditiveLoadShiftsTheLoadedRenderersAndUnloadShiftsTheRest)
{
    m_Current->SetLightmapsMode(kLightmapsModeNonDirectional);
    m_Current->AppendLightmaps(1, Lightmaps(3));
    // Stands for a renderer of the first scene. It is not in the list given to the merge, so its
    // index is not shifted there.
    MeshRenderer* stay = RendererWith(1, 0xFFFF);

    LightmapSettings* loaded = Make<LightmapSettings>();
    loaded->SetLightmapsMode(kLightmapsModeDirectionalSpecular);
    loaded->SetLightmaps(Lightmaps(2));
    MeshRenderer* first = RendererWith(0, 0xFFFF);
    MeshRenderer* reserved = RendererWith(0xFFFE, 0xFFFE);
    // 65532 is the highest usable index; moved by the three current lightmaps it becomes 65535,
    // the value for no lightmap.
    MeshRenderer* high = RendererWith(65532, 0xFFFF);
    dynamic_array<Object*> renderers(MemoryLabel::Test);
    for (MeshRenderer* r : {first, reserved, high})
        renderers.push_back(r);
    {
        LogCapture log;
        LightmapSettings::MergeAdditiveScene(2, loaded, renderers);
        // The two modes differ, so the merge warns; the current mode wins over the loaded one.
        EXPECT_EQ(log.CountContaining("Current: Non-Directional. Loaded: Directional Specular. Will use: Non-Directional.",
                                      kLogTypeWarning),
                  1u);
    }
    EXPECT_EQ(m_Current->GetLightmapsMode(), kLightmapsModeNonDirectional);
    EXPECT_EQ(m_Current->GetLightmaps().size(), 5u);
    EXPECT_EQ(first->GetLightmapIndex(), 3);
    EXPECT_EQ(reserved->GetLightmapIndex(), 0xFFFE);
    EXPECT_EQ(reserved->GetDynamicLightmapIndex(), 0xFFFE);
    EXPECT_EQ(high->GetLightmapIndex(), 0xFFFF) << "a shift into the reserved values means no lightmap";

    // Unloading the first scene moves the second scene's renderers down; the reserved ones stay.
    LightmapSettings::OnSceneUnloaded(1);
    EXPECT_EQ(m_Current->GetLightmaps().size(), 2u);
    // The unload is given just the scene handle and moves the renderers itself, by the shift of
    // the removed run: 3 - 3 = 0 here, while the 1 held by stay lies below the threshold of 3.
    EXPECT_EQ(first->GetLightmapIndex(), 0);
    EXPECT_EQ(stay->GetLightmapIndex(), 1) << "inside the removed run: unchanged";
    EXPECT_EQ(reserved->GetLightmapIndex(), 0xFFFE);

    // A stored mode without a name prints as its number.
    loaded->SetLightmapsMode(7);
    LogCapture log;
    LightmapSettings::MergeAdditiveScene(3, loaded, dynamic_array<Object*>(MemoryLabel::Test));
    EXPECT_EQ(log.CountContaining("Loaded: 7. Will use: Non-Directional.", kLogTypeWarning), 1u);
}

// The additive load's queue: its settings and renderers are found among the scene's other objects;
// a renderer destroyed after it was queued is left alone.
TEST_F(LightmapSettingsTest, AnAdditiveLoadFindsItsSettingsAndRenderersInTheLoadedObjects)
{
    m_Current->AppendLightmaps(1, Lightmaps(3));
    LightmapSettings* loaded = Make<LightmapSettings>();
    loaded->SetLightmaps(Lightmaps(2));
    MeshRenderer* lit = RendererWith(1, 0xFFFF);
    // Not created through Make, since the test destroys it below and TearDown would destroy it a
    // second time.
    MeshRenderer* gone = NewObject<MeshRenderer>();
    gone->SetLightmapIndex(0);
    AfterLoadQueue queue(MemoryLabel::Test);
    queue.Add(Make<Transform>());
    queue.Add(lit);
    queue.Add(gone);
    queue.Add(loaded);
    // Destroyed while still queued: the load has to cope with an entry that no longer leads to a
    // live object.
    DestroyAndFreeObject(gone);

    constexpr int kAdditive = 1;
    LightmapSettings::OnSceneLoaded(2, &queue, kAdditive);
    EXPECT_EQ(m_Current->GetLightmaps().size(), 5u);
    EXPECT_EQ(lit->GetLightmapIndex(), 4) << "moved past the current scene's three lightmaps";
    ASSERT_EQ(m_Current->GetSceneLightmapRanges().size(), 2u);
    EXPECT_EQ(m_Current->GetSceneLightmapRanges()[1].sceneHandle, 2) << "the loaded lightmaps are the scene's own run";

    // A single load takes the scene's settings as they are: the queue is not read.
    LightmapSettings::OnSceneLoaded(3, &queue, 0);
    EXPECT_EQ(lit->GetLightmapIndex(), 4);
}

TEST_F(LightmapSettingsTest, AppendedSceneMappingIsRebasedAndUnloadRemovesIt)
{
    // Five renderers, three systems and two atlases are already present, so entries appended
    // behind them need their stored indices raised by 5, 3 and 2.
    GISceneMapping& current = m_Current->GetSceneMapping();
    current.GetRenderers().resize_initialized(5, GIRendererInformation{});
    current.GetSystems().resize_initialized(3, GISystemInformation{});
    current.GetSystemAtlases().resize_initialized(2, GISystemAtlasInformation{});
    current.AddSceneRange(1, 0, 3);

    LightmapSettings* loaded = Make<LightmapSettings>();
    GISceneMapping& mapping = loaded->GetSceneMapping();
    mapping.GetRenderers().resize_initialized(1, GIRendererInformation{});
    mapping.GetSystems().push_back(GISystemInformation{0, 1, 0, 0, 0, {}, {}});
    mapping.GetSystems().push_back(GISystemInformation{0, 1, 0, 0, 0, {}, {}});
    mapping.GetSystemAtlases().push_back(GISystemAtlasInformation{64, {}, 0});
    MeshRenderer* lit = RendererWith(0xFFFF, 0);
    dynamic_array<Object*> renderers(MemoryLabel::Test);
    renderers.push_back(lit);
    LightmapSettings::MergeAdditiveScene(2, loaded, renderers);

    ASSERT_EQ(current.GetSystems().size(), 5u);
    // Loaded system 0 lands at position 3: its renderer index becomes 0 + 5, its atlas index 0 +
    // 2, and the loaded atlas now points at system 0 + 3.
    EXPECT_EQ(current.GetSystems()[3].rendererIndex, 5);
    EXPECT_EQ(current.GetSystems()[3].atlasIndex, 2);
    EXPECT_EQ(current.GetSystemAtlases()[2].firstSystemId, 3);
    EXPECT_EQ(lit->GetDynamicLightmapIndex(), 2) << "the realtime index moves by the atlas count";
    // The result is signed, so it is checked before being cast to an index; a negative value cast
    // to size_t would become a huge one.
    const int range = current.FindSceneRange(2);
    ASSERT_GE(range, 0);
    EXPECT_EQ(current.GetSceneRanges()[static_cast<size_t>(range)].firstSystem, 3);
    EXPECT_EQ(current.GetSceneRanges()[static_cast<size_t>(range)].systemCount, 2);
}

TEST_F(LightmapSettingsTest, StoredFormRoundTripsAndACorruptMappingLoadsEmpty)
{
    m_Current->SetLightmapsMode(kLightmapsModeDirectionalSpecular);
    dynamic_array<LightmapData> maps = Lightmaps(2);
    maps[1].m_Lightmap = PPtr<Texture2D>(42);
    m_Current->SetLightmaps(maps);
    m_Current->GetGISettings().m_AlbedoBoost = 2.5f;
    GISceneMapping& mapping = m_Current->GetSceneMapping();
    // Both entries carry the same 17 so that the load has a duplicate to resolve: the lookup keeps
    // one pair for it, pointing at position 0.
    mapping.GetRenderers().push_back(GIRendererInformation{17, Vector4f(1, 1, 0, 0), 0, {}});
    mapping.GetRenderers().push_back(GIRendererInformation{17, Vector4f(1, 1, 0, 0), 0, {}});
    mapping.GetSystems().push_back(GISystemInformation{0, 2, 0, 0, 0, {}, {}});
    mapping.GetSystemAtlases().push_back(GISystemAtlasInformation{64, {}, 0});
    const std::vector<uint8_t> bytes = WriteWithOptions(0, [&](StreamWriter& w) { m_Current->VirtualTransfer(w); });

    LightmapSettings* copy = Make<LightmapSettings>();
    ReadWithOptions<StreamReader>(bytes, 0, [&](StreamReader& r) { copy->VirtualTransfer(r); });
    EXPECT_EQ(copy->GetLightmapsMode(), kLightmapsModeDirectionalSpecular);
    ASSERT_EQ(copy->GetLightmaps().size(), 2u);
    EXPECT_EQ(copy->GetLightmaps()[1].m_Lightmap.GetInstanceID(), 42);
    EXPECT_FLOAT_EQ(copy->GetGISettings().m_AlbedoBoost, 2.5f);
    EXPECT_EQ(copy->GetSceneMapping().GetRenderers().size(), 2u);
    ASSERT_EQ(copy->GetSceneMapping().GetRendererIndex().size(), 1u) << "one lookup pair per renderer";
    EXPECT_EQ(copy->GetSceneMapping().GetRendererIndex()[0].index, 0) << "the first listing wins";

    // A system naming an atlas that is not there: reported, and the mapping loads empty.
    mapping.GetSystems()[0].atlasIndex = 5;
    // One atlas exists, so index 5 is out of range. Writing does not reject it; the check is made
    // on load, and it drops the mapping as a whole rather than the one bad system.
    const std::vector<uint8_t> corrupt = WriteWithOptions(0, [&](StreamWriter& w) { m_Current->VirtualTransfer(w); });
    LightmapSettings* broken = Make<LightmapSettings>();
    LogCapture log;
    ReadWithOptions<StreamReader>(corrupt, 0, [&](StreamReader& r) { broken->VirtualTransfer(r); });
    EXPECT_EQ(log.CountContaining("The GI scene mapping is corrupt: a system names an atlas outside the atlases.", kLogTypeError), 1u);
    EXPECT_TRUE(broken->GetSceneMapping().GetSystems().empty());
    EXPECT_TRUE(broken->GetSceneMapping().GetRenderers().empty());
    EXPECT_EQ(broken->GetLightmaps().size(), 2u) << "the rest of the settings still load";
}

TEST_F(LightmapSettingsTest, OldStoredVersionsConvert)
{
    // These four values all differ from the ones expected back, so a plain copy of the stored
    // fields would fail the test.
    m_Current->SetLightmapsMode(kLightmapsModeNonDirectional);
    m_Current->GetGISettings().m_EnableRealtimeLightmaps = true;
    m_Current->GetGISettings().m_EnableBakedLightmaps = false;
    m_Current->GetGISettings().m_EnvironmentLightingMode = 1;
    const std::vector<uint8_t> bytes = WriteWithOptions(0, [&](StreamWriter& w) { m_Current->VirtualTransfer(w); });
    // The bytes keep the current layout, and the tree is built by the same transfer that wrote
    // them, so the two match. Lowering the version numbers alone is what makes the read convert.
    TypeTree tree(MemoryLabel::Test);
    TypeTreeBuilder builder(0, tree, m_Current, 0);
    builder.BeginTransfer("Base", "LightmapSettings", m_Current, kNoTransferMetaFlags);
    m_Current->VirtualTransfer(builder);
    builder.EndTransfer();
    // The settings and the nested GI settings carry separate versions, so both nodes are changed,
    // once the tree is finished.
    tree.GetMutableNode(tree.Root()).m_Version = 1;
    const TypeTreeIterator gi = tree.Root().FindChild("m_GISettings");
    ASSERT_FALSE(gi.IsNull());
    tree.GetMutableNode(gi).m_Version = 1;

    LightmapSettings* read = Make<LightmapSettings>();
    EXPECT_TRUE(ReadConverted(tree, bytes, *read, "LightmapSettings"));
    EXPECT_EQ(read->GetLightmapsMode(), kLightmapsModeDirectional) << "modes came with version 4";
    EXPECT_TRUE(read->GetGISettings().m_EnableBakedLightmaps);
    EXPECT_FALSE(read->GetGISettings().m_EnableRealtimeLightmaps);
    EXPECT_EQ(read->GetGISettings().m_EnvironmentLightingMode, 0u) << "no dynamic-environment flag stored";
}
