/*
 * Runs the kit's parallel step on an HLRTThreadGroup and checks which thread wrote the output, how
 * many threads were started and that no kit block stays live. The fixture writes the facing
 * patches to bytes, reads them back as a workspace and a core, and builds a manager on the group a
 * test passes in. Tests update, flush, read the output, stop the manager and only then release the
 * group. The last test leaves the manager out and drives a Worker directly with a limiter.
 */
#include <gtest/gtest.h>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GI/Realtime/HLRTManager.h"
#include "Runtime/GI/Realtime/HLRTThreadGroup.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Platform/GIKit/GIKitFixtures.h"

namespace
{
using namespace GIKitFixtures;

// The facing patches in an engine update manager whose parallel step runs on the thread group.
class HLRTManagerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_WorkspaceBytes = Bytes(&WriteInputWorkspace, FacingPatchesWorkspace());
        m_CoreBytes = Bytes(&WriteRadSystemCore, FacingPatchesCore());
        MemoryGeoStream ws(m_WorkspaceBytes), core(m_CoreBytes);
        m_Workspace = ReadInputWorkspace(ws, kAllSections);
        m_Core = ReadRadSystemCore(core, 0x4);
        ASSERT_NE(m_Core, nullptr);
    }
    void TearDown() override
    {
        // By now the test must have called Stop, since the system and the solution space were
        // built on this workspace and core.
        ReleaseInputWorkspace(m_Workspace);
        ReleaseRadSystemCore(m_Core);
        EXPECT_EQ(m_Allocator.Live(), 0);
    }
    // A manager on a group of the given size; the system lit from above with irradiance 1.
    HLRTManager* StartManager(HLRTThreadGroup* group)
    {
        // The group is handed over through the properties, and the manager starts its threads
        // itself. One manager at a time: m_Space holds a single solution space.
        UpdateManagerProperties properties;
        properties.m_ThreadGroup = group;
        HLRTManager* manager = KitNew<HLRTManager>("HLRTManager (properties)", properties);
        BaseSystem* system = manager->AllocateSystem(m_Workspace, nullptr, 1);
        EXPECT_NE(dynamic_cast<AtlasedSystem*>(system), nullptr);
        EXPECT_EQ(static_cast<AtlasedSystem*>(system)->m_AtlasTextures, nullptr);
        EXPECT_EQ(static_cast<CpuSystem*>(system)->GetPrecisionHint(), 0);
        // The second output has no texture, so the first is the one to look at.
        IGpuTexture* textures[2] = {&m_Output, nullptr};
        m_Space = manager->AllocateSystemSolutionSpace(m_Core, textures, 6);
        manager->UpdateLight(GeoGuid{1, 1}, DirectionalLight{{0, -1, 0, 0}, {1, 1, 1, 1}});
        return manager;
    }
    void Stop(HLRTManager* manager)
    {
        // The solution space goes back while the manager still exists; releasing the manager first
        // would leave nobody to take it.
        manager->ReleaseSystemSolutionSpaces(&m_Space, 1);
        manager->Release();
    }

    ScopedKitAllocator m_Allocator;
    std::vector<uint8_t> m_WorkspaceBytes, m_CoreBytes;
    InputWorkspace* m_Workspace = nullptr;
    RadSystemCore* m_Core = nullptr;
    SolutionSpace* m_Space = nullptr;
    MemoryOutputTexture m_Output{2, 1};
};

TEST_F(HLRTManagerTest, OneWorkerRunsTheParallelStepAndExecuteWaitsForIt)
{
    ConsoleCapture console;
    HLRTThreadGroup* group = TAVIX_NEW(HLRTThreadGroup, MemoryLabel::GI, 1);
    HLRTManager* manager = StartManager(group);
    EXPECT_EQ(console.Count("Setting up 1 worker threads for the GI kit.\n"), 1u);
    // Two rounds are needed: the first gives A its exitance and the second carries it over to B's
    // texel. The flush waits for the work, so the texture can be read afterwards.
    for (int i = 0; i < 2; ++i)
    {
        ASSERT_TRUE(manager->Update());
        manager->FlushCommands();
    }
    // The texture notes the name of the thread that wrote it, which shows the work ran on the
    // group and not on the calling thread.
    EXPECT_EQ(m_Output.m_Writer, HLRTThreadGroup::kWorkerThreadName);
    EXPECT_NEAR(DecodeRgbm(m_Output.Texel(1)).x, kAlbedoA * kFormFactor, 0.01f);
    Stop(manager);
    EXPECT_EQ(console.Count("  Thread -> id: "), 1u);
    EXPECT_EQ(console.Count(" -> priority: 1 \n"), 1u);
    group->Release();
}

TEST_F(HLRTManagerTest, StartingTwiceReplacesTheThreads)
{
    ConsoleCapture console;
    HLRTThreadGroup* group = TAVIX_NEW(HLRTThreadGroup, MemoryLabel::GI, 3);
    group->StartThreads();
    HLRTManager* manager = StartManager(group); // the kit starts the group again
    EXPECT_EQ(console.Count("Setting up 3 worker threads for the GI kit.\n"), 2u);
    ASSERT_TRUE(manager->Update());
    manager->FlushCommands();
    EXPECT_EQ(m_Output.m_Writer, HLRTThreadGroup::kWorkerThreadName);
    EXPECT_TRUE(manager->IsNewOutputAvailable(m_Space));
    EXPECT_NEAR(manager->GetWorker().FindSystem(kSystemGuid)->GetClusterExitance()[0].x, kAlbedoA, 1e-5f);
    Stop(manager);
    // Two starts of 3 threads each make 6 lines, so the first set was really replaced and not
    // kept.
    EXPECT_EQ(console.Count(" -> priority: 1 \n"), 6u);
    group->Release();
}

TEST(HLRTThreadGroup, StoppingOrDestroyingWithoutStartingFreesNothingAndReturns)
{
    HLRTThreadGroup* group = TAVIX_NEW(HLRTThreadGroup, MemoryLabel::GI, 2);
    EXPECT_EQ(group->GetNumThreads(), 2);
    group->StopThreads();
    group->Release();
    // Never started and destroyed at the end of the scope, so the destructor has to cope with a
    // group that has no threads.
    HLRTThreadGroup never(4);
}
} // namespace

namespace
{
// Gives a fixed answer and counts how often it is asked. The count is read once RunUpdate has
// returned.
class CountingLimiter : public GIKit::ILimiter
{
public:
    explicit CountingLimiter(bool stop) : m_Stop(stop) {}
    bool ShouldStop() override
    {
        ++m_Asked;
        return m_Stop;
    }
    bool m_Stop;
    int m_Asked = 0;
};

TEST(HLRTWorkerTask, ALimiterEndsTheWorkersShareAndTheUpdateStillFinishes)
{
    ScopedKitAllocator allocator;
    std::vector<std::vector<uint8_t>> bytes;
    std::vector<InputWorkspace*> workspaces;
    HLRTThreadGroup group(1);
    group.StartThreads();
    CountingLimiter stop(true);
    {
        Worker worker(&group);
        worker.m_Limiter = &stop;
        for (uint64_t i = 0; i < 3; ++i)
        {
            InputWorkspaceSource source = FacingPatchesWorkspace();
            // Guids {1, 0} to {3, 0} keep three copies of the same patches apart, so each can be
            // looked up afterwards.
            source.guid = GeoGuid{i + 1, 0};
            bytes.push_back(Bytes(&WriteInputWorkspace, source));
            MemoryGeoStream stream(bytes.back());
            workspaces.push_back(ReadInputWorkspace(stream, kAllSections));
            worker.AddSystem(KitNew<CpuSystem>("CpuSystem", workspaces.back(), nullptr, 0));
        }
        worker.UpdateLight(GeoGuid{9, 9}, DirectionalLight{{0, -1, 0, 0}, {1, 1, 1, 1}});
        worker.RunUpdate();
        EXPECT_EQ(stop.m_Asked, 2) << "one step of each phase on the worker thread, then the limiter ended it";
        // The single worker thread did one step per phase, yet all three systems hold the full
        // exitance: the rest of the work was done outside its share.
        for (uint64_t i = 1; i <= 3; ++i)
            EXPECT_FLOAT_EQ(worker.FindSystem(GeoGuid{i, 0})->GetClusterExitance()[0].x, kAlbedoA) << i;
    }
    group.StopThreads();
    for (InputWorkspace* ws : workspaces)
        ReleaseInputWorkspace(ws);
    EXPECT_EQ(allocator.Live(), 0);
}
} // namespace
