/*
 * Starts the manager against the kit and follows it through output choice, fallbacks, restarts,
 * pauses, scheduling and device changes. OnAfterLoad applies the settings and starts the kit, Mix
 * then advances the DSP clock in whole blocks, and the tests compare ticks, groups and log text.
 * Output devices come from AddManualDriver, so a test decides which ones exist and which fail. The
 * last two tests use no manager and call the error report, memory and file callbacks directly.
 */
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "Runtime/Audio/AudioKitCallbacks.h"
#include "Runtime/Audio/AudioModule.h"
#include "Runtime/Audio/DSPClockInfo.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Audio/AudioTestSupport.h"

using namespace AudioKit;

namespace
{
std::string GroupName(ChannelGroup* group)
{
    char name[64] = {};
    group->getName(name, sizeof(name));
    return name;
}

// Stays null if the kit sets no parent.
ChannelGroup* ParentOf(ChannelGroup* group)
{
    ChannelGroup* parent = nullptr;
    group->getParentGroup(&parent);
    return parent;
}
} // namespace

TEST_F(AudioManagerTest, StartsOnTheNoSoundOutputWithTheGroupTreeAndCountsTheClock)
{
    m_Manager->OnAfterLoad(0);
    ASSERT_NE(m_Manager->GetFMODSystem(), nullptr);
    EXPECT_FALSE(m_Manager->IsAudioDisabled());
    // Starts at a value the test does not expect, so a call that leaves it unset is noticed.
    int output = -1;
    m_Manager->GetFMODSystem()->getOutput(&output);
    EXPECT_EQ(output, kOutputNoSound) << "no driver: the no-sound output";

    ChannelGroup* master = m_Manager->GetChannelGroup_FMODMaster();
    EXPECT_EQ(GroupName(m_Manager->GetChannelGroup_FX_IgnoreVolume()), "FX_IgnoreVol");
    EXPECT_EQ(GroupName(m_Manager->GetChannelGroup_FX_UseVolume()), "FX_UseVol");
    EXPECT_EQ(GroupName(m_Manager->GetChannelGroup_NoFX_IgnoreVolume()), "NoFX_IgnoreVol");
    EXPECT_EQ(GroupName(m_Manager->GetChannelGroup_NoFX_UseVolume()), "NoFX_UseVol");
    EXPECT_EQ(ParentOf(m_Manager->GetChannelGroup_FX_IgnoreVolume()), master);
    // The groups that use the volume sit below their counterparts that ignore it, so the master
    // volume set on the lower group leaves the upper one alone.
    EXPECT_EQ(ParentOf(m_Manager->GetChannelGroup_FX_UseVolume()), m_Manager->GetChannelGroup_FX_IgnoreVolume());
    EXPECT_EQ(ParentOf(m_Manager->GetChannelGroup_NoFX_IgnoreVolume()), master);
    EXPECT_EQ(ParentOf(m_Manager->GetChannelGroup_NoFX_UseVolume()), m_Manager->GetChannelGroup_NoFX_IgnoreVolume());

    DSP* head = nullptr;
    master->getDSPHead(&head);
    EXPECT_EQ(head, m_Manager->GetMasterDSP());
    char name[32] = {};
    head->getInfo(name, nullptr, nullptr, nullptr, nullptr);
    EXPECT_STREQ(name, "MasterDSP");

    // The default block is 1024 frames: 3000 frames mix three blocks.
    const uint64_t start = GetDSPClockInfo().dspClock.load();
    Mix(3000);
    EXPECT_EQ(m_Manager->GetDSPClock(), 3072u);
    EXPECT_EQ(GetDSPClockInfo().dspClock.load() - start, 3072u) << "MasterDSP counts every block";
    EXPECT_EQ(GetDSPClockInfo().sampleRate.load(), 48000u);
    EXPECT_EQ(GetDSPClockInfo().bufferLength.load(), 1024u);
    EXPECT_EQ(m_Manager->GetAppliedConfiguration().virtualVoiceCount, 512);
    EXPECT_EQ(m_Manager->GetFMODSystem()->getVirtualChannelCount(), 512);
}

TEST_F(AudioManagerTest, DisabledAudioMakesNoKitSystem)
{
    m_Manager->SetDisableAudio(true);
    m_Manager->OnAfterLoad(0);
    EXPECT_FALSE(m_Manager->InitFMOD());
    EXPECT_EQ(m_Manager->GetFMODSystem(), nullptr);
    EXPECT_EQ(m_Manager->GetDSPClock(), 0u);
    AudioModule module;
    EXPECT_TRUE(module.IsAudioDisabled());
    // With the slot empty the module has no manager to ask; it then answers as if audio were
    // disabled. The slot is given back at the end of the test.
    SetManagerBySlot(kAudioManagerSlot, nullptr);
    EXPECT_TRUE(module.IsAudioDisabled()) << "no manager";
    EXPECT_EQ(module.GetOutputDeviceCount(), 0);
    EXPECT_FALSE(module.SelectOutputDevice(nullptr));
    SetManagerBySlot(kAudioManagerSlot, m_Manager);
}

TEST_F(AudioManagerTest, DeviceSpeakerModeAndRateFallBacks)
{
    // A setting of 0 for the rate takes the device's rate. A rate below the device's is kept, as
    // with 22050 on a 48000 Hz device.
    struct Case
    {
        int deviceMode;
        int deviceRate;
        int settingMode;
        int settingRate;
        int wantMode;
        int wantRate;
        bool warning;
    };
    const Case cases[] = {
        {kSpeakerModeStereo, 48000, 5, 0, kSpeakerModeStereo, 48000, false},        // lowered to the device's mode
        {kSpeakerModeQuad, 44100, 7, 0, kSpeakerModeEncodedStereo, 44100, false},   // 7 is never lowered
        {kSpeakerModeMono, 48000, 7, 0, kSpeakerModeStereo, 48000, true},           // refused: stereo
        {kSpeakerMode5Point1, 48000, 5, 4000, 5, 48000, false},                     // refused rate: device rate
        {kSpeakerModeStereo, 44100, 2, 100000, kSpeakerModeStereo, 44100, false},   // 96000 is above the device
        {kSpeakerModeStereo, 48000, 2, 22050, kSpeakerModeStereo, 22050, false},
    };
    for (const Case& c : cases)
    {
        AddManualDriver(Driver("device", 7, c.deviceMode, c.deviceRate));
        // Each row gets a manager of its own, so that the kit starts from nothing on that row's
        // device. It goes into the slot before it starts, since lookups by slot would otherwise
        // reach m_Manager.
        AudioManager* manager = NewObject<AudioManager>();
        manager->Reset();
        SetManagerBySlot(kAudioManagerSlot, manager);
        manager->SetDefaultSpeakerMode(c.settingMode);
        manager->SetSampleRate(c.settingRate);
        LogCapture log;
        manager->OnAfterLoad(0);
        ASSERT_NE(manager->GetFMODSystem(), nullptr);
        int mode = -1;
        manager->GetFMODSystem()->getSpeakerMode(&mode);
        int rate = 0;
        manager->GetFMODSystem()->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr);
        EXPECT_EQ(mode, c.wantMode) << c.settingMode << " on " << c.deviceMode;
        EXPECT_EQ(rate, c.wantRate) << c.settingRate;
        // Only the refused mode 7 on a mono device warns; lowering 5 to the device's stereo is
        // silent.
        EXPECT_EQ(log.CountContaining("FMOD could not set speaker mode to the one specified in the project settings. "
                                      "Falling back to stereo.",
                                      kLogTypeWarning),
                  c.warning ? 1u : 0u);
        int output = -1;
        manager->GetFMODSystem()->getOutput(&output);
        EXPECT_EQ(output, kOutputAutoDetect) << "a driver exists: it is used";
        // The manager, and with it the running system, goes before the device it plays on.
        DestroyAndFreeObject(manager);
        ClearManualDrivers();
    }
    SetManagerBySlot(kAudioManagerSlot, m_Manager);
}

TEST_F(AudioManagerTest, AFailedDeviceStartFallsBackToTheNullOutputAndABadBufferSizeDisablesAudio)
{
    // The last argument makes this device fail when it is initialized.
    AddManualDriver(Driver("broken", 3, kSpeakerModeStereo, 48000, true));
    LogCapture log;
    m_Manager->OnAfterLoad(0);
    ASSERT_NE(m_Manager->GetFMODSystem(), nullptr);
    EXPECT_EQ(log.CountContaining("FMOD failed to initialize the output device, attempting to initialize the null output.",
                                  kLogTypeError),
              1u);
    int output = -1;
    m_Manager->GetFMODSystem()->getOutput(&output);
    EXPECT_EQ(output, kOutputNoSound);
    // The system is usable after the fallback: it still mixes on the null output.
    Mix(16);

    // A stored buffer size the kit refuses: the start fails and audio stays off.
    AudioManager* manager = NewObject<AudioManager>();
    manager->Reset();
    manager->SetDSPBufferSize(8);
    SetManagerBySlot(kAudioManagerSlot, manager);
    manager->OnAfterLoad(0);
    EXPECT_EQ(manager->GetFMODSystem(), nullptr);
    // Nobody called SetDisableAudio here; the failed start alone makes the manager report audio as
    // disabled.
    EXPECT_TRUE(manager->IsAudioDisabled());
    EXPECT_EQ(log.CountContaining("FMOD failed to set DSP Buffer size ... An invalid parameter was passed to this function."), 1u);
    EXPECT_EQ(manager->GetLastFMODResult(), kErrInvalidParam);
    manager->OnAfterLoad(0);
    EXPECT_EQ(manager->GetFMODSystem(), nullptr) << "stays off until the settings are loaded again";
    DestroyAndFreeObject(manager);
    SetManagerBySlot(kAudioManagerSlot, m_Manager);
}

TEST_F(AudioManagerTest, ReloadRestartsTheKitOnlyForSettingsThatNeedIt)
{
    int changes = 0;
    // The lambda captures nothing, so it converts to a plain function pointer. The counter reaches
    // it as user data.
    auto count = [](void* counter) { ++*static_cast<int*>(counter); };
    GetAudioConfigurationChangedCallbacks().Register(nullptr, static_cast<void (*)(void*)>(count), &changes);
    m_Manager->OnAfterLoad(0);
    // Two blocks of 1024 move the clock to 2048, so that a restart would show as a clock of 0.
    Mix(2048);
    AudioKit::System* system = m_Manager->GetFMODSystem();

    m_Manager->SetVolume(0.5f);
    m_Manager->SetRolloffScale(3.0f);
    AudioModule module;
    module.ReloadSettings(0);
    EXPECT_EQ(m_Manager->GetDSPClock(), 2048u) << "no restart";
    float volume = 0.0f;
    m_Manager->GetChannelGroup_FX_UseVolume()->getVolume(&volume);
    EXPECT_EQ(volume, 0.5f);
    m_Manager->GetChannelGroup_NoFX_UseVolume()->getVolume(&volume);
    EXPECT_EQ(volume, 0.5f);
    m_Manager->GetChannelGroup_FX_IgnoreVolume()->getVolume(&volume);
    // This group is the parent of the one that uses the volume. It stays at 1, or the volume would
    // be applied twice.
    EXPECT_EQ(volume, 1.0f);
    float doppler = -1.0f;
    float rolloff = 0.0f;
    system->get3DSettings(&doppler, nullptr, &rolloff);
    EXPECT_EQ(doppler, 0.0f);
    EXPECT_EQ(rolloff, 3.0f);
    EXPECT_EQ(changes, 0);

    // The sample rate cannot be changed on a running system, so this reload stops the kit and
    // starts it again. The groups are made anew, and the volume of 0.5 has to be set on them
    // again.
    m_Manager->SetSampleRate(44100);
    module.ReloadSettings(0);
    EXPECT_EQ(m_Manager->GetFMODSystem(), system) << "the system object is kept";
    EXPECT_EQ(m_Manager->GetDSPClock(), 0u) << "restarted";
    EXPECT_EQ(Rate(), 44100);
    EXPECT_EQ(changes, 1);
    m_Manager->GetChannelGroup_FX_UseVolume()->getVolume(&volume);
    EXPECT_EQ(volume, 0.5f) << "the volume is applied to the new groups";
    // The callback list outlives this test and holds the address of a local, so the pair is taken
    // out before the counter goes.
    GetAudioConfigurationChangedCallbacks().Unregister(static_cast<void (*)(void*)>(count), &changes);
}

TEST_F(AudioManagerTest, PausesCountTheirDSPTicks)
{
    // Blocks of 480 frames divide the lengths used here evenly. With 1024, a request for 4800
    // frames would mix 5120.
    m_Manager->SetDSPBufferSize(480);
    m_Manager->OnAfterLoad(0);
    // A pause that begins at clock 0 is counted.
    m_Manager->SetPause(true);
    EXPECT_TRUE(m_Manager->IsPauseActive());
    Mix(4800);
    m_Manager->SetPause(false);
    EXPECT_EQ(m_Manager->GetPausedDSPTotal(), 4800u);

    Mix(960);
    m_Manager->SetPlayerPause(true); // at 5760
    Mix(48000);
    // The two pause flags overlap, and the time counts once, from the first set to the last
    // cleared.
    m_Manager->SetPause(true); // already paused: the start stays
    Mix(480);
    m_Manager->SetPlayerPause(false); // still paused by the listener flag
    EXPECT_EQ(m_Manager->GetPausedDSPTotal(), 4800u);
    // The player pause is over and only the listener's flag remains; it holds sources asked about
    // with false and lets the others go on.
    EXPECT_TRUE(m_Manager->IsSourcePaused(false));
    EXPECT_FALSE(m_Manager->IsSourcePaused(true));
    m_Manager->SetPause(false);
    // The second pause runs from 5760 to 54240, which is 48000 + 480 = 48480 ticks. They are added
    // when the pause ends, not while it lasts.
    EXPECT_EQ(m_Manager->GetPausedDSPTotal(), 4800u + 48480u);
    EXPECT_FALSE(m_Manager->IsPauseActive());
}

namespace
{
// Stands in for a real source: it keeps the start tick it is given and counts the calls the
// manager makes.
class RecordingSource final : public AudioManagedComponent
{
public:
    void SetScheduledStartTick(uint64_t tick) override { startTick = tick; }
    void ApplyScheduledState() override { ++applied; }
    void ApplyPauseState() override { ++pauseApplied; }
    void AudioUpdate() override { ++updates; }
    void AudioFixedUpdate() override { ++fixedUpdates; }

    uint64_t startTick = 0;
    int applied = 0;
    int pauseApplied = 0;
    int updates = 0;
    int fixedUpdates = 0;
    // The nodes are members that point back at their source, so a source has to leave the
    // manager's lists before it is destroyed.
    AudioListNode active{this};
    AudioListNode scheduled{this};
};
} // namespace

TEST_F(AudioManagerTest, ScheduledSourcesStartAtTheirDSPTicks)
{
    // As above, 480 divides the lengths mixed here. The clock reads 9600 + 4800 = 14400 when the
    // sources are scheduled.
    m_Manager->SetDSPBufferSize(480);
    m_Manager->OnAfterLoad(0);
    Mix(9600);
    // 4800 ticks spent paused.
    m_Manager->SetPause(true);
    Mix(4800);
    m_Manager->SetPause(false);

    RecordingSource delayed;
    RecordingSource absolute;
    RecordingSource immediate;
    // The sign picks the meaning: a negative time is a delay from now, a positive one a point on
    // the clock that stands still during pauses, and 0 starts at once. The delay gives 14400 +
    // 24000 = 38400, the absolute time 96000 + 4800 = 100800.
    m_Manager->ScheduleSource(delayed.active, delayed.scheduled, -0.5);
    m_Manager->ScheduleSource(absolute.active, absolute.scheduled, 2.0);
    m_Manager->ScheduleSource(immediate.active, immediate.scheduled, 0.0);
    m_Manager->Update();
    EXPECT_EQ(delayed.startTick, 14400u + 24000u) << "0.5 s at 48000 Hz after the clock read";
    EXPECT_EQ(absolute.startTick, 96000u + 4800u) << "2 s at 48000 Hz plus the paused ticks";
    EXPECT_EQ(immediate.startTick, 0u);
    EXPECT_EQ(delayed.applied + absolute.applied + immediate.applied, 3);
    EXPECT_FALSE(delayed.scheduled.IsInList());
    EXPECT_TRUE(delayed.active.IsInList()) << "moved to the active list";
    // Update and FixedUpdate reach the active sources; pause changes too.
    m_Manager->Update();
    m_Manager->FixedUpdate();
    // The first Update moves the source to the active list and already updates it; the second adds
    // one more.
    EXPECT_EQ(absolute.updates, 2);
    EXPECT_EQ(absolute.fixedUpdates, 1);
    m_Manager->SetPlayerPause(true);
    EXPECT_EQ(immediate.pauseApplied, 1);
    // The sources are locals, so they are taken out of the lists before they leave scope.
    m_Manager->RemoveAudioSource(delayed.active, delayed.scheduled);
    m_Manager->RemoveAudioSource(absolute.active, absolute.scheduled);
    m_Manager->RemoveAudioSource(immediate.active, immediate.scheduled);
    // Converting a double that does not fit the integer type is undefined in C++, so the extremes
    // need fixed answers: no number gives 0, and a time that is too large gives the greatest tick.
    EXPECT_EQ(AudioSecondsToTicks(std::nan(""), 48000), 0u);
    EXPECT_EQ(AudioSecondsToTicks(1e300, 48000), UINT64_MAX);
}

namespace
{
int s_HandlerRuns = 0;
// A handler that always changes the settings, as a script calling SetConfiguration from it would.
void ChangeSettingsAgain()
{
    ++s_HandlerRuns;
    AudioManager* manager = GetAudioManagerPtr();
    // Switching between two rates means that the setting differs on every run, so each load
    // restarts the kit and raises another change.
    manager->SetSampleRate(manager->GetSampleRate() == 44100 ? 32000 : 44100);
    manager->OnAfterLoad(0);
}
} // namespace

TEST_F(AudioManagerTest, NestedConfigurationChangesStopAfterTwoRecursions)
{
    // The first start happens before the handler is registered, so it adds no run.
    m_Manager->OnAfterLoad(0);
    GetAudioConfigurationChangedCallbacks().Register(&ChangeSettingsAgain, nullptr, nullptr);
    s_HandlerRuns = 0;
    LogCapture log;
    // Leaves a change pending, which the next Update delivers to the handlers.
    m_Manager->SetConfigurationChanged(false);
    m_Manager->Update();
    GetAudioConfigurationChangedCallbacks().Unregister(&ChangeSettingsAgain, nullptr);
    // The handler runs twice. The change it makes the second time is dropped with a single error;
    // without that limit the two would call each other forever.
    EXPECT_EQ(s_HandlerRuns, 2);
    EXPECT_EQ(log.CountContaining("It appears that OnAudioConfigurationChanged is being called recursively and therefore "
                                  "the calls have been aborted after two recursions.",
                                  kLogTypeError),
              1u);
    // Pending flag and depth are both cleared after the abort, so a later change is delivered as
    // usual.
    EXPECT_FALSE(m_Manager->IsConfigurationChangePending());
    EXPECT_EQ(m_Manager->GetConfigurationChangeDepth(), 0);
}

TEST_F(AudioManagerTest, OutputDeviceSelection)
{
    AddManualDriver(Driver("first", 1));
    AddManualDriver(Driver("second", 2));
    AddManualDriver(Driver("broken", 3, kSpeakerModeStereo, 48000, true));
    m_Manager->OnAfterLoad(0);
    EXPECT_EQ(m_Manager->GetNumOutputDrivers(), 3);

    // The identifier depends on the number alone, so a driver built with an empty name yields the
    // one to look for.
    const AudioKit::Guid first = Driver("", 1).guid;
    const AudioKit::Guid second = Driver("", 2).guid;
    const AudioKit::Guid broken = Driver("", 3).guid;
    const AudioKit::Guid unknown = Driver("", 9).guid;
    EXPECT_TRUE(m_Manager->SelectOutputDriver(&first));
    EXPECT_FALSE(m_Manager->IsConfigurationChangePending()) << "already current: nothing changes";
    EXPECT_TRUE(m_Manager->SelectOutputDriver(&second));
    EXPECT_TRUE(m_Manager->IsConfigurationChangePending());
    int driver = -1;
    m_Manager->GetFMODSystem()->getDriver(&driver);
    // Driver indices count from 0, so "second" is 1.
    EXPECT_EQ(driver, 1);
    EXPECT_FALSE(m_Manager->SelectOutputDriver(&unknown));
    // This device is found but fails to start, unlike the unknown one. The manager has to go back
    // to the driver it had, and the mix below shows that the system still runs.
    EXPECT_FALSE(m_Manager->SelectOutputDriver(&broken));
    m_Manager->GetFMODSystem()->getDriver(&driver);
    EXPECT_EQ(driver, 1) << "the previous driver is selected again";
    Mix(64);
    // Null asks for the default device, here index 0.
    EXPECT_TRUE(m_Manager->SelectOutputDriver(nullptr));
    m_Manager->GetFMODSystem()->getDriver(&driver);
    EXPECT_EQ(driver, 0);

    // The request is only remembered. Its first field carries the number the driver was made with,
    // and null sets it back to 0.
    m_Manager->SetRequestedOutputDevice(&second);
    EXPECT_EQ(m_Manager->GetRequestedOutputDevice().data1, 2u);
    m_Manager->SetRequestedOutputDevice(nullptr);
    EXPECT_EQ(m_Manager->GetRequestedOutputDevice().data1, 0u);

    // The system callback: a device-list change selects the selected device again; type 7 answers
    // 37 for a nonzero second argument.
    EXPECT_EQ(AudioManager::SystemCallback(m_Manager->GetFMODSystem(), kSystemCallbackDeviceListChanged, nullptr, nullptr), 0);
    EXPECT_FALSE(m_Manager->IsResetRequested());
    int flag = 1;
    // The answer depends on the pointer being set, not on the value it points to.
    EXPECT_EQ(AudioManager::SystemCallback(m_Manager->GetFMODSystem(), kSystemCallbackThreadCreated, nullptr, &flag), 37);
    EXPECT_EQ(AudioManager::SystemCallback(m_Manager->GetFMODSystem(), kSystemCallbackThreadCreated, nullptr, nullptr), 0);
    EXPECT_EQ(AudioManager::SystemCallback(m_Manager->GetFMODSystem(), 3, nullptr, nullptr), 0);
}

TEST_F(AudioManagerTest, TheReverbUnitIsReroutedBelowTheMasterUnit)
{
    m_Manager->OnAfterLoad(0);
    DSP* master = m_Manager->GetMasterDSP();
    DSP* root = nullptr;
    ASSERT_EQ(master->getOutput(0, &root, nullptr), kOK);
    DSPDescription description = {};
    std::strcpy(description.name, "SFX Reverb");
    DSP* reverb = nullptr;
    ASSERT_EQ(m_Manager->GetFMODSystem()->createDSP(&description, &reverb), kOK);
    // The reverb starts out beside the master unit, as another input of the same root.
    root->addInput(reverb, nullptr);
    DSP* masterGroupUnit = nullptr;
    master->getInput(0, &masterGroupUnit, nullptr);
    DSP* target = nullptr;
    // The target lies two steps below the master unit: its first input, and that unit's first
    // input.
    masterGroupUnit->getInput(0, &target, nullptr);

    LogCapture log;
    m_Manager->RerouteSFXReverb();
    EXPECT_EQ(log.Count(), 0u);
    DSP* output = nullptr;
    ASSERT_EQ(reverb->getOutput(0, &output, nullptr), kOK);
    EXPECT_EQ(output, target);
    int outputs = 0;
    reverb->getNumOutputs(&outputs);
    // Exactly one output is left, so the old connection to the root is gone. If both remained, the
    // reverb would reach the output by two ways.
    EXPECT_EQ(outputs, 1);
    // The unit was created by this test, which therefore releases it.
    reverb->release();
}

TEST(AudioKitReports, FailuresAreReportedWithTheKitText)
{
    LogCapture log;
    // A result of 0 returns true and logs nothing, which the final count of 2 confirms.
    EXPECT_TRUE(ReportAudioKitResult(0, "Runtime/Audio/AudioManager", 12, "call()"));
    EXPECT_FALSE(ReportAudioKitResult(60, "Runtime/Audio/AudioManager", 12, "m_FMODSystem->init()"));
    // 96 has no text in the kit, so the report falls back to "Unknown error."
    EXPECT_FALSE(ReportAudioKitResult(96, "Runtime/Audio/AudioSource", 7, "x->y(NULL)"));
    EXPECT_EQ(log.CountContaining("Runtime/Audio/AudioManager(12) : Error executing m_FMODSystem->init() "
                                  "(Error initializing output device.)",
                                  kLogTypeError),
              1u);
    EXPECT_EQ(log.CountContaining("Runtime/Audio/AudioSource(7) : Error executing x->y(NULL) (Unknown error.)"), 1u);
    EXPECT_EQ(log.Count(), 2u);

    // Type 3 gets FMOD although 1 and 2 both get FMODStream, so the types are not tested bit by
    // bit. 0x10008 is treated like 8, and 99, which has no entry of its own, falls back to FMOD.
    const struct
    {
        unsigned type;
        MemoryLabel label;
    } labels[] = {{1, MemoryLabel::FMODStream}, {2, MemoryLabel::FMODStream}, {3, MemoryLabel::FMOD},
                  {4, MemoryLabel::FMODSample}, {5, MemoryLabel::FMOD},       {8, MemoryLabel::FMODExtraDSP},
                  {0x10008, MemoryLabel::FMODExtraDSP}, {99, MemoryLabel::FMOD}};
    for (const auto& row : labels)
        EXPECT_EQ(AudioKitMemoryLabel(row.type), row.label) << row.type;
    void* block = FMODMemoryAlloc(100, 8);
    ASSERT_NE(block, nullptr);
    // The block is aligned to 16 bytes even though its size, 100, is no multiple of that.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u);
    // Growing may move the block, so the old pointer is replaced. The same type is passed to all
    // three calls.
    block = FMODMemoryRealloc(block, 4000, 8);
    FMODMemoryFree(block, 8);
}

TEST(AudioKitFiles, TheFileCallbacksAnswerKitResults)
{
    // The inner scope writes ten known bytes and closes the file, so they are on disk before the
    // callbacks open it.
    const std::string path = testing::TempDir() + "audio-kit-file.bin";
    {
        FILE* file = std::fopen(path.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fwrite("0123456789", 1, 10, file);
        std::fclose(file);
    }
    unsigned size = 0;
    void* handle = nullptr;
    EXPECT_EQ(FMODFileOpen((path + ".missing").c_str(), 0, &size, &handle, nullptr), kErrFileNotFound);
    ASSERT_EQ(FMODFileOpen(path.c_str(), 0, &size, &handle, nullptr), kOK);
    EXPECT_EQ(size, 10u);
    char buffer[16] = {};
    unsigned read = 0;
    EXPECT_EQ(FMODFileRead(handle, buffer, 4, &read, nullptr), kOK);
    EXPECT_EQ(read, 4u);
    EXPECT_EQ(FMODFileSeek(handle, 8, nullptr), kOK);
    // From offset 8 only "89" is left. A short read reports end of file but still delivers its
    // bytes and their count, so a caller has to use both.
    EXPECT_EQ(FMODFileRead(handle, buffer, 4, &read, nullptr), kErrFileEOF) << "fewer bytes than asked";
    EXPECT_EQ(read, 2u);
    EXPECT_EQ(std::string(buffer, 2), "89");
    EXPECT_EQ(FMODFileRead(nullptr, buffer, 4, &read, nullptr), kErrInvalidFileHandle);
    EXPECT_EQ(FMODFileSeek(nullptr, 0, nullptr), kErrInvalidFileHandle);
    EXPECT_EQ(FMODFileClose(handle, nullptr), kOK);
    // Closing a null handle has its own error, different from that of reading or seeking on one.
    EXPECT_EQ(FMODFileClose(nullptr, nullptr), kErrFileBad);

    // The kit reads whole files through the same callbacks.
    AudioKit::System* system = nullptr;
    ASSERT_EQ(SystemCreate(&system), kOK);
    system->setFileSystem(&FMODFileOpen, &FMODFileClose, &FMODFileRead, &FMODFileSeek, nullptr, nullptr, -1);
    void* data = nullptr;
    unsigned length = 0;
    ASSERT_EQ(system->readFile(path.c_str(), &data, &length), kOK);
    // The text is built with the returned length, not by looking for a terminator.
    EXPECT_EQ(std::string(static_cast<char*>(data), length), "0123456789");
    // readFile hands over memory from the kit's allocator, so it goes back through KitFree with
    // its memory type, not through free.
    KitFree(data, kMemoryStreamFile);
    // The open callback's error comes out of the kit unchanged.
    EXPECT_EQ(system->readFile("/nonexistent/file", &data, &length), kErrFileNotFound);
    system->release();
    std::remove(path.c_str());
}
