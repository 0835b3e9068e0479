/*
 * Runs small scenes through the update manager and compares exitance, RGBM outputs and probe
 * coefficients with values worked out by hand. The fixture reads the facing patches back from
 * bytes, Start builds a manager with one system and one solution space, and RunUpdates pairs each
 * Update with a flush so that results are settled before a test looks. Bounced light comes from
 * the exitance of the previous update, so it shows one update late. Further tests cover light
 * falloff, RGBM encoding, refused textures and commands posted while a threaded update is running.
 */
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <mutex>

#include <gtest/gtest.h>

#include "Platform/GIKit/GIKitUpdateManager.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Platform/GIKit/GIKitFixtures.h"

namespace
{
using namespace GIKitFixtures;
constexpr float kRgbmTolerance = 0.01f;
constexpr float kPi = 3.14159265f;

// The facing patches read back through the kit's readers, added to a manager and given outputs.
class GIKitSolveTest : public testing::Test
{
protected:
    // Also run again by tests that change the workspace first.
    void SetUp() override
    {
        // Both pointers are null on the first run; on a repeat run this lets go of the previous
        // pair before they are replaced.
        ReleaseInputWorkspace(m_InputWorkspace);
        ReleaseRadSystemCore(m_Core);
        m_WorkspaceBytes = Bytes(&WriteInputWorkspace, m_Workspace);
        m_CoreBytes = Bytes(&WriteRadSystemCore, FacingPatchesCore());
        MemoryGeoStream ws(m_WorkspaceBytes);
        MemoryGeoStream core(m_CoreBytes);
        m_InputWorkspace = ReadInputWorkspace(ws, kAllSections);
        m_Core = ReadRadSystemCore(core, 0x4);
        ASSERT_NE(m_InputWorkspace, nullptr);
        ASSERT_NE(m_Core, nullptr);
    }
    void TearDown() override
    {
        // Teardown runs against the order of creation: the space goes back through its manager,
        // then the manager goes, and last the workspace and core it was given. Tests that release
        // these themselves set the pointers to null so that nothing is released twice.
        if (m_Space != nullptr)
            m_Manager->ReleaseSystemSolutionSpaces(&m_Space, 1);
        if (m_Manager != nullptr)
            m_Manager->Release();
        ReleaseInputWorkspace(m_InputWorkspace);
        ReleaseRadSystemCore(m_Core);
    }
    // A test that changes the workspace or core must do so before this call, because the manager
    // is handed the very pointers that SetUp would release.
    void Start(UpdateManagerProperties properties = NoWorkerThread())
    {
        m_Manager = KitNew<MultithreadCpuUpdateManager>("test manager", properties);
        ASSERT_NE(m_Manager->AllocateSystem(m_InputWorkspace, nullptr, 1), nullptr);
        IGpuTexture* textures[2] = {&m_Output0, &m_Output1};
        m_Space = m_Manager->AllocateSystemSolutionSpace(m_Core, textures, 6);
        ASSERT_NE(m_Space, nullptr);
    }
    static UpdateManagerProperties NoWorkerThread()
    {
        UpdateManagerProperties properties;
        properties.m_UseWorkerThread = false;
        return properties;
    }
    void RunUpdates(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            ASSERT_TRUE(m_Manager->Update());
            // Update refuses to start while another is in flight, so each one is flushed before
            // the next.
            m_Manager->FlushCommands();
        }
    }
    // Looks the system up on every call and needs it to be allocated already. Index 0 is patch A,
    // index 1 patch B.
    const std::vector<Float4>& Exitance() { return m_Manager->GetWorker().FindSystem(kSystemGuid)->GetClusterExitance(); }

    // Comes before the other members so that it is destroyed last, after everything that may hold
    // kit memory.
    ScopedKitAllocator m_Allocator;
    InputWorkspaceSource m_Workspace = FacingPatchesWorkspace();
    std::vector<uint8_t> m_WorkspaceBytes, m_CoreBytes;
    InputWorkspace* m_InputWorkspace = nullptr;
    RadSystemCore* m_Core = nullptr;
    MultithreadCpuUpdateManager* m_Manager = nullptr;
    MemoryOutputTexture m_Output0{2, 1};
    MemoryOutputTexture m_Output1{2, 1};
    SolutionSpace* m_Space = nullptr;
};

TEST_F(GIKitSolveTest, OneBounceBetweenFacingPatchesUnderADirectionalLight)
{
    Start();
    constexpr float kIrradiance = 2.0f;
    // The light points straight down, so A receives the full 2.0 and sends out 0.5 * 2.0 = 1.0.
    m_Manager->UpdateLight(GeoGuid{9, 9}, DirectionalLight{{0, -1, 0, 0}, {kIrradiance, kIrradiance, kIrradiance, 1}});
    RunUpdates(1);
    // A faces the light, B faces away: only A is lit directly, nothing has bounced yet.
    EXPECT_NEAR(Exitance()[0].x, kAlbedoA * kIrradiance, 1e-5f);
    EXPECT_NEAR(Exitance()[1].x, 0.0f, 1e-6f);
    EXPECT_TRUE(m_Manager->IsNewOutputAvailable(m_Space));
    // Committing clears the pending state, so the check at the end of the test proves that the
    // second update raised it again.
    m_Manager->CommitOutput(m_Space);
    EXPECT_FALSE(m_Manager->IsNewOutputAvailable(m_Space));

    RunUpdates(1);
    // The second update feeds A's exitance through the form factor to B.
    const float bounce = kAlbedoA * kIrradiance * kFormFactor;
    // Texel 1 shows what arrives at B: A's 1.0 from the first update times 0.2 is 0.2. B then
    // reflects 0.8 of it, 0.16.
    EXPECT_NEAR(DecodeRgbm(m_Output0.Texel(1)).x, bounce, kRgbmTolerance);
    // B sent out nothing in the first update, so nothing comes back to A yet. Direct light does
    // not appear in this output.
    EXPECT_NEAR(DecodeRgbm(m_Output0.Texel(0)).y, 0.0f, kRgbmTolerance);
    EXPECT_NEAR(Exitance()[1].z, kAlbedoB * bounce, 1e-5f);
    // The second output carries A's own 1.0 rather than the light it receives from other patches.
    EXPECT_NEAR(DecodeRgbm(m_Output1.Texel(0)).x, kAlbedoA * kIrradiance, kRgbmTolerance);
    EXPECT_TRUE(m_Manager->IsNewOutputAvailable(m_Space));
}

TEST_F(GIKitSolveTest, EntriesNamingMissingClustersCarryNothing)
{
    RadSystemCoreSource damaged = FacingPatchesCore();
    // The core has two clusters, so index 7 does not exist. The entry is added beside B's good
    // one, which must go on working.
    damaged.formFactors[1].push_back(ClusterWeight{7, 1.0f});
    // This replaces the single weight of texel 1, leaving that texel with no usable source at all.
    damaged.texelWeights[1] = ClusterWeight{9, 1.0f};
    m_CoreBytes = Bytes(&WriteRadSystemCore, damaged);
    MemoryGeoStream core(m_CoreBytes);
    ReleaseRadSystemCore(m_Core);
    m_Core = ReadRadSystemCore(core, 0x4);
    // Reading still succeeds: a bad index costs its own entry, not the whole core.
    ASSERT_NE(m_Core, nullptr);
    Start();
    m_Manager->UpdateLight(GeoGuid{9, 9}, DirectionalLight{{0, -1, 0, 0}, {1, 1, 1, 1}});
    RunUpdates(2);
    // B still gets A's light through the intact entry: 0.8 * 0.5 * 0.2 = 0.08.
    EXPECT_NEAR(Exitance()[1].x, kAlbedoB * kAlbedoA * kFormFactor, 1e-5f);
    // The raw texel is compared, so alpha has to be zero as well as the colour.
    EXPECT_EQ(m_Output0.Texel(1), 0u);
}

TEST_F(GIKitSolveTest, UpdatesTakeSystemsInTurnUnlessAllAreAskedFor)
{
    UpdateManagerProperties properties = NoWorkerThread();
    // With three systems and room for two per update, one is left out of the first round.
    properties.m_MaxSystemsPerUpdate = 2;
    m_Manager = KitNew<MultithreadCpuUpdateManager>("test manager", properties);
    std::vector<std::vector<uint8_t>> bytes;
    std::vector<InputWorkspace*> workspaces;
    for (uint64_t i = 0; i < 3; ++i)
    {
        InputWorkspaceSource source = FacingPatchesWorkspace();
        source.guid = GeoGuid{i + 1, 0};
        bytes.push_back(Bytes(&WriteInputWorkspace, source));
        MemoryGeoStream stream(bytes.back());
        workspaces.push_back(ReadInputWorkspace(stream, kAllSections));
        ASSERT_NE(m_Manager->AllocateSystem(workspaces.back(), nullptr, 1), nullptr);
    }
    // Dividing A's exitance by its albedo gives back the irradiance the system last solved with,
    // and 0 if it has not been solved under a light yet.
    auto lit = [this](uint64_t system) {
        return m_Manager->GetWorker().FindSystem(GeoGuid{system, 0})->GetClusterExitance()[0].x / kAlbedoA;
    };
    m_Manager->UpdateLight(GeoGuid{9, 9}, DirectionalLight{{0, -1, 0, 0}, {1, 1, 1, 1}});
    RunUpdates(1);
    EXPECT_FLOAT_EQ(lit(1) + lit(2), 2.0f);
    EXPECT_FLOAT_EQ(lit(3), 0.0f);
    RunUpdates(1);
    EXPECT_FLOAT_EQ(lit(3), 1.0f) << "the system left out comes first next time";
    m_Manager->UpdateLight(GeoGuid{9, 9}, DirectionalLight{{0, -1, 0, 0}, {2, 2, 2, 1}});
    m_Manager->UpdateAllSystems(-1);
    RunUpdates(1);
    // Each system must have seen the new light of 2. Had the limit of two still held, one would
    // have stayed at 1 and the sum would be 5.
    EXPECT_FLOAT_EQ(lit(1) + lit(2) + lit(3), 6.0f);
    // The workspaces belong to this test and the manager was given them, so the manager goes
    // first. Clearing the pointer stops TearDown from releasing it again.
    m_Manager->Release();
    m_Manager = nullptr;
    for (InputWorkspace* ws : workspaces)
        ReleaseInputWorkspace(ws);
}

TEST_F(GIKitSolveTest, UniformWhiteSkyThroughTheClusterSkyTransfer)
{
    // An open patch receives π times the sky's radiance over its hemisphere: all of it through +Y here.
    m_Workspace.sky = {SkyTransfer{{0, 0, kPi, 0, 0, 0}}, SkyTransfer{{0, 0, 0, kPi, 0, 0}}};
    // The sky was added after the fixture's own SetUp had written the workspace, so it has to be
    // written and read again before Start.
    SetUp();
    Start();
    // Six faces of 2 x 2 texels, each of radiance 1.
    std::vector<Float4> white(6 * 4, Float4{1, 1, 1, 1});
    m_Manager->SetEnvironment(GeoGuid{0, 8}, 2, white.data());
    RunUpdates(1);
    // Sky light reaches the output in the same update, unlike bounced light.
    EXPECT_NEAR(DecodeRgbm(m_Output0.Texel(0)).x, kPi, 0.03f);
    EXPECT_NEAR(Exitance()[0].y, kAlbedoA * kPi, 1e-4f);
    EXPECT_NEAR(Exitance()[1].y, kAlbedoB * kPi, 1e-4f);

    m_Manager->SetEnvironmentNoData(GeoGuid{0, 8});
    RunUpdates(1);
    // With the sky gone, A still receives B's exitance from the update before: 0.2 * 0.8 * π,
    // about 0.50.
    EXPECT_NEAR(DecodeRgbm(m_Output0.Texel(0)).x, kFormFactor * kAlbedoB * kPi, 0.03f);
}

TEST_F(GIKitSolveTest, ProbeBetweenTwoColouredPatches)
{
    Start();
    std::vector<uint8_t> probeBytes = Bytes(&WriteRadProbeSetCore, ProbeBetweenPatches());
    MemoryGeoStream stream(probeBytes);
    RadProbeSetCore* core = ReadRadProbeSetCore(stream, kAllSections);
    ASSERT_NE(core, nullptr);
    // The probe results are written straight into this array, so it has to outlive the probe set.
    float sh[kShFloatsPerProbe] = {};
    BaseProbeSet* probes = m_Manager->AllocateProbeSet(core, sh);
    ASSERT_NE(probes, nullptr);
    // Red emission on A, green on B: the probe's constant terms take a quarter of each.
    EmissiveBuffer* emissive = CreateEmissiveBuffer(m_InputWorkspace, KitAllocate(CalcEmissiveBufferSize(m_InputWorkspace), 16, "t"));
    emissive->colours[0] = Float4{1, 0, 0, 1};
    emissive->colours[1] = Float4{0, 1, 0, 1};
    m_Manager->EnqueueCommand(SetParameterCommand<BaseSystem, SystemAlbedoData>(kSystemGuid, &BaseSystem::SetAlbedoData,
                                                                                 SystemAlbedoData{nullptr, emissive}));
    // One update is enough: the probe gathers exitance solved in that same update, without the
    // delay of a bounce between patches.
    RunUpdates(1);
    EXPECT_TRUE(m_Manager->TakeNewProbeOutput(probes));
    // Taking the output clears its flag, so a second call without an update in between reports
    // nothing new.
    EXPECT_FALSE(m_Manager->TakeNewProbeOutput(probes));
    EXPECT_NEAR(sh[0], kProbeWeight * 1.0f, 1e-6f);
    // Coefficients are stored channel by channel: red starts at 0, green at kShCoefficientCount
    // and blue at twice that. A's red and B's green each give 0.25 * 1.
    EXPECT_NEAR(sh[kShCoefficientCount], kProbeWeight * 1.0f, 1e-6f);
    EXPECT_NEAR(sh[2 * kShCoefficientCount], 0.0f, 1e-6f);
    EXPECT_NEAR(sh[1], 0.0f, 1e-6f);
    m_Manager->RemoveProbeSet(kProbeSetGuid);
    m_Manager->EnqueueCommand(SetParameterCommand<BaseSystem, SystemAlbedoData>(kSystemGuid, &BaseSystem::SetAlbedoData,
                                                                                 SystemAlbedoData{}));
    KitFree(emissive);
    ReleaseRadProbeSetCore(core);
}

TEST_F(GIKitSolveTest, PointAndSpotLightsFallOffWithTheTable)
{
    float table[kFalloffTableSize];
    GetDefaultFalloffTable(table);
    EXPECT_FLOAT_EQ(SampleFalloff(table, 0.0f), 1.0f);
    EXPECT_FLOAT_EQ(SampleFalloff(table, 1.0f), 0.0f);
    // The table spans fifteen intervals, so 0.5 / 15 lies midway between the first two entries and
    // linear blending gives their mean.
    EXPECT_NEAR(SampleFalloff(table, 0.5f / 15.0f), 0.5f * (table[0] + table[1]), 1e-6f);
    PointLight point;
    point.position = Float4{0, 2, 0, 1};
    point.colour = Float4{1, 1, 1, 1};
    point.range = 3.0f;
    std::copy(table, table + kFalloffTableSize, point.falloff);
    const Float3 e = LightIrradiance(point, Float3{0, 0, 0}, Float3{0, 1, 0});
    // The surface directly faces a light two units away, so the cosine is 1 and only the table at
    // 2 / 3 of the range is left.
    EXPECT_NEAR(e.x, SampleFalloff(table, 2.0f / 3.0f), 1e-6f);
    // The surface now sits exactly at the range, where the table ends in 0.
    point.range = 2.0f;
    EXPECT_EQ(LightIrradiance(point, Float3{0, 0, 0}, Float3{0, 1, 0}).x, 0.0f);

    Spotlight spot;
    spot.position = Float4{0, 2, 0, 1};
    spot.direction = Float4{0, -1, 0, 0};
    spot.colour = Float4{1, 1, 1, 1};
    spot.range = 3.0f;
    spot.outerAngle = 1.0f;
    spot.innerAngle = 0.5f;
    std::copy(table, table + kFalloffTableSize, spot.falloff);
    // The point lies on the cone's axis, so the spotlight gives the same as the point light.
    EXPECT_NEAR(LightIrradiance(spot, Float3{0, 0, 0}, Float3{0, 1, 0}).y, e.y, 1e-6f);
    // Two units below and one unit aside lies outside a cone of one radian.
    EXPECT_EQ(LightIrradiance(spot, Float3{1.5f, 0, 0}, Float3{0, 1, 0}).y, 0.0f);
}

TEST_F(GIKitSolveTest, SolutionSpaceRefusesTexturesOfAnotherKindOrNone)
{
    m_Manager = KitNew<MultithreadCpuUpdateManager>("test manager", NoWorkerThread());
    MemoryOutputTexture wrongKind(2, 1, 4);
    // Each array pairs one good texture with one bad one, in different slots, so checking a single
    // slot would not be enough.
    IGpuTexture* none[2] = {nullptr, &m_Output1};
    IGpuTexture* wrong[2] = {&m_Output0, &wrongKind};
    LogCapture log;
    EXPECT_EQ(m_Manager->AllocateSystemSolutionSpace(m_Core, none, 6), nullptr);
    EXPECT_EQ(m_Manager->AllocateSystemSolutionSpace(m_Core, wrong, 6), nullptr);
    // A missing texture is refused without this message; only the wrong kind logs it.
    EXPECT_EQ(log.CountContaining("SetGpuTexture: incompatible texture format", kLogTypeError), 1u);
}

TEST(GIKitRgbm, EncodesWithinOneStepOverItsRange)
{
    for (float value : {0.0f, 0.01f, 0.5f, 1.0f, 3.3f, 8.0f})
    {
        const Float3 decoded = DecodeRgbm(EncodeRgbm(Float3{value, value * 0.5f, 0.0f}));
        EXPECT_NEAR(decoded.x, value, value * 0.01f + 0.002f) << value;
        // Green is allowed red's error because RGBM shares one multiplier, and the brightest
        // channel sets the step for all three.
        EXPECT_NEAR(decoded.y, value * 0.5f, value * 0.01f + 0.002f) << value;
    }
    // Values past the range clamp to it instead of wrapping.
    EXPECT_NEAR(DecodeRgbm(EncodeRgbm(Float3{100.0f, 0, 0})).x, kRgbmRange, 1e-5f);
    // A channel that is not a number (from a weight that is not finite) is black; the others keep.
    const Float3 partly = DecodeRgbm(EncodeRgbm(Float3{std::nanf(""), 0.5f, 0.0f}));
    EXPECT_EQ(partly.x, 0.0f);
    EXPECT_NEAR(partly.y, 0.5f, 0.01f);
}

// A thread group that holds every parallel step until the test lets it go.
class GatedThreadGroup : public IThreadGroup
{
public:
    // The group lives on the test's stack, so there is nothing to free.
    void Release() override {}
    void StartThreads() override { ++starts; }
    void StopThreads() override { ++stops; }
    int GetNumThreads() override { return 1; }
    void Execute(TaskProcessor* tasks) override
    {
        std::unique_lock<std::mutex> lock(mutex);
        ++executing;
        changed.notify_all();
        // The gate never closes again, so once Open has run, later updates pass straight through.
        changed.wait(lock, [this] { return open; });
        // The lock is dropped before the work starts, so the test can take the mutex while steps
        // run.
        lock.unlock();
        // The group reports one thread, so the first task processor is the one to drain, on the
        // calling thread.
        while (StepTask(tasks[0]))
        {
        }
    }
    void WaitUntilExecuting()
    {
        std::unique_lock<std::mutex> lock(mutex);
        // The count never goes down, so this returns at once if the step was reached before the
        // test got here.
        changed.wait(lock, [this] { return executing > 0; });
    }
    void Open()
    {
        std::lock_guard<std::mutex> lock(mutex);
        open = true;
        changed.notify_all();
    }
    std::mutex mutex;
    std::condition_variable changed;
    int executing = 0;
    bool open = false;
    // Atomic because they are changed and read without the mutex.
    std::atomic<int> starts{0}, stops{0};
};

TEST_F(GIKitSolveTest, CommandsPostedDuringAnUpdateWaitForItAndOneUpdateIsInFlight)
{
    GatedThreadGroup group;
    UpdateManagerProperties properties;
    properties.m_ThreadGroup = &group;
    Start(properties);
    EXPECT_TRUE(m_Manager->HasWorkerThread());
    EXPECT_EQ(group.starts.load(), 1);
    ASSERT_TRUE(m_Manager->Update());
    // Update returns before the solve is done. Waiting until the step is held makes the busy
    // checks below independent of thread timing.
    group.WaitUntilExecuting();
    EXPECT_TRUE(m_Manager->IsUpdateBusy());
    EXPECT_FALSE(m_Manager->Update());
    // Copied into the buffer: the light the caller built goes out of scope before it runs.
    {
        DirectionalLight light{{0, -1, 0, 0}, {1, 1, 1, 1}};
        m_Manager->UpdateLight(GeoGuid{5, 5}, light);
    }
    // The gate has to open before the flush, which would otherwise wait for a step that cannot
    // finish.
    group.Open();
    m_Manager->FlushCommands();
    EXPECT_FALSE(m_Manager->IsUpdateBusy());
    EXPECT_EQ(m_Manager->GetWorker().GetLights().directional.size(), 1u);
    // The update that ran before the light saw none of it.
    EXPECT_EQ(Exitance()[0].x, 0.0f);
    RunUpdates(1);
    EXPECT_NEAR(Exitance()[0].x, kAlbedoA, 1e-5f);
    m_Manager->ReleaseSystemSolutionSpaces(&m_Space, 1);
    // TearDown would otherwise release the space through the manager pointer, which is cleared
    // below.
    m_Space = nullptr;
    EXPECT_EQ(m_Output0.m_Releases, 1);
    EXPECT_EQ(m_Output1.m_Releases, 1);
    // Released here and not in TearDown, because the manager uses a thread group that is destroyed
    // when this test body ends.
    m_Manager->Release();
    m_Manager = nullptr;
    EXPECT_EQ(group.stops.load(), 1);
}
} // namespace
