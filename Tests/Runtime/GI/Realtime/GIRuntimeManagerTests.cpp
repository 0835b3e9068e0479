/*
 * Takes a GIRuntimeManager through whole load and update cycles on a small scene of two facing
 * patches, and reads the results back from atlas texels, probe coefficients and the state of the
 * kit's worker. The shared fixture writes the scene's data files to a temporary folder, puts its
 * own LightmapSettings into the manager slot and creates the manager on first use without a worker
 * thread. Tests then change the mapping, lights or settings, call LoadGIData, run some updates and
 * check. Teardown drops the manager before the objects it was loaded from and ends by counting
 * live kit blocks. Further tests cover the ambient sky, a real worker thread, a refused allocation
 * and the module's start and shutdown.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "Runtime/Cameras/Light.h"
#include "Runtime/Foundation/Containers/EngineCallbackTable.h"
#include "Runtime/GI/LightProbes.h"
#include "Runtime/GI/Realtime/GIRuntimeManager.h"
#include "Runtime/GI/RenderSettings.h"
#include "Runtime/Renderers/LightmapSettings.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectCreation.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/PlayerLoopCallbacks.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Common/ManagerSlotScope.h"
#include "Tests/Runtime/GI/Realtime/GIRuntimeFixtures.h"
#include "Tests/Runtime/FileSystem/TempFolder.h"

namespace
{
using namespace GIRuntimeFixtures;

const Hash128& kSystemHash = kGISystemHash;
const Hash128& kProbeHash = kGIProbeHash;
const Hash128& kAtlasHash = kGIAtlasHash;
const Hash128& kInstanceB = kGIInstanceB;
constexpr int kAtlasSize = 4;
// The system sits at texel (1, 2) of the 4 x 4 atlas. Both offsets are non-zero and differ, so a
// swapped or ignored offset reads the wrong texel and fails a check.
constexpr int kOffsetX = 1;
constexpr int kOffsetY = 2;
constexpr int kRowBytes = kAtlasSize * 4;

// Owns everything a test needs to light the two patches. A test may change the mapping, probes or
// files between SetUp and LoadGIData, because SetUp itself neither creates the manager nor loads
// anything.
class GIRuntimeTest : public TempFolderTest
{
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        m_Folder = CoreAt("GI");
        // The slot belongs to the whole process, so its former content is kept here and put back
        // in TearDown.
        m_FormerSettings = GetManagerBySlot(kLightmapSettingsSlot);
        m_Settings = NewObject<LightmapSettings>();
        m_Settings->Reset();
        SetManagerBySlot(kLightmapSettingsSlot, m_Settings);
        m_Settings->GetGISettings().m_EnableRealtimeLightmaps = true;
        m_Settings->GetGISettings().m_BounceScale = 1.0f;
        m_Probes = NewObject<LightProbes>();
        // One probe and one probe set that starts at probe 0; a set with offset 1 would already
        // lie outside the single probe.
        m_Probes->GetData().m_Positions.push_back(Vector3f(0, 0.5f, 0));
        m_Probes->GetData().m_ProbeSets.push_back(ProbeSetIndex{kProbeHash, 0, 1});
        m_Settings->SetLightProbesReference(PPtr<Object>(m_Probes));
        MapSystem(kOffsetX, kOffsetY);
        WriteData();
    }
    void TearDown() override
    {
        // The manager goes first, while the settings, probes and lights still exist. It also holds
        // kit blocks, so the live count below can reach zero only after this.
        m_Manager.reset();
        for (GameObject* object : m_Objects)
            DestroyGameObjectHierarchy(*object);
        // The slot gets its former value before m_Settings is destroyed, so it never points at a
        // freed object.
        SetManagerBySlot(kLightmapSettingsSlot, m_FormerSettings);
        DestroyAndFreeObject(m_Probes);
        DestroyAndFreeObject(m_Settings);
        EXPECT_EQ(m_Allocator.Live(), 0) << "every kit block is given back";
        TempFolderTest::TearDown();
    }

    void MapSystem(int offsetX, int offsetY) { MapFacingPatches(m_Settings->GetSceneMapping(), kAtlasSize, offsetX, offsetY); }
    void WriteData() { WriteFacingPatchesData(m_Folder); }
    // Creates the manager on the first call and hands back the same one afterwards; the two
    // settings below are applied at creation only. A test that wants the kit's own thread has to
    // fill m_Manager itself before anything calls this.
    GIRuntimeManager& Manager()
    {
        if (!m_Manager)
        {
            m_Manager = std::make_unique<GIRuntimeManager>();
            m_Manager->SetUseWorkerThread(false);
            m_Manager->SetProcessorCount(1);
        }
        return *m_Manager;
    }
    // Adds a light that TearDown destroys with its game object. The angles are in degrees: (0, 0,
    // 0) shines along +Z and (90, 0, 0) straight down.
    Light* AddDirectionalLight(const Vector3f& eulerDegrees)
    {
        GameObject* object = CreateGameObjectWithComponents("Sun", {"Transform", "Light"});
        m_Objects.push_back(object);
        Light* light = static_cast<Light*>(object->FindComponentOfType(TypeOf<Light>()));
        light->SetLightType(1);
        static_cast<Transform*>(object->FindComponentOfType(TypeOf<Transform>()))
            ->SetRotation(EulerToQuaternion(eulerDegrees * kDeg2Rad));
        // Activation comes after the type and rotation are set, because the light takes its
        // transform when it joins the light manager.
        object->Activate();
        return light;
    }
    // Finds one output texture of the test atlas, or null when the atlas set does not exist. It
    // reads m_Manager directly, so Manager() must have been called before.
    Texture2D* AtlasTexture(int slot) const
    {
        auto found = m_Manager->GetAtlasTextures().find(kAtlasHash);
        if (found == m_Manager->GetAtlasTextures().end())
            return nullptr;
        // The set stores an identifier rather than a pointer, so the texture is looked up among
        // the registered objects on each call.
        return dynamic_cast<Texture2D*>(FindRegisteredObject(found->second->textures[slot]));
    }
    // Decoded RGBM of atlas output `slot` at the system's texel x.
    Float3 OutputTexel(int slot, int x) const
    {
        Texture2D* texture = AtlasTexture(slot);
        // A decoded colour is never negative, so -1 makes a comparison with an expected colour
        // fail instead of reading through a null texture.
        if (texture == nullptr)
            return Float3{-1, -1, -1};
        uint32_t texel = 0;
        // The byte offset is row 2 times 16 bytes plus (1 + x) times 4: 36 for x = 0 (patch A) and
        // 40 for x = 1 (patch B). memcpy avoids reading a uint32_t through a byte pointer.
        std::memcpy(&texel, texture->GetWritableLevelData(0, 0) + kOffsetY * kRowBytes + (kOffsetX + x) * 4, 4);
        return DecodeRgbm(texel);
    }
    void RunUpdates(int count)
    {
        for (int i = 0; i < count; ++i)
            Manager().Update();
    }

    // Declared first and so destroyed last: it outlives the manager, which is the last member,
    // even on paths where TearDown did not reset it.
    ScopedKitAllocator m_Allocator;
    core::string m_Folder;
    GameManager* m_FormerSettings = nullptr;
    LightmapSettings* m_Settings = nullptr;
    LightProbes* m_Probes = nullptr;
    // TearDown destroys these with their hierarchies. A test that creates a game object itself has
    // to add it here.
    std::vector<GameObject*> m_Objects;
    std::unique_ptr<GIRuntimeManager> m_Manager;
};

TEST(GIRuntimeWorkers, TheWorkerCountFollowsTheCPUUsageSetting)
{
    {
        // Empties the slot for this block only. The scope ends before the next manager is put into
        // the same slot.
        ManagerSlotScope none(kLightmapSettingsSlot, nullptr);
        EXPECT_EQ(GIRuntimeManager::ComputeWorkerThreadCount(8), 2) << "25 % without lightmap settings";
        EXPECT_EQ(GIRuntimeManager::ComputeWorkerThreadCount(2), 1) << "at least one";
    }
    NewManagerInSlot<LightmapSettings> settings(kLightmapSettingsSlot);
    settings->Reset();
    struct Case
    {
        int usage;
        int processors;
        int expected;
    };
    // Expected counts are usage times processors, rounded down, with usage held to 0 to 100 and
    // the result to at least 1. 99 % of 3 is 2.97 and gives 2; 60 % of 1 is 0.6 and gives 1; 250 %
    // of 8 gives 8, not 20; -40 % gives 1.
    const Case cases[] = {{0, 8, 1}, {-40, 8, 1}, {50, 8, 4}, {100, 8, 8}, {250, 8, 8}, {99, 3, 2}, {60, 1, 1}};
    for (const Case& c : cases)
    {
        settings->SetRuntimeCPUUsage(c.usage);
        EXPECT_EQ(GIRuntimeManager::ComputeWorkerThreadCount(c.processors), c.expected) << c.usage << " % of " << c.processors;
    }
}

// Patch A (the floor) is lit from straight above; B sees A through the form factor. After the second
// update B's indirect output holds A's exitance times the form factor, A's own holds B's (zero).
TEST_F(GIRuntimeTest, BouncedLightReachesTheFacingPatchThroughTheAtlasRectangle)
{
    LogCapture log;
    AddDirectionalLight(Vector3f(90, 0, 0)); // forward (0, 0, 1) turned to (0, -1, 0)
    Manager().LoadGIData(m_Folder);
    ASSERT_EQ(Manager().GetAddedSystems().Size(), 1u);
    ASSERT_EQ(Manager().GetAddedProbeSets().Size(), 1u);
    Texture2D* output = AtlasTexture(0);
    ASSERT_NE(output, nullptr);
    EXPECT_STREQ(output->GetName(), "Tavix GI SystemTex RGBM");
    EXPECT_EQ(output->GetDataWidth(), kAtlasSize);
    ASSERT_NE(AtlasTexture(2), nullptr);
    // The directionality image went into the atlas at the system's offsets.
    uint32_t blitted = 0;
    std::memcpy(&blitted, AtlasTexture(2)->GetWritableLevelData(0, 0) + kOffsetY * kRowBytes + (kOffsetX + 1) * 4, 4);
    EXPECT_EQ(blitted, 0x55667788u);
    // This compares addresses: the probes read the manager's own output array, so values solved
    // later show up in them without another hand-over.
    EXPECT_EQ(m_Probes->GetRealtimeCoefficients(), &Manager().GetProbeOutput());

    RunUpdates(3);
    EXPECT_GT(log.CountContaining("requires a graphics device to render albedo"), 0u)
        << "without a device the kit keeps the data's albedo";
    const float exitanceA = kAlbedoA; // unit light straight onto A
    EXPECT_NEAR(OutputTexel(0, 1).x, kFormFactor * exitanceA, 0.02f);
    EXPECT_NEAR(OutputTexel(1, 0).x, exitanceA, 0.04f) << "A's exitance in output 1";
    // The probe sees both patches with the same weight. A gives off exitanceA; B receives
    // kFormFactor * exitanceA and gives off that times its own albedo, which is the second term.
    const float probe = Manager().GetProbeOutput()[0].sh[0];
    EXPECT_NEAR(probe, kProbeWeight * (exitanceA + kAlbedoB * kFormFactor * exitanceA), 0.01f);
    EXPECT_TRUE(Manager().AreAllSystemOutputsCurrent());
}

TEST_F(GIRuntimeTest, LightsAreResentOnlyWhenTheirHashChanges)
{
    Light* light = AddDirectionalLight(Vector3f(90, 0, 0));
    Manager().LoadGIData(m_Folder);
    RunUpdates(1);
    ASSERT_EQ(Manager().GetLights().Size(), 1u);
    // Taken by value, since the record it comes from is replaced by the later updates.
    const Hash128 first = Manager().GetLights()[0].hash;
    // Moving a directional light, or turning it below the hash's quantisation, keeps its hash. The
    // light takes its transform when it joins the light manager again.
    Transform* transform = static_cast<Transform*>(light->GetGameObjectPtr()->FindComponentOfType(TypeOf<Transform>()));
    // Moves the light and switches its object off and on so that the new transform is taken over.
    // No update runs between the two calls, so the manager never sees the light missing.
    auto place = [&](const Vector3f& position, const Vector3f& euler) {
        transform->SetPosition(position);
        transform->SetRotation(EulerToQuaternion(euler * kDeg2Rad));
        light->GetGameObjectPtr()->SetActive(false);
        light->GetGameObjectPtr()->SetActive(true);
        RunUpdates(1);
    };
    place(Vector3f(5, 7, -3), Vector3f(90.0001f, 0, 0));
    EXPECT_EQ(Manager().GetLights()[0].hash, first);
    place(Vector3f(5, 7, -3), Vector3f(45, 0, 0));
    EXPECT_NE(Manager().GetLights()[0].hash, first) << "a real turn is sent";
    light->SetIntensity(0.5f);
    RunUpdates(1);
    // Still one record: the changed light replaces its old entry under a new hash instead of
    // standing next to it. The worker's list is checked as well, because a light left there would
    // go on adding its light.
    ASSERT_EQ(Manager().GetLights().Size(), 1u);
    EXPECT_NE(Manager().GetLights()[0].hash, first);
    EXPECT_EQ(Manager().GetUpdateManager()->GetWorker().GetLights().directional.size(), 1u) << "the old one was removed";
    // Bounce intensity 0: known, never sent.
    light->SetBounceIntensity(0.0f);
    RunUpdates(1);
    EXPECT_EQ(Manager().GetLights().Size(), 1u);
    EXPECT_TRUE(Manager().GetUpdateManager()->GetWorker().GetLights().directional.empty());
    // Off: the patches go back to the sky term alone (none here), so B's bounce fades.
    light->GetGameObjectPtr()->SetActive(false);
    // One update is not enough: B's output is built from what A gave off before, so the dark has
    // to pass through A first.
    RunUpdates(4);
    EXPECT_EQ(Manager().GetLights().Size(), 0u);
    EXPECT_NEAR(OutputTexel(0, 1).x, 0.0f, 0.01f);
}

TEST_F(GIRuntimeTest, AnEmissiveColourChangeShowsInTheOtherPatch)
{
    Manager().LoadGIData(m_Folder);
    // Runs once before the emissive change, so the change meets a system that the kit has already
    // taken in.
    RunUpdates(1);
    // Patch B's renderer instance glows red; A receives it as bounce and stays dark itself.
    MeshRenderer* renderer = nullptr;
    GISceneMapping& mapping = m_Settings->GetSceneMapping();
    GameObject* object = CreateGameObjectWithComponents("B", {"Transform", "MeshRenderer"});
    m_Objects.push_back(object);
    renderer = static_cast<MeshRenderer*>(object->FindComponentOfType(TypeOf<MeshRenderer>()));
    // Ties the renderer's instance ID to system 0 and to patch B's instance hash. Without this
    // entry the manager could not tell which patch the renderer lights.
    mapping.GetRenderers().push_back(GIRendererInformation{renderer->GetInstanceID(), Vector4f(1, 1, 0, 0), 0, kInstanceB});
    mapping.GetSystems()[0].rendererSize = 1;
    // The renderers were pushed straight into the array, so the index has to be rebuilt before a
    // lookup by instance ID can find the new one.
    mapping.RebuildRendererIndex();
    const ColorRGBAf red(1, 0, 0, 1);
    // A null renderer is refused with false, not dereferenced.
    EXPECT_FALSE(Manager().UpdateRendererEmissive(nullptr, &red));
    ASSERT_TRUE(Manager().UpdateRendererEmissive(renderer, &red));
    RunUpdates(3);
    // Red light arrives in x while y stays near zero, so the colour is carried per channel and not
    // as plain brightness.
    EXPECT_GT(OutputTexel(0, 0).x, 0.05f) << "A receives B's emission";
    EXPECT_NEAR(OutputTexel(0, 0).y, 0.0f, 0.01f);
    EXPECT_TRUE(Manager().QueueRendererAlbedoUpdate(renderer->GetInstanceID()));
    // An instance ID that is not in the mapping is refused, while the mapped one just above is
    // accepted.
    EXPECT_FALSE(Manager().QueueRendererAlbedoUpdate(renderer->GetInstanceID() + 100000));
}

// The faults: a rectangle one texel past the atlas edge gets no pixel pointer (the kit would write past
// the texture), a probe set past the probe output is skipped.
TEST_F(GIRuntimeTest, OutputsOutsideTheirTexturesAreRefused)
{
    LogCapture log;
    MapSystem(kAtlasSize - 1, 0); // 2 texels wide at x = 3 of a 4-texel atlas
    // The scene has one probe, at index 0, so a set starting at 1 lies wholly outside. The hash
    // stays right, which leaves the range as the reason for the refusal.
    m_Probes->GetData().m_ProbeSets[0].m_Offset = 1;
    m_Probes->GetData().m_ProbeSets[0].m_Hash = kProbeHash;
    Manager().LoadGIData(m_Folder);
    EXPECT_EQ(log.CountContaining("does not lie inside its 4 x 4 atlas"), 2u) << "once per output";
    EXPECT_GE(log.CountContaining("lie outside the 1 light probes"), 1u);
    EXPECT_EQ(Manager().GetAddedProbeSets().Size(), 0u);
    ASSERT_EQ(Manager().GetAddedSystems().Size(), 1u) << "the system itself is still lit";
    // The bad rectangle was the only one in this atlas, so no atlas set is left behind for it.
    EXPECT_TRUE(Manager().GetAtlasTextures().empty());
    RunUpdates(2);
    EXPECT_GT(log.CountContaining("GI output for inputsystem"), 0u);
}

TEST_F(GIRuntimeTest, MissingFilesAndShrinkingMappingsLeaveNothingBehind)
{
    LogCapture log;
    // Removes one of the system's files and leaves the rest, so the load fails on a set that is
    // incomplete rather than absent.
    std::filesystem::remove(std::filesystem::path(m_Folder.c_str()) / GetGIFileName(kSystemHash, "ecm").c_str());
    Manager().LoadGIData(m_Folder);
    EXPECT_EQ(log.CountContaining("Failed loading GI system data for hash: 0x" + std::string(Hash128ToHex(kSystemHash).c_str())), 1u);
    // A failed load keeps no partial entry, neither in the data store nor in the set of added
    // systems, so a later load can start afresh.
    EXPECT_TRUE(Manager().GetDataStore().m_SystemData.empty());
    EXPECT_EQ(Manager().GetAddedSystems().Size(), 0u);

    // With the file back the system loads; a mapping that lost it unloads it without reading anything.
    WriteData();
    Manager().LoadGIData(m_Folder);
    ASSERT_EQ(Manager().GetAddedSystems().Size(), 1u);
    // A system added and removed before any update ran.
    m_Settings->GetSceneMapping().Clear();
    Manager().LoadGIData(core::string());
    // The manager's sets and the data store are empty as soon as LoadGIData returns. The atlas is
    // checked after an update instead, because it must stay until the kit has let go of the system
    // that writes into it.
    EXPECT_EQ(Manager().GetAddedSystems().Size(), 0u);
    EXPECT_EQ(Manager().GetAddedProbeSets().Size(), 0u);
    EXPECT_TRUE(Manager().GetDataStore().m_SystemData.empty());
    RunUpdates(1);
    EXPECT_TRUE(Manager().GetAtlasTextures().empty()) << "the atlas set goes once the kit dropped its system";
}

TEST_F(GIRuntimeTest, DisabledRealtimeGIIssuesNothing)
{
    Manager().LoadGIData(m_Folder);
    // Switched off after the load, so the system is present and the updates are what has to hold
    // back. The light added next must not even be recorded.
    m_Settings->GetGISettings().m_EnableRealtimeLightmaps = false;
    AddDirectionalLight(Vector3f(90, 0, 0));
    RunUpdates(2);
    EXPECT_EQ(Manager().GetLights().Size(), 0u);
    EXPECT_FALSE(Manager().AreAllSystemOutputsCurrent()) << "never solved";
}

TEST_F(GIRuntimeTest, AChangedCPUUsageRebuildsTheUpdateManagerAndResendsEverything)
{
    AddDirectionalLight(Vector3f(90, 0, 0));
    // Replaces the count of 1 set by Manager(), before the load. With 8 processors the default 25
    // % gives 2 workers and the later 50 % gives 4.
    Manager().SetProcessorCount(8);
    Manager().LoadGIData(m_Folder);
    RunUpdates(1);
    EXPECT_EQ(Manager().GetWorkerThreadCount(), 2);
    m_Settings->SetRuntimeCPUUsage(50);
    RunUpdates(1);
    EXPECT_EQ(Manager().GetWorkerThreadCount(), 4);
    // The new update manager starts with an empty worker, so the system, the light and the sky
    // have to be handed over again. One directional light there shows it was sent once and not
    // twice.
    EXPECT_EQ(Manager().GetAddedSystems().Size(), 1u);
    EXPECT_EQ(Manager().GetUpdateManager()->GetWorker().GetLights().directional.size(), 1u);
    EXPECT_EQ(Manager().GetUpdateManager()->GetWorker().GetEnvironment().guid, (GeoGuid{0, 8})) << "the sky was sent again";
}
} // namespace

namespace
{
TEST(GIRuntimeModule, StartPublishesTheManagerAndTheHookAndShutdownTakesThemBack)
{
    // The module may already be running in this process; the test then takes that instance over,
    // and otherwise starts its own.
    if (GetGIRuntimeManager() == nullptr)
        InitializeGIModule();
    GIRuntimeManager* manager = GetGIRuntimeManager();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(GetIRealtimeGI(), static_cast<IRealtimeGI*>(manager));
    EXPECT_EQ(GetPlayerLoopCallbacks().entries[kLoopGlobalIllumination], &GIUpdateHook);
    EXPECT_NE(GIKit::GetAllocator(), nullptr) << "the kit allocator comes first";
    // Counted while the module runs, so the shutdown must lower it by exactly its own one
    // callback, whatever else is registered.
    const uint32_t cleanups = EngineCallbackTable::Instance().playerCleanup().GetCount();
    ShutdownGIModule();
    EXPECT_EQ(GetGIRuntimeManager(), nullptr);
    EXPECT_EQ(GetIRealtimeGI(), nullptr);
    EXPECT_EQ(GetPlayerLoopCallbacks().entries[kLoopGlobalIllumination], nullptr);
    EXPECT_EQ(GIKit::GetAllocator(), nullptr);
    EXPECT_EQ(EngineCallbackTable::Instance().playerCleanup().GetCount(), cleanups - 1);
    ShutdownGIModule(); // a second shutdown (the init registry's clean-up after the player's) does nothing
    // Starting again after a shutdown has to work, and the module is left running when the test
    // ends.
    InitializeGIModule();
    EXPECT_NE(GetGIRuntimeManager(), nullptr);
}
} // namespace

namespace
{
// Adds RenderSettings, where the ambient sky comes from, to the scene and loads the data up front,
// so the tests only set colours and run updates.
class GIEnvironmentTest : public GIRuntimeTest
{
protected:
    void SetUp() override
    {
        // The base goes first: it makes the folder and the lightmap settings that LoadGIData needs
        // below.
        GIRuntimeTest::SetUp();
        m_FormerRenderSettings = GetManagerBySlot(kRenderSettingsSlot);
        m_RenderSettings = NewObject<RenderSettings>();
        m_RenderSettings->Reset();
        SetManagerBySlot(kRenderSettingsSlot, m_RenderSettings);
        Manager().LoadGIData(m_Folder);
    }
    void TearDown() override
    {
        // Resets the manager before the render settings go. The base class resets it again, which
        // does nothing on an empty pointer.
        m_Manager.reset();
        SetManagerBySlot(kRenderSettingsSlot, m_FormerRenderSettings);
        DestroyAndFreeObject(m_RenderSettings);
        GIRuntimeTest::TearDown();
    }
    // The reference points into the current worker. It needs a loaded manager and must be fetched
    // again once the update manager has been rebuilt.
    const GIKit::EnvironmentState& KitEnvironment() { return Manager().GetUpdateManager()->GetWorker().GetEnvironment(); }

    GameManager* m_FormerRenderSettings = nullptr;
    RenderSettings* m_RenderSettings = nullptr;
};

TEST_F(GIEnvironmentTest, FlatAndTrilightSkiesReachTheKitAndOnlyTheirOwnFieldsChangeTheHash)
{
    m_RenderSettings->m_AmbientMode = 3; // flat
    m_RenderSettings->m_AmbientSkyColor = ColorRGBAf(0, 0, 0, 1);
    RunUpdates(1);
    // Kept as the reference for the two checks that follow: it must stay the same when fog changes
    // and differ once the mode and colours do.
    const Hash128 black = Manager().GetEnvironmentHash();
    EXPECT_NE(black, Hash128()) << "the mode and the tag are hashed even for black";
    ASSERT_TRUE(KitEnvironment().hasData);
    for (const GIKit::Float4& face : KitEnvironment().faces)
        EXPECT_EQ(face.x + face.y + face.z, 0.0f) << "six black faces";

    m_RenderSettings->m_Fog = !m_RenderSettings->m_Fog;
    RunUpdates(1);
    EXPECT_EQ(Manager().GetEnvironmentHash(), black) << "fog is not part of the sky";

    m_RenderSettings->m_AmbientMode = 1; // trilight
    // Each colour has a single channel at 1 and the others at 0. These values come out the same
    // with or without a gamma conversion, so the faces can be compared directly.
    m_RenderSettings->m_AmbientSkyColor = ColorRGBAf(1, 0, 0, 1);
    m_RenderSettings->m_AmbientEquatorColor = ColorRGBAf(0, 1, 0, 1);
    m_RenderSettings->m_AmbientGroundColor = ColorRGBAf(0, 0, 1, 1);
    RunUpdates(1);
    EXPECT_NE(Manager().GetEnvironmentHash(), black);
    const GIKit::Float4* faces = KitEnvironment().faces;
    EXPECT_NEAR(faces[2].x, 1.0f, 1e-4f) << "+Y is the sky";
    EXPECT_NEAR(faces[3].z, 1.0f, 1e-4f) << "-Y is the ground";
    // The four side faces, X and Z in both directions, all take the equator colour.
    for (int face : {0, 1, 4, 5})
        EXPECT_NEAR(faces[face].y, 1.0f, 1e-4f) << "face " << face << " is the equator";
}

TEST_F(GIEnvironmentTest, BakedEnvironmentLightingTellsTheKitThereIsNoSky)
{
    m_RenderSettings->m_AmbientMode = 3;
    m_RenderSettings->m_AmbientSkyColor = ColorRGBAf(0.5f, 0.5f, 0.5f, 1);
    RunUpdates(1);
    // The sky must first have arrived; otherwise the missing data checked below would prove
    // nothing.
    ASSERT_TRUE(KitEnvironment().hasData);
    m_Settings->GetGISettings().m_EnableBakedLightmaps = true;
    m_Settings->GetGISettings().m_EnvironmentLightingMode = 1;
    RunUpdates(1);
    EXPECT_EQ(Manager().GetEnvironmentHash(), Hash128());
    EXPECT_FALSE(KitEnvironment().hasData);
    // The guid is the one a real sky is sent under, so the empty environment replaces the earlier
    // one in the kit.
    EXPECT_EQ(KitEnvironment().guid, (GeoGuid{0, 8}));
}
} // namespace

namespace
{
// With the kit's own thread: the scene goes while an update is in flight. The unload flushes the kit
// before it frees what the worker reads, and the next frames release the atlas.
TEST_F(GIRuntimeTest, ASceneUnloadedWhileAnUpdateRunsWaitsForTheKit)
{
    // Built here and not through Manager(), which would turn the worker thread off. Two processors
    // at 25 % still give one worker.
    m_Manager = std::make_unique<GIRuntimeManager>();
    m_Manager->SetProcessorCount(2);
    AddDirectionalLight(Vector3f(90, 0, 0));
    m_Manager->LoadGIData(m_Folder);
    ASSERT_TRUE(m_Manager->GetUpdateManager()->HasWorkerThread());
    m_Manager->Update();
    m_Settings->GetSceneMapping().Clear();
    m_Manager->LoadGIData(core::string());
    EXPECT_TRUE(m_Manager->GetDataStore().m_SystemData.empty());
    // The kit drops the system on its own thread, so the number of frames needed is not fixed.
    // Each pass waits for the kit and then lets the manager act on the result; the limit of 50
    // turns a hang into a failed check.
    for (int i = 0; i < 50 && !m_Manager->GetAtlasTextures().empty(); ++i)
    {
        m_Manager->GetUpdateManager()->FlushCommands();
        m_Manager->Update();
    }
    EXPECT_TRUE(m_Manager->GetAtlasTextures().empty());
}
} // namespace

namespace
{
// Hands every request to the test's allocator but the emissive lookup workspace's.
class RefusingLookupAllocator : public GIKit::IAllocator
{
public:
    // Installs itself as the kit's allocator for its own lifetime, and the destructor puts the
    // inner one back. The inner allocator must outlive it.
    explicit RefusingLookupAllocator(GIKit::IAllocator& inner) : m_Inner(inner) { GIKit::SetAllocator(this); }
    ~RefusingLookupAllocator() override { GIKit::SetAllocator(&m_Inner); }
    void* Allocate(size_t size, size_t alignment, const char* label) override
    {
        // Recognised by part of the label, so the other requests pass and the failure hits just
        // this one allocation.
        if (std::strstr(label, "CalcMaterialGuidsLookupWorkspaceSize") != nullptr)
        {
            ++refused;
            return nullptr;
        }
        return m_Inner.Allocate(size, alignment, label);
    }
    void Free(void* pointer) override { m_Inner.Free(pointer); }
    int refused = 0;

private:
    GIKit::IAllocator& m_Inner;
};

TEST_F(GIRuntimeTest, AnEmissiveChangeWithoutItsLookupWorkspaceFails)
{
    Manager().LoadGIData(m_Folder);
    RunUpdates(1);
    GameObject* object = CreateGameObjectWithComponents("B", {"Transform", "MeshRenderer"});
    m_Objects.push_back(object);
    MeshRenderer* renderer = static_cast<MeshRenderer*>(object->FindComponentOfType(TypeOf<MeshRenderer>()));
    GISceneMapping& mapping = m_Settings->GetSceneMapping();
    mapping.GetRenderers().push_back(GIRendererInformation{renderer->GetInstanceID(), Vector4f(1, 1, 0, 0), 0, kInstanceB});
    mapping.RebuildRendererIndex();
    const ColorRGBAf red(1, 0, 0, 1);
    {
        // The refusal lasts for this block. The last call of the test then runs with the same
        // renderer and colour on the normal allocator, so memory is the one difference between the
        // two results.
        RefusingLookupAllocator refusing(m_Allocator);
        EXPECT_FALSE(Manager().UpdateRendererEmissive(renderer, &red));
        // One refusal means the call gave up at once and did not ask again.
        EXPECT_EQ(refusing.refused, 1);
    }
    EXPECT_TRUE(Manager().GetAlbedoUpdateQueue().empty()) << "nothing queued for the kit";
    EXPECT_TRUE(Manager().UpdateRendererEmissive(renderer, &red)) << "with memory it works";
}
} // namespace
