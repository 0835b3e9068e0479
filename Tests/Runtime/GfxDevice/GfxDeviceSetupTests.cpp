/*
 * Runs graphics device start-up and shutdown against recording back-ends registered for GLES and
 * Metal. A typical path parses a command line, derives the threading option from it, selects a
 * rendering API, then calls InitializeGfxDevice and inspects the globals it leaves. The API,
 * option, mode, command line and factories are process-wide, so the fixture resets them after each
 * test. The globals name the back-end itself in direct mode and a client in front of it otherwise.
 * The last tests bypass the factories and check ownership, renderer and capability rules directly.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "Runtime/Foundation/Startup/CommandLine.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Player/Startup/ClassRegistrationList.h"
#include "Runtime/Foundation/Containers/EngineCallbackTable.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Platform/Shell/RenderingAPI.h"
#include "Runtime/Objects/PlayerLoopCallbacks.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/GfxDevice/RenderSurfaceOwnerMap.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Common/RecordingGfxDevice.h"

namespace
{
// A back-end as the factories make one: with display surfaces, allocated under the device label.
class FactoryDevice : public RecordingGfxDevice
{
public:
    explicit FactoryDevice(GfxDeviceRenderer renderer)
    {
        m_Renderer = renderer;
        CreateBackBuffer(640, 480);
        s_Live++;
    }
    ~FactoryDevice() override
    {
        ReleaseBackBuffer();
        s_Live--;
    }
    // Constructions minus destructions. A back-end may sit behind a client, out of the test's
    // reach, so a return to zero is how a test sees that it was really destroyed.
    static int s_Live;
};
int FactoryDevice::s_Live = 0;

std::vector<GfxDeviceRenderer> g_FactoryCalls;
bool g_FactoryFails = false;

// Serves both factory slots, so the recorded renderer is what tells a GLES request from a Metal
// one. The request is noted before the failure switch is read, which separates a factory that
// returned null from one that was not asked.
GfxDevice* MakeDevice(GfxDeviceRenderer renderer)
{
    g_FactoryCalls.push_back(renderer);
    if (g_FactoryFails)
        return nullptr;
    // The label must match the one given to TAVIX_DELETE, as in the secondary device test.
    return TAVIX_NEW(FactoryDevice, MemoryLabel::GfxDevice, renderer);
}

int g_BeforeCreation = 0;
int g_CapsReady = 0;
void CountBeforeCreation() { g_BeforeCreation++; }
void CountCapsReady() { g_CapsReady++; }

class GfxDeviceSetupTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // A device left by an earlier test would upset the counts and presence checks, so the test
        // body is skipped in that case. TearDown still runs.
        ASSERT_FALSE(IsGfxDevicePresent());
        g_FactoryCalls.clear();
        g_FactoryFails = false;
        g_BeforeCreation = g_CapsReady = 0;
        SetGfxDeviceFactory(kGfxBackEndGLES, &MakeDevice);
        SetGfxDeviceFactory(kGfxBackEndMetal, &MakeDevice);
        EngineCallbackTable::Instance().beforeGfxDeviceCreationCallbacks().Register(&CountBeforeCreation, nullptr, nullptr);
        EngineCallbackTable::Instance().graphicsCapsReadyCallbacks().Register(&CountCapsReady, nullptr, nullptr);
    }
    void TearDown() override
    {
        // Must come before the live count is checked. Tests that already destroyed their device,
        // or made none, pass through here too, so the call has to accept having nothing to
        // destroy.
        DestroyGfxDevice();
        EXPECT_EQ(FactoryDevice::s_Live, 0);
        SetGfxDeviceFactory(kGfxBackEndGLES, nullptr);
        SetGfxDeviceFactory(kGfxBackEndMetal, nullptr);
        EngineCallbackTable::Instance().beforeGfxDeviceCreationCallbacks().Unregister(&CountBeforeCreation, nullptr);
        EngineCallbackTable::Instance().graphicsCapsReadyCallbacks().Unregister(&CountCapsReady, nullptr);
        // These settings outlive the fixture; a forced option or selected API left here would
        // change which device the next test gets.
        SetSelectedRenderingAPI(kRenderingAPINone);
        SetGfxThreadingOption(kGfxThreadingNotForced);
        SetGfxThreadingMode(kGfxThreadingModeDirect);
        SetupCommandLine(0, nullptr);
    }

    // Builds an argv-style array with the program name in slot 0, so one option gives a count of
    // 2. The casts only satisfy the char** parameter.
    void UseArguments(std::vector<const char*> arguments)
    {
        m_Arguments.clear();
        m_Arguments.push_back(const_cast<char*>("tavix-player"));
        for (const char* argument : arguments)
            m_Arguments.push_back(const_cast<char*>(argument));
        SetupCommandLine(static_cast<int>(m_Arguments.size()), m_Arguments.data());
    }

    // A member, not a local of UseArguments, so the pointer array handed to SetupCommandLine lives
    // until the fixture is destroyed.
    std::vector<char*> m_Arguments;
};

// When several options are given, direct beats st and st beats mt, whatever their order on the
// command line. The fourth row also shows that case is ignored: "-FORCE-GFX-ST" comes first, yet
// the last argument decides.
TEST_F(GfxDeviceSetupTest, ThreadingOptionsInPriorityOrder)
{
    struct Case
    {
        std::vector<const char*> arguments;
        GfxThreadingOption option;
    };
    const Case cases[] = {
        {{}, kGfxThreadingNotForced},
        {{"-force-gfx-mt"}, kGfxThreadingForceThreaded},
        {{"-force-gfx-mt", "-force-gfx-st"}, kGfxThreadingForceClient},
        {{"-FORCE-GFX-ST", "-force-gfx-mt", "-force-gfx-direct"}, kGfxThreadingForceDirect},
        {{"-force-gfx-jobs"}, kGfxThreadingNotForced},
    };
    for (const Case& c : cases)
    {
        // Without the reset, the last row, which expects no forcing, would start from the
        // ForceDirect of the row before it.
        SetGfxThreadingOption(kGfxThreadingNotForced);
        UseArguments(c.arguments);
        ChooseGfxThreadingMode();
        EXPECT_EQ(GetGfxThreadingOption(), c.option) << c.arguments.size();
    }
}

TEST_F(GfxDeviceSetupTest, OpenGLESRunsDirectEvenWhenThreadingIsForced)
{
    UseArguments({"-force-gfx-mt"});
    ChooseGfxThreadingMode();
    // The renderer handed to the factory follows from this selection, so it has to be made before
    // InitializeGfxDevice.
    SetSelectedRenderingAPI(kRenderingAPIOpenGLES3);

    GfxDevice* device = InitializeGfxDevice(0);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(g_FactoryCalls, (std::vector<GfxDeviceRenderer>{kGfxRendererOpenGLES3x}));
    EXPECT_TRUE(IsGfxDevicePresent());
    EXPECT_EQ(&GetGfxDevice(), device);
    // No client exists in direct mode, so both accessors must give the same object.
    EXPECT_EQ(&GetRealGfxDevice(), device);
    EXPECT_EQ(GetGfxThreadingMode(), kGfxThreadingModeDirect);
    EXPECT_EQ(g_BeforeCreation, 1);
    EXPECT_EQ(g_CapsReady, 1);
    EXPECT_NE(GetTextureIdMap(), nullptr);
    EXPECT_TRUE(IsRenderSurfaceOwnerMapCreated());
    EXPECT_EQ(GetPlayerLoopCallbacks().entries[kLoopGeometryJobFences], &GfxDeviceFrameHook);

    // The back buffer became the active target.
    FactoryDevice& recording = static_cast<FactoryDevice&>(*device);
    EXPECT_EQ(recording.CountCalls("SetRenderTargets"), 1u);
    EXPECT_EQ(recording.activeTargets.color[0], device->GetBackBufferColorSurface());
    EXPECT_EQ(recording.activeTargets.depth, device->GetBackBufferDepthSurface());
    EXPECT_EQ(recording.activeTargets.cubemapFace, -1);

    // Direct mode: any thread passes the owner check, as no back-end sits behind a client.
    bool otherThreadOwns = false;
    // The join makes the other thread's write visible before the flag is read.
    std::thread([&] { otherThreadOwns = GetRealGfxDeviceOwnerCheck(); }).join();
    EXPECT_TRUE(otherThreadOwns);

    // The frame hook waits for the device's pending fences.
    device->AddPendingJobFence(JobTicket());
    GetPlayerLoopCallbacks().entries[kLoopGeometryJobFences]();
    EXPECT_EQ(device->GetPendingJobFenceCount(), 0u);

    // Destroyed here and not left to TearDown, so that the removal of the map, the owner map and
    // the frame hook can be checked.
    DestroyGfxDevice();
    EXPECT_FALSE(IsGfxDevicePresent());
    EXPECT_EQ(GetTextureIdMap(), nullptr);
    EXPECT_FALSE(IsRenderSurfaceOwnerMapCreated());
    EXPECT_EQ(GetPlayerLoopCallbacks().entries[kLoopGeometryJobFences], nullptr);
    DestroyGfxDevice(); // no device: nothing
}

TEST_F(GfxDeviceSetupTest, RenderersAndFailures)
{
    // Unsupported API: renderer 4, no factory is asked.
    SetSelectedRenderingAPI(kRenderingAPINone);
    EXPECT_EQ(InitializeGfxDevice(0), nullptr);
    EXPECT_TRUE(g_FactoryCalls.empty());
    EXPECT_FALSE(IsGfxDevicePresent());

    // A failing factory: null, and nothing is installed.
    SetSelectedRenderingAPI(kRenderingAPIOpenGLES2);
    g_FactoryFails = true;
    EXPECT_EQ(InitializeGfxDevice(0), nullptr);
    // Proves that the factory was reached, so the null result above comes from its failure and not
    // from an unsupported API as in the first half.
    EXPECT_EQ(g_FactoryCalls, (std::vector<GfxDeviceRenderer>{kGfxRendererOpenGLES20}));
    EXPECT_FALSE(IsGfxDevicePresent());
    EXPECT_EQ(GetTextureIdMap(), nullptr);
    EXPECT_EQ(GetPlayerLoopCallbacks().entries[kLoopGeometryJobFences], nullptr);
}

TEST_F(GfxDeviceSetupTest, MetalGoesThroughTheClientUnlessForcedDirect)
{
    SetSelectedRenderingAPI(kRenderingAPIMetal);
    for (GfxThreadingOption option : {kGfxThreadingForceThreaded, kGfxThreadingForceClient})
    {
        // The client in front, its worker owning the back-end (on its own thread when threaded).
        SetGfxThreadingOption(option);
        // Has to exist before InitializeGfxDevice, since the line it looks for is printed while
        // the client is created.
        ConsoleCapture console;
        GfxDevice* client = InitializeGfxDevice(0);
        ASSERT_NE(client, nullptr);
        const bool threaded = option == kGfxThreadingForceThreaded;
        EXPECT_NE(console.Text().find(threaded ? "creating device client; threaded=1" : "creating device client; threaded=0"),
                  std::string::npos);
        EXPECT_EQ(GetGfxThreadingMode(), threaded ? kGfxThreadingModeThreaded : kGfxThreadingModeNonThreaded);
        EXPECT_EQ(&GetGfxDevice(), client);
        // The real device is the back-end behind the client, so the two accessors must now differ,
        // unlike in direct mode.
        EXPECT_NE(&GetRealGfxDevice(), client);
        EXPECT_EQ(GetRealGfxDevice().GetRenderer(), kGfxRendererMetal);
        EXPECT_EQ(client->GetRenderer(), kGfxRendererMetal) << "the client takes the back-end's renderer";
        EXPECT_EQ(g_FactoryCalls, (std::vector<GfxDeviceRenderer>{kGfxRendererMetal}));
        // Each pass needs to start with no device installed. Destroying the client must also take
        // the back-end with it and put the mode back to direct.
        DestroyGfxDevice();
        EXPECT_EQ(FactoryDevice::s_Live, 0) << "the worker destroyed the back-end";
        EXPECT_EQ(GetGfxThreadingMode(), kGfxThreadingModeDirect);
        // The next pass again expects exactly one recorded request.
        g_FactoryCalls.clear();
    }
    SetGfxThreadingOption(kGfxThreadingNotForced);

    // A back-end that cannot be made: no client is left behind.
    g_FactoryFails = true;
    EXPECT_EQ(InitializeGfxDevice(0), nullptr);
    // The mode is checked as well as the pointer, because a threaded mode left standing with no
    // device would carry over into the next creation.
    EXPECT_EQ(GetGfxThreadingMode(), kGfxThreadingModeDirect);
    EXPECT_FALSE(IsGfxDevicePresent());
    g_FactoryFails = false;

    UseArguments({"-force-gfx-direct"});
    ChooseGfxThreadingMode();
    GfxDevice* device = InitializeGfxDevice(0);
    ASSERT_NE(device, nullptr);
    // With direct forced, the same renderer that went through a client above is used without one.
    EXPECT_EQ(device->GetRenderer(), kGfxRendererMetal);
    EXPECT_EQ(GetGfxThreadingMode(), kGfxThreadingModeDirect);
}

TEST_F(GfxDeviceSetupTest, ForceGfxJobsTurnsOnTheSettingOnly)
{
    // The engine start's class steps, which this executable runs only here.
    RegisterAllNativeClasses();
    GetTypeRegistry().InitializeAllTypes();
    InitManagerSlotTypes();
    // Comes after the three class steps above, which prepare the types that object creation relies
    // on.
    PlayerSettings* settings = NewObject<PlayerSettings>();
    ASSERT_NE(settings, nullptr);
    // The jobs option is stored in this object, so it has to sit in its slot before the threading
    // mode is chosen and the device is made.
    SetManagerBySlot(kPlayerSettingsSlot, settings);
    UseArguments({"-force-gfx-jobs"});
    ChooseGfxThreadingMode();
    SetSelectedRenderingAPI(kRenderingAPIOpenGLES3);

    ASSERT_NE(InitializeGfxDevice(0), nullptr);
    EXPECT_TRUE(settings->graphicsJobs);
    EXPECT_EQ(GetGfxThreadingOption(), kGfxThreadingNotForced);
    EXPECT_EQ(GetGfxThreadingMode(), kGfxThreadingModeDirect);

    // The slot is emptied before the object is freed, so that nothing can reach it there
    // afterwards. TearDown destroys the device later, when the settings are already gone.
    SetManagerBySlot(kPlayerSettingsSlot, nullptr);
    DestroyAndFreeObject(settings);
}

TEST_F(GfxDeviceSetupTest, SecondaryDevicesAreReturnedButNotInstalled)
{
    SetSelectedRenderingAPI(kRenderingAPIOpenGLES3);
    GfxDevice* device = InitializeGfxDevice(kGfxCreateSecondary);
    ASSERT_NE(device, nullptr);
    EXPECT_FALSE(IsGfxDevicePresent());
    EXPECT_EQ(g_BeforeCreation, 0);
    EXPECT_EQ(g_CapsReady, 1) << "only the caps are finished";
    EXPECT_EQ(GetTextureIdMap(), nullptr);
    // The caller owns a secondary device. DestroyGfxDevice in TearDown finds none installed, so
    // without this line the live count would stay at 1.
    TAVIX_DELETE(device, MemoryLabel::GfxDevice);
}

// Uses two devices on the stack in place of factories and a worker, so that only the owner thread
// rule is tested.
TEST(GfxDeviceOwner, OnlyTheOwnerThreadMayCallABackEndBehindAClient)
{
    RecordingGfxDevice client;
    RecordingGfxDevice backEnd;
    SetGfxDevice(&client);
    SetRealGfxDevice(&backEnd);
    EXPECT_EQ(&GetRealGfxDevice(), &backEnd);
    EXPECT_EQ(&GetGfxDevice(), &client);
    EXPECT_TRUE(GetRealGfxDeviceOwnerCheck());
    // Starts as the opposite of the expected answer, so a check that never ran would fail the
    // test.
    bool otherOwns = true;
    std::thread([&] { otherOwns = GetRealGfxDeviceOwnerCheck(); }).join();
    EXPECT_FALSE(otherOwns);

    // A render thread takes ownership; the main thread no longer passes.
    std::thread([&] {
        SetRealGfxDeviceOwnerThread();
        otherOwns = GetRealGfxDeviceOwnerCheck();
    }).join();
    EXPECT_TRUE(otherOwns);
    EXPECT_FALSE(GetRealGfxDeviceOwnerCheck());

    // Both globals point at locals of this test and must be cleared before it returns; the fixture
    // also refuses to start while a device is present.
    SetRealGfxDevice(nullptr);
    SetGfxDevice(nullptr);
    EXPECT_FALSE(IsGfxDevicePresent());
}

TEST(GfxDeviceRendererMask, OnlyMetalMayUseTheClient)
{
    EXPECT_TRUE(GfxRendererMayUseClient(kGfxRendererMetal));
    EXPECT_FALSE(GfxRendererMayUseClient(kGfxRendererOpenGLES20));
    EXPECT_FALSE(GfxRendererMayUseClient(kGfxRendererOpenGLES3x));
    EXPECT_FALSE(GfxRendererMayUseClient(kGfxRendererNull));
    // The raw value 1 is accepted besides Metal, while 0 and 22 are refused.
    EXPECT_TRUE(GfxRendererMayUseClient(static_cast<GfxDeviceRenderer>(1)));
    EXPECT_FALSE(GfxRendererMayUseClient(static_cast<GfxDeviceRenderer>(0)));
    EXPECT_FALSE(GfxRendererMayUseClient(static_cast<GfxDeviceRenderer>(22)));
}

// The requirement needs the features, a sufficient shader level and enough memory together. Level
// 30 passes and 25 fails; 450 MB passes and 449 fails. A size of 0 passes although it is below the
// limit, so it does not count as too little memory.
TEST(GraphicsCaps, FinishingDerivesTheGpuRequirement)
{
    // The global caps are copied here and put back at the end, so that changes made while
    // finishing do not reach later tests.
    const GraphicsCaps saved = GetGraphicsCaps();
    struct Case
    {
        int shaderLevel;
        bool features;
        int memoryMB;
        bool meets;
    };
    const Case cases[] = {{30, true, 450, true}, {30, true, 0, true}, {30, true, 449, false}, {25, true, 1024, false}, {35, false, 1024, false}};
    for (const Case& c : cases)
    {
        GraphicsCaps caps;
        caps.shaderLevel = c.shaderLevel;
        caps.hasRequiredFeatures = c.features;
        caps.videoMemoryMB = c.memoryMB;
        FinishGraphicsCaps(caps);
        EXPECT_EQ(caps.meetsGpuRequirements, c.meets) << c.shaderLevel << " " << c.memoryMB;
    }
    GetGraphicsCaps() = saved;
}
} // namespace
