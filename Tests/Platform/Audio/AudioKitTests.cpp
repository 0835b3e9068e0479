/*
 * Exercises the mixer through its public calls and compares samples, clock values and result codes
 * with numbers worked out by hand. Small read callbacks stand in as sources and effects; the
 * fixture starts a system that mixes just when a test calls mixManual, so block counts are
 * repeatable. Sound flows from a source unit over its connection into a group's head, up the group
 * tree to the master group, and out as interleaved stereo. Output mode, manual drivers and the
 * callback counters are global and outlive a test, so they are set or cleared around the tests
 * that use them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <thread>
#include <vector>

#include "Platform/Audio/AudioKitSystem.h"

using namespace AudioKit;

namespace
{
// A source unit: every sample of its block is the value in its user data.
int ConstantRead(DSPState* state, float* /*in*/, float* out, unsigned length, int /*inChannels*/, int outChannels)
{
    // The value is read through the pointer in every block, so a test can change a running source
    // by writing to its variable. That variable has to live as long as the unit is mixed.
    void* data = nullptr;
    state->instance->getUserData(&data);
    const float value = *static_cast<const float*>(data);
    // length counts frames, not floats: 256 frames of 2 channels fill 512 interleaved values.
    for (unsigned i = 0; i < length * static_cast<unsigned>(outChannels); ++i)
        out[i] = value;
    return kOK;
}

// An effect unit: doubles what reaches it.
int DoubleRead(DSPState*, float* in, float* out, unsigned length, int, int outChannels)
{
    // in is indexed with the output's channel count, so this callback fits only where a unit has
    // as many input channels as output channels.
    for (unsigned i = 0; i < length * static_cast<unsigned>(outChannels); ++i)
        out[i] = in[i] * 2.0f;
    return kOK;
}

DSPDescription Description(const char* name, DSPReadCallback read, void* userData)
{
    // Zeroing first does two jobs: callbacks a test does not set stay null, and the last byte of
    // name stays 0, which strncpy would not guarantee for a name that fills the array.
    DSPDescription description = {};
    std::strncpy(description.name, name, sizeof(description.name) - 1);
    description.read = read;
    description.userData = userData;
    return description;
}

// A started system on the manual no-sound output with a small block.
class AudioKitTest : public testing::Test
{
protected:
    // The frame counts written out in the tests depend on this size: 1000 frames take 4 blocks and
    // leave 4 * 256 - 1000 = 24 behind. Changing it means working out those numbers again.
    static constexpr unsigned kBlock = 256;

    void SetUp() override
    {
        // The order matters. The global switches come before the system is created, and output and
        // buffer size come before init, because the buffer size is refused with kErrInitialized
        // afterwards.
        SetDeviceOutputEnabled(false);
        SetNoSoundOutputMode(NoSoundOutputMode::kManual);
        ASSERT_EQ(SystemCreate(&m_System), kOK);
        ASSERT_EQ(m_System->setOutput(kOutputNoSound), kOK);
        ASSERT_EQ(m_System->setDSPBufferSize(kBlock, 4), kOK);
        ASSERT_EQ(m_System->init(32, 0, nullptr), kOK);
        ASSERT_EQ(m_System->getMasterChannelGroup(&m_Master), kOK);
    }
    void TearDown() override
    {
        // The system goes first, while the drivers it may be using still exist. The driver list is
        // global, so it is emptied here to keep one test's drivers out of the next.
        EXPECT_EQ(m_System->release(), kOK);
        ClearManualDrivers();
    }

    // A constant source routed into group's own unit.
    DSP* AddSource(ChannelGroup* group, float* value)
    {
        // The source enters at the group's current head, so the group's volume and mute apply to
        // it. The returned unit needs releasing only when a test wants it gone before the system
        // is.
        const DSPDescription description = Description("source", &ConstantRead, value);
        DSP* dsp = nullptr;
        EXPECT_EQ(m_System->createDSP(&description, &dsp), kOK);
        DSP* head = nullptr;
        group->getDSPHead(&head);
        EXPECT_EQ(head->addInput(dsp, nullptr), kOK);
        // A created unit starts inactive and would add nothing to the mix until this call.
        dsp->setActive(true);
        return dsp;
    }

    std::vector<float> Mix(unsigned frames)
    {
        // Two floats per frame, for stereo. The -1 filling is a value none of the tests expects,
        // so samples that mixManual leaves unwritten show up as failures.
        std::vector<float> out(frames * 2, -1.0f);
        EXPECT_EQ(m_System->mixManual(out.data(), frames), kOK);
        return out;
    }

    uint64_t Clock()
    {
        unsigned high = 0;
        unsigned low = 0;
        m_System->getDSPClock(&high, &low);
        // high has to be widened before the shift, since shifting a 32-bit value by 32 is
        // undefined. With high = 1 and low = 5 the result is 4294967301.
        return (static_cast<uint64_t>(high) << 32) | low;
    }

    // The fixture creates and releases the system; the master group belongs to the system and is
    // never released by a test.
    System* m_System = nullptr;
    ChannelGroup* m_Master = nullptr;
};
} // namespace

TEST_F(AudioKitTest, GroupTreeMovesChildrenAndRefusesLoops)
{
    ChannelGroup* a = nullptr;
    ChannelGroup* b = nullptr;
    ChannelGroup* c = nullptr;
    ASSERT_EQ(m_System->createChannelGroup("a", &a), kOK);
    ASSERT_EQ(m_System->createChannelGroup("b", &b), kOK);
    ASSERT_EQ(m_System->createChannelGroup("c", &c), kOK);
    ChannelGroup* parent = nullptr;
    EXPECT_EQ(c->getParentGroup(&parent), kOK);
    EXPECT_EQ(parent, m_Master) << "a new group plays into the master group";

    // c is added to a and then to b without being removed in between, so the second call has to do
    // the moving. A count of 1 left on a would mean c has two parents and is heard twice.
    ASSERT_EQ(a->addGroup(c), kOK);
    ASSERT_EQ(b->addGroup(c), kOK);
    int count = -1;
    a->getNumGroups(&count);
    EXPECT_EQ(count, 0) << "adding a group takes it from its old parent";
    b->getNumGroups(&count);
    EXPECT_EQ(count, 1);
    c->getParentGroup(&parent);
    EXPECT_EQ(parent, b);

    // b is already c's parent, so this would close a ring, and a group in itself is the shortest
    // ring. The master group is turned down with a different code, as a wrong argument, because it
    // can have no parent at all.
    EXPECT_EQ(c->addGroup(b), kErrDSPConnection);
    EXPECT_EQ(c->addGroup(c), kErrDSPConnection);
    EXPECT_EQ(c->addGroup(m_Master), kErrInvalidParam);

    // Audibility: the volumes up the tree, 0 under a muted group.
    b->setVolume(0.5f);
    // The product runs over the whole path to the root: 0.25 for c, 0.5 for b and 1 for the
    // untouched master give 0.125. Muting b then yields 0 for c although c itself is not muted.
    c->setVolume(0.25f);
    float audibility = 0.0f;
    c->getAudibility(&audibility);
    EXPECT_FLOAT_EQ(audibility, 0.125f);
    b->setMute(true);
    c->getAudibility(&audibility);
    EXPECT_EQ(audibility, 0.0f);

    // Releasing a group hands its children to the master group.
    ASSERT_EQ(b->release(), kOK);
    c->getParentGroup(&parent);
    EXPECT_EQ(parent, m_Master);
    // Reading the name after b is gone shows that c itself survived its parent's release and was
    // not torn down with it.
    char name[8] = {};
    c->getName(name, sizeof(name));
    EXPECT_STREQ(name, "c");
}

TEST_F(AudioKitTest, MixesGroupsWithTheirVolumesAndCountsTheClock)
{
    ChannelGroup* music = nullptr;
    ChannelGroup* effects = nullptr;
    m_System->createChannelGroup("music", &music);
    m_System->createChannelGroup("effects", &effects);
    music->addGroup(effects);
    float one = 1.0f;
    float quarter = 0.25f;
    AddSource(music, &one);
    DSP* second = AddSource(effects, &quarter);
    music->setVolume(0.5f);
    effects->setVolume(2.0f);
    DSPConnection* connection = nullptr;
    DSP* head = nullptr;
    // The source added above is the only input of the effects head, hence index 0. The mix set on
    // this connection is a gain of its own, applied to this one input before the group's volume:
    // 0.25 * 0.5 = 0.125, then times 2 gives 0.25.
    effects->getDSPHead(&head);
    head->getInput(0, nullptr, &connection);
    connection->setMix(0.5f);

    // Nothing has been mixed yet: in manual mode init does not move the clock.
    EXPECT_EQ(Clock(), 0u);
    // 1000 frames need four blocks of 256.
    const std::vector<float> out = Mix(1000);
    // music: (1 + 0.25 * 0.5 * 2) * 0.5 = 0.625
    for (float sample : out)
        ASSERT_FLOAT_EQ(sample, 0.625f);
    EXPECT_EQ(Clock(), 1024u);
    // Four blocks gave 1024 frames and 1000 were handed out, so these 24 empty the remainder
    // without mixing. The next single frame forces a fifth block, and 1024 + 256 = 1280.
    Mix(24);
    EXPECT_EQ(Clock(), 1024u) << "the rest of the last block is delivered first";
    Mix(1);
    EXPECT_EQ(Clock(), 1280u);

    // A mute acts on blocks mixed after it. 255 frames of the fifth block are still waiting with
    // the old gain, so they are drained before looking; then only the music source is left, 1 *
    // 0.5 = 0.5.
    effects->setMute(true);
    Mix(255); // the rest of the block mixed before the mute
    EXPECT_FLOAT_EQ(Mix(256)[0], 0.5f);
    ASSERT_EQ(second->release(), kOK);
}

TEST_F(AudioKitTest, NonFiniteGainsAreRefusedAndNonFiniteSamplesSilenced)
{
    ChannelGroup* group = nullptr;
    m_System->createChannelGroup("g", &group);
    // NaN and infinity get their own code, while a negative but finite volume is an ordinary bad
    // argument. After all three refusals the volume must still be the initial 1.
    EXPECT_EQ(group->setVolume(std::numeric_limits<float>::quiet_NaN()), kErrInvalidFloat);
    EXPECT_EQ(group->setVolume(std::numeric_limits<float>::infinity()), kErrInvalidFloat);
    EXPECT_EQ(group->setVolume(-1.0f), kErrInvalidParam);
    float volume = 0.0f;
    group->getVolume(&volume);
    EXPECT_EQ(volume, 1.0f);

    float good = 0.5f;
    float bad = std::numeric_limits<float>::quiet_NaN();
    AddSource(group, &good);
    // Both sources feed the same group. One NaN added into the sum would spoil the whole mix, so
    // the bad unit's block has to be silenced before it is added: 0.5 + 0 = 0.5, and one block is
    // counted.
    DSP* broken = AddSource(group, &bad);
    EXPECT_EQ(m_System->getSilencedBlockCount(), 0u);
    const std::vector<float> out = Mix(kBlock);
    for (float sample : out)
        ASSERT_EQ(sample, 0.5f);
    EXPECT_EQ(m_System->getSilencedBlockCount(), 1u);

    // Finite samples whose sum overflows never reach the output either.
    bad = std::numeric_limits<float>::max();
    good = std::numeric_limits<float>::max();
    for (float sample : Mix(kBlock))
        ASSERT_EQ(sample, 0.0f);
    EXPECT_EQ(m_System->getSilencedBlockCount(), 2u);
    broken->release();
}

namespace
{
// A source that hands on what reached it plus the value in its user data, then scribbles over its
// input block (as an in-place effect may).
int ScribblingRead(DSPState* state, float* in, float* out, unsigned length, int, int outChannels)
{
    // Unlike ConstantRead it passes its input on, so anything other than silence arriving there
    // becomes audible in the result. The 100 left behind is far from all expected values.
    void* data = nullptr;
    state->instance->getUserData(&data);
    const float value = *static_cast<const float*>(data);
    for (unsigned i = 0; i < length * static_cast<unsigned>(outChannels); ++i)
    {
        out[i] = in[i] + value;
        in[i] = 100.0f;
    }
    return kOK;
}
} // namespace

TEST_F(AudioKitTest, EveryUnitWithoutInputsReadsSilenceWhateverAnotherWroteIntoItsInput)
{
    float first = 0.25f;
    float second = 0.5f;
    // Neither unit has an input, so both should see zeros and the sum is 0.25 + 0.5 = 0.75. If
    // they shared one silent block that was not cleared in between, the second would read the
    // first one's 100.
    DSP* units[2] = {};
    float* values[2] = {&first, &second};
    DSP* head = nullptr;
    m_Master->getDSPHead(&head);
    for (int u = 0; u < 2; ++u)
    {
        const DSPDescription description = Description("scribbler", &ScribblingRead, values[u]);
        ASSERT_EQ(m_System->createDSP(&description, &units[u]), kOK);
        ASSERT_EQ(head->addInput(units[u], nullptr), kOK);
        units[u]->setActive(true);
    }
    // Several blocks are mixed because a dirtied input could also survive from one block into the
    // next and stay unnoticed in the first.
    for (int block = 0; block < 3; ++block)
    {
        for (float sample : Mix(kBlock))
            ASSERT_EQ(sample, 0.75f) << "block " << block;
    }
    for (DSP* unit : units)
        unit->release();
}

TEST_F(AudioKitTest, UnitsAddedAtTheHeadProcessTheGroupAndCanBeBypassedOrRemoved)
{
    float value = 0.25f;
    AddSource(m_Master, &value);
    const DSPDescription description = Description("double", &DoubleRead, nullptr);
    DSP* effect = nullptr;
    ASSERT_EQ(m_System->createDSP(&description, &effect), kOK);
    // Starts as true so that the check fails if getActive leaves the variable alone.
    bool active = true;
    effect->getActive(&active);
    EXPECT_FALSE(active);
    DSP* oldHead = nullptr;
    m_Master->getDSPHead(&oldHead);
    // The test never activates the effect itself, yet it is heard below, so addDSP has to activate
    // it as well as place it. It goes between the old head and what the head fed, which makes it
    // the new head.
    ASSERT_EQ(m_Master->addDSP(effect, nullptr), kOK);
    DSP* head = nullptr;
    m_Master->getDSPHead(&head);
    EXPECT_EQ(head, effect);
    DSP* below = nullptr;
    head->getInput(0, &below, nullptr);
    EXPECT_EQ(below, oldHead);
    int outputs = 0;
    oldHead->getNumOutputs(&outputs);
    EXPECT_EQ(outputs, 1) << "the old head feeds only the new one";
    char name[32] = {};
    effect->getInfo(name, nullptr, nullptr, nullptr, nullptr);
    EXPECT_STREQ(name, "double");

    EXPECT_FLOAT_EQ(Mix(kBlock)[0], 0.5f);
    // The source gives 0.25, doubled to 0.5. Bypassing passes the input through unchanged, giving
    // 0.25 rather than silence.
    effect->setBypass(true);
    EXPECT_FLOAT_EQ(Mix(kBlock)[0], 0.25f);
    effect->setBypass(false);
    // remove only takes the unit out of the chain and joins its neighbours again; the unit still
    // exists and needs its own release below.
    ASSERT_EQ(effect->remove(), kOK);
    m_Master->getDSPHead(&head);
    EXPECT_EQ(head, oldHead);
    EXPECT_FLOAT_EQ(Mix(kBlock)[0], 0.25f);
    EXPECT_EQ(effect->release(), kOK);
    // A unit feeding itself is the smallest loop in the unit graph and is refused like a loop of
    // groups.
    EXPECT_EQ(head->addInput(head, nullptr), kErrDSPConnection);
}

namespace
{
int s_Releases = 0;
// A create callback's error code is passed on by createDSP, which is why the test looks for this
// particular code.
int CreateFails(DSPState*)
{
    return kErrUnsupported;
}
int CountRelease(DSPState*)
{
    ++s_Releases;
    return kOK;
}
// Holds what the unit's callback was last given, which shows that setParameter reaches the
// callback and does not merely store the number.
float s_LastParameter = 0.0f;
int RecordParameter(DSPState*, int, float value)
{
    s_LastParameter = value;
    return kOK;
}
} // namespace

TEST_F(AudioKitTest, DSPDescriptionsDriveCreationParametersAndRelease)
{
    // The range is 0 to 10 with a default of 3. The default is readable right after creation, and
    // its text has two decimals: "3.00".
    DSPParameterDescription parameters[1] = {{0.0f, 10.0f, 3.0f, "gain", "dB", "the gain"}};
    DSPDescription description = Description("params", nullptr, nullptr);
    description.numParameters = 1;
    description.parameterDescriptions = parameters;
    description.setParameter = &RecordParameter;
    description.release = &CountRelease;
    DSP* dsp = nullptr;
    ASSERT_EQ(m_System->createDSP(&description, &dsp), kOK);
    float value = 0.0f;
    char text[16] = {};
    ASSERT_EQ(dsp->getParameter(0, &value, text, sizeof(text)), kOK);
    EXPECT_EQ(value, 3.0f);
    EXPECT_STREQ(text, "3.00");
    // 11 lies above the range, NaN has its own error code, and index 1 is past the single
    // parameter. A refused call must leave the value alone, and 7 is then accepted.
    EXPECT_EQ(dsp->setParameter(0, 11.0f), kErrInvalidParam);
    EXPECT_EQ(dsp->setParameter(0, std::nanf("")), kErrInvalidFloat);
    EXPECT_EQ(dsp->setParameter(1, 1.0f), kErrInvalidParam);
    ASSERT_EQ(dsp->setParameter(0, 7.0f), kOK);
    EXPECT_EQ(s_LastParameter, 7.0f);
    dsp->getParameter(0, &value, nullptr, 0);
    EXPECT_EQ(value, 7.0f);
    // The counter is global, so it starts from 0 here whatever ran earlier.
    s_Releases = 0;
    dsp->release();
    EXPECT_EQ(s_Releases, 1);

    // A create callback that fails: no unit, no release callback.
    description.create = &CreateFails;
    // Any pointer that is not null will do, and it is never followed. It makes the null check
    // below meaningful, since createDSP itself has to overwrite it when creation fails.
    dsp = reinterpret_cast<DSP*>(&description);
    EXPECT_EQ(m_System->createDSP(&description, &dsp), kErrUnsupported);
    EXPECT_EQ(dsp, nullptr);
    EXPECT_EQ(s_Releases, 1);

    // numParameters is still 1, so the description promises a table it does not have. The create
    // callback still fails with kErrUnsupported; getting kErrInvalidParam instead shows that the
    // description is checked before the callback runs.
    description.parameterDescriptions = nullptr;
    EXPECT_EQ(m_System->createDSP(&description, &dsp), kErrInvalidParam);
}

TEST_F(AudioKitTest, ConfigurationIsRefusedAfterInitAndOutOfRange)
{
    // These values would be acceptable before init, so the refusals come from the state alone. The
    // format read back afterwards is still the default of 48000 Hz and 2 channels.
    EXPECT_EQ(m_System->setSoftwareFormat(44100, kSoundFormatPCMFloat, 0, 8, 1), kErrInitialized);
    EXPECT_EQ(m_System->setDSPBufferSize(512, 4), kErrInitialized);
    EXPECT_EQ(m_System->setSpeakerMode(kSpeakerModeStereo), kErrInitialized);
    EXPECT_EQ(m_System->init(32, 0, nullptr), kErrInitialized);
    EXPECT_EQ(m_System->set3DSettings(std::nanf(""), 1.0f, 1.0f), kErrInvalidFloat);
    int rate = 0;
    int channels = 0;
    m_System->getSoftwareFormat(&rate, nullptr, &channels, nullptr, nullptr, nullptr);
    EXPECT_EQ(rate, 48000);
    EXPECT_EQ(channels, 2);

    // A second system that is not yet started separates bad values from bad timing: the setters
    // now judge the values themselves, and calls that need a running system answer
    // kErrUninitialized.
    System* fresh = nullptr;
    ASSERT_EQ(SystemCreate(&fresh), kOK);
    EXPECT_EQ(fresh->setSoftwareFormat(4000, kSoundFormatPCMFloat, 0, 8, 1), kErrInvalidParam);
    EXPECT_EQ(fresh->setSoftwareFormat(44100, kSoundFormatPCM16, 0, 8, 1), kErrFormat);
    EXPECT_EQ(fresh->setDSPBufferSize(8, 4), kErrInvalidParam);
    EXPECT_EQ(fresh->init(0, 0, nullptr), kErrInvalidParam);
    ChannelGroup* group = nullptr;
    EXPECT_EQ(fresh->createChannelGroup("early", &group), kErrUninitialized);
    EXPECT_EQ(fresh->update(), kErrUninitialized);
    // Without drivers only the no-sound output starts.
    EXPECT_EQ(fresh->init(16, 0, nullptr), kErrOutputInit);
    fresh->release();
    EXPECT_STREQ(ResultText(kErrOutputInit), "Error initializing output device.");
    EXPECT_STREQ(ResultText(96), "Unknown error.");
}

TEST_F(AudioKitTest, ManualDriversLimitSpeakerModesAndRatesAndMayRefuseToStart)
{
    ManualDriver mono = {};
    std::strcpy(mono.name, "mono");
    mono.guid = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
    mono.speakerMode = kSpeakerModeMono;
    mono.rate = 44100;
    AddManualDriver(mono);
    // Copied from mono and then changed in name, GUID and willingness to start, so both drivers
    // have the same rate and speaker mode. Drivers are numbered in the order added: mono is 0,
    // broken is 1.
    ManualDriver broken = mono;
    std::strcpy(broken.name, "broken");
    broken.guid.data1 = 99;
    broken.refusesStart = true;
    AddManualDriver(broken);

    System* system = nullptr;
    ASSERT_EQ(SystemCreate(&system), kOK);
    int count = 0;
    system->getNumDrivers(&count);
    EXPECT_EQ(count, 2);
    int speakerMode = -1;
    int deviceRate = 0;
    ASSERT_EQ(system->getDriverCaps(0, nullptr, &deviceRate, &speakerMode), kOK);
    EXPECT_EQ(speakerMode, kSpeakerModeMono);
    EXPECT_EQ(deviceRate, 44100);
    // Driver 0 is the current one until setDriver is called, so its mono mode and its 44100 Hz
    // decide what is refused here, even before init.
    EXPECT_EQ(system->setSpeakerMode(kSpeakerMode5Point1), kErrUnsupported);
    EXPECT_EQ(system->setSpeakerMode(kSpeakerModeStereo), kOK) << "stereo is always played (downmixed)";
    EXPECT_EQ(system->setSoftwareFormat(48000, kSoundFormatPCMFloat, 0, 8, 1), kErrInvalidParam);
    int rate = 0;
    system->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(rate, 44100) << "the device rate until a format is set";
    Guid guid = {};
    char name[16] = {};
    system->getDriverInfo(1, name, sizeof(name), &guid);
    EXPECT_STREQ(name, "broken");
    EXPECT_EQ(guid.data1, 99u);

    // Choosing a driver before init does not try to start it, so setDriver succeeds and the
    // failure appears in init. A failed init leaves the system configurable, and it can start with
    // another driver.
    ASSERT_EQ(system->setDriver(1), kOK);
    EXPECT_EQ(system->init(16, 0, nullptr), kErrOutputInit);
    ASSERT_EQ(system->setDriver(0), kOK);
    ASSERT_EQ(system->init(16, 0, nullptr), kOK);
    // 32 frames in the stereo mode set above need 64 floats.
    std::vector<float> out(64);
    EXPECT_EQ(system->mixManual(out.data(), 32), kOK);
    // Switching a running system to a driver that cannot start leaves it without output.
    EXPECT_EQ(system->setDriver(1), kErrOutputInit);
    EXPECT_EQ(system->mixManual(out.data(), 32), kErrUninitialized);
    // The failed switch stopped the output but not the system, so choosing a working driver is
    // enough to mix again, without another init.
    EXPECT_EQ(system->setDriver(0), kOK);
    EXPECT_EQ(system->mixManual(out.data(), 32), kOK);
    system->release();
}

namespace
{
int s_DeviceListChanges = 0;
int CountDeviceChanges(System*, int type, void*, void*)
{
    if (type == kSystemCallbackDeviceListChanged)
        ++s_DeviceListChanges;
    return kOK;
}
} // namespace

TEST_F(AudioKitTest, UpdateReportsDriverListChanges)
{
    s_DeviceListChanges = 0;
    m_System->setCallback(&CountDeviceChanges);
    // This first update has to run before the driver is added: it shows that the list as it stands
    // is not reported as a change.
    ASSERT_EQ(m_System->update(), kOK);
    EXPECT_EQ(s_DeviceListChanges, 0);
    ManualDriver added = {};
    std::strcpy(added.name, "plugged in");
    AddManualDriver(added);
    // The driver list is looked at every 250 ms.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // Two updates but one report: the change is announced once, and the second call has nothing
    // new to tell.
    m_System->update();
    m_System->update();
    EXPECT_EQ(s_DeviceListChanges, 1);
}

namespace
{
// Both are global because the callback has no user data. Tests compare the number of calls
// exactly, so one question too many fails as surely as one too few.
int g_RolloffCalls = 0;
float g_RolloffAnswer = 0.5f;
float CountingRolloff(Channel* /*channel*/, float /*distance*/)
{
    ++g_RolloffCalls;
    return g_RolloffAnswer;
}
} // namespace

// A frame that brings the rolloff answer along is mixed with it and asks the callback nothing; one whose
// answer holds until the system's update spares that update's question too, once.
TEST_F(AudioKitTest, FrameWithTheRolloffAnswerSparesTheCallback)
{
    float one = 1.0f;
    const DSPDescription description = Description("voice", &ConstantRead, &one);
    DSP* dsp = nullptr;
    ASSERT_EQ(m_System->createDSP(&description, &dsp), kOK);
    Channel* channel = nullptr;
    ASSERT_EQ(m_System->playDSP(-1, dsp, false, &channel), kOK);
    // The voice has to be in 3D mode before the callback is installed and the counter cleared, so
    // that the counts below cover only the frames, updates and setters that follow.
    ASSERT_EQ(channel->setMode(kMode3D), kOK);
    ASSERT_EQ(m_System->set3DRolloffCallback(&CountingRolloff), kOK);
    g_RolloffCalls = 0;

    Channel3DFrame frame = {};
    frame.position = {0.0f, 0.0f, 5.0f};
    frame.panLevel = 1.0f;
    frame.frequency = 48000.0f;
    frame.attenuation = 0.25f;
    int results[Channel3DFrame::kStepCount] = {};
    // The frame's 0.25 differs from the callback's 0.5, so the attenuation read back tells which
    // of the two was used.
    ASSERT_EQ(channel->update3DFrame(frame, results, nullptr), kOK);
    float attenuation = 0.0f;
    channel->get3DMix(&attenuation, nullptr);
    EXPECT_FLOAT_EQ(attenuation, 0.25f);
    EXPECT_EQ(g_RolloffCalls, 0);
    // Not held until the update: the update asks.
    ASSERT_EQ(m_System->update(), kOK);
    EXPECT_EQ(g_RolloffCalls, 1);
    channel->get3DMix(&attenuation, nullptr);
    EXPECT_FLOAT_EQ(attenuation, 0.5f);

    frame.position = {0.0f, 0.0f, 6.0f};
    // The hold covers exactly one update: the count stays at 1 and the attenuation at 0.25. The
    // update after that asks as usual.
    frame.attenuationHoldsUntilUpdate = true;
    ASSERT_EQ(channel->update3DFrame(frame, results, nullptr), kOK);
    ASSERT_EQ(m_System->update(), kOK);
    EXPECT_EQ(g_RolloffCalls, 1);
    channel->get3DMix(&attenuation, nullptr);
    EXPECT_FLOAT_EQ(attenuation, 0.25f);
    // The next update asks again; so does a move through the plain setter.
    ASSERT_EQ(m_System->update(), kOK);
    EXPECT_EQ(g_RolloffCalls, 2);
    const Vector moved = {1.0f, 0.0f, 6.0f};
    ASSERT_EQ(channel->set3DAttributes(&moved, nullptr), kOK);
    EXPECT_EQ(g_RolloffCalls, 3);

    // Without an answer the frame asks the callback as the setters do.
    frame.position = {2.0f, 0.0f, 6.0f};
    // The hold flag is still set from the earlier frame, but with no answer to hold it has no
    // effect: the frame asks (4) and the update asks again (5).
    frame.attenuation = Channel3DFrame::kAskRolloffCallback;
    ASSERT_EQ(channel->update3DFrame(frame, results, nullptr), kOK);
    EXPECT_EQ(g_RolloffCalls, 4);
    ASSERT_EQ(m_System->update(), kOK);
    EXPECT_EQ(g_RolloffCalls, 5);
    // The voice is stopped and the callback taken out before the unit is released. The unit's
    // value is a local variable, so the unit must not outlive this function.
    channel->stop();
    m_System->set3DRolloffCallback(nullptr);
    ASSERT_EQ(dsp->release(), kOK);
}

// A frame that brings the rolloff answer is applied with one refresh; the voice must end where the
// separate setters (whose callback answers the same) leave a twin voice, under a turned listener.
TEST_F(AudioKitTest, FrameWithTheRolloffAnswerEndsWhereTheSettersDo)
{
    float one = 1.0f;
    const DSPDescription description = Description("voice", &ConstantRead, &one);
    DSP* dsp = nullptr;
    ASSERT_EQ(m_System->createDSP(&description, &dsp), kOK);
    // One unit is played twice, giving two voices that differ only in how they are driven: framed
    // gets whole frames, stepped gets the setters.
    Channel* framed = nullptr;
    Channel* stepped = nullptr;
    ASSERT_EQ(m_System->playDSP(-1, dsp, false, &framed), kOK);
    ASSERT_EQ(m_System->playDSP(-1, dsp, false, &stepped), kOK);
    ASSERT_EQ(framed->setMode(kMode3D), kOK);
    ASSERT_EQ(stepped->setMode(kMode3D), kOK);
    g_RolloffAnswer = 0.25f;
    ASSERT_EQ(m_System->set3DRolloffCallback(&CountingRolloff), kOK);
    // Facing +x with +y up: the right ear points along -z.
    const Vector forward = {1.0f, 0.0f, 0.0f};
    const Vector up = {0.0f, 1.0f, 0.0f};
    ASSERT_EQ(m_System->set3DListenerAttributes(0, nullptr, nullptr, &forward, &up), kOK);

    // The cases build on each other, as both voices keep their state from row to row. Most rows
    // change one thing, so a refresh skipped by mistake shows up as a difference from the twin;
    // reordering the rows would lose that.
    struct Case
    {
        Vector position;
        float spread;
        float pan;
        bool holds;
        float answer;
        float volume;
        float expectedPan3D;
    };
    // With the right ear along -z, a source at z = -5 is fully right, pan 1. A spread of 180
    // degrees halves that to 0.5, and at z = 4 on the left it gives -0.5. The pan level of 0.75
    // changes neither the pan nor the attenuation reported by get3DMix.
    const Case cases[] = {
        {{0.0f, 0.0f, -5.0f}, 0.0f, 0.5f, true, 0.25f, 0.5f, 1.0f},
        {{0.0f, 0.0f, -5.0f}, 180.0f, -2.0f, false, 0.25f, 0.5f, 0.5f}, // only the spread changes; the pan is clamped
        {{0.0f, 0.0f, 4.0f}, 180.0f, 0.0f, true, 0.25f, 0.5f, -0.5f},   // only the position changes
        {{0.0f, 0.0f, 4.0f}, 180.0f, 0.0f, true, 0.25f, 0.5f, -0.5f},   // nothing changes
        {{0.0f, 0.0f, 4.0f}, 180.0f, 0.0f, true, 0.25f, 0.75f, -0.5f},  // only the volume changes
        {{0.0f, 0.0f, 4.0f}, 180.0f, 0.0f, true, 0.75f, 0.75f, -0.5f},  // only the answer changes
        {{0.0f, 0.0f, 4.0f}, 180.0f, 0.0f, true, 2.0f, 0.75f, -0.5f},   // an answer above 1 counts as 1
        {{3.0f, 0.0f, 0.0f}, 0.0f, 0.25f, false, 0.5f, 0.5f, 0.0f},     // straight ahead
    };
    for (const Case& c : cases)
    {
        // Set before either voice is touched, so that the setters' callback gives the same answer
        // as the frame carries.
        g_RolloffAnswer = c.answer;
        Channel3DFrame frame = {};
        frame.position = c.position;
        frame.velocity = {1.0f, 0.0f, 0.0f};
        frame.panLevel = 0.75f;
        frame.spread = c.spread;
        frame.pan = c.pan;
        frame.reverbRoom = -1200;
        frame.frequency = 24000.0f;
        frame.volume = c.volume;
        frame.attenuation = g_RolloffAnswer;
        frame.attenuationHoldsUntilUpdate = c.holds;
        int results[Channel3DFrame::kStepCount] = {};
        ASSERT_EQ(framed->update3DFrame(frame, results, nullptr), kOK);

        ASSERT_EQ(stepped->set3DAttributes(&frame.position, &frame.velocity), kOK);
        ASSERT_EQ(stepped->set3DPanLevel(frame.panLevel), kOK);
        ASSERT_EQ(stepped->set3DSpread(frame.spread), kOK);
        ASSERT_EQ(stepped->setPan(frame.pan), kOK);
        ReverbChannelProperties reverb = {};
        // The setter takes the whole structure while a frame carries only the room value, so the
        // other fields are read first and written back unchanged.
        stepped->getReverbProperties(&reverb);
        reverb.room = frame.reverbRoom;
        ASSERT_EQ(stepped->setReverbProperties(&reverb), kOK);
        ASSERT_EQ(stepped->setFrequency(frame.frequency), kOK);
        ASSERT_EQ(stepped->setVolume(frame.volume), kOK);

        // The frame mixes with its answer at once; the setters' voice gets it from the system's update
        // (which the frame's voice skips when its answer holds until then).
        float attenuation[2] = {};
        float pan3D[2] = {};
        framed->get3DMix(&attenuation[0], nullptr);
        // Checked before the update, when only the frame's voice is sure to have the answer. The
        // cap shows in the row with 2.0, which must read 1.
        EXPECT_FLOAT_EQ(attenuation[0], std::min(c.answer, 1.0f));
        ASSERT_EQ(m_System->update(), kOK);
        framed->get3DMix(&attenuation[0], &pan3D[0]);
        stepped->get3DMix(&attenuation[1], &pan3D[1]);
        EXPECT_FLOAT_EQ(attenuation[0], std::min(c.answer, 1.0f));
        // Exact equality is intended: both paths have to arrive at the same bits, not merely at
        // close values. Only the pan worked out by hand gets a tolerance.
        EXPECT_EQ(attenuation[0], attenuation[1]);
        EXPECT_NEAR(pan3D[0], c.expectedPan3D, 1e-6f);
        EXPECT_EQ(pan3D[0], pan3D[1]);
        float values[2][5] = {};
        Vector position[2] = {};
        ReverbChannelProperties reverbs[2] = {};
        Channel* const channels[2] = {framed, stepped};
        for (int i = 0; i < 2; ++i)
        {
            channels[i]->getPan(&values[i][0]);
            channels[i]->get3DPanLevel(&values[i][1]);
            channels[i]->get3DSpread(&values[i][2]);
            channels[i]->getFrequency(&values[i][3]);
            channels[i]->getVolume(&values[i][4]);
            channels[i]->get3DAttributes(&position[i], nullptr);
            channels[i]->getReverbProperties(&reverbs[i]);
        }
        for (int v = 0; v < 5; ++v)
            EXPECT_EQ(values[0][v], values[1][v]) << "value " << v;
        EXPECT_EQ(position[0].z, position[1].z);
        EXPECT_EQ(reverbs[0].room, reverbs[1].room);
    }

    // The listener turning back asks the callback again for both voices.
    g_RolloffAnswer = 0.125f;
    const Vector ahead = {0.0f, 0.0f, 1.0f};
    ASSERT_EQ(m_System->set3DListenerAttributes(0, nullptr, nullptr, &ahead, &up), kOK);
    float turned[2] = {};
    framed->get3DMix(&turned[0], nullptr);
    stepped->get3DMix(&turned[1], nullptr);
    EXPECT_EQ(turned[0], 0.125f);
    EXPECT_EQ(turned[1], 0.125f);

    // A value a setter refuses fails its own step only: the others are applied and it stays as it was.
    Channel3DFrame bad = {};
    bad.position = {0.0f, 0.0f, -2.0f};
    bad.panLevel = 1.0f;
    bad.pan = -0.5f;
    bad.frequency = 12000.0f;
    bad.volume = std::numeric_limits<float>::quiet_NaN();
    bad.attenuation = g_RolloffAnswer;
    int results[Channel3DFrame::kStepCount] = {};
    // The call returns the failing step's error while results tells which step it was. The volume
    // checked below is the 0.5 of the last row, and pan and frequency have the new values.
    EXPECT_EQ(framed->update3DFrame(bad, results, nullptr), kErrInvalidFloat);
    for (int step = 0; step < Channel3DFrame::kStepCount; ++step)
        EXPECT_EQ(results[step], step == Channel3DFrame::kVolume ? kErrInvalidFloat : kOK) << "step " << step;
    float pan = 0.0f;
    float frequency = 0.0f;
    float volume = 0.0f;
    framed->getPan(&pan);
    framed->getFrequency(&frequency);
    framed->getVolume(&volume);
    EXPECT_EQ(pan, -0.5f);
    EXPECT_EQ(frequency, 12000.0f);
    EXPECT_EQ(volume, 0.5f);

    framed->stop();
    stepped->stop();
    m_System->set3DRolloffCallback(nullptr);
    // The answer is global and the other rolloff test relies on 0.5, so it is put back.
    g_RolloffAnswer = 0.5f;
    ASSERT_EQ(dsp->release(), kOK);
}

TEST(AudioKitTimedOutput, MixesOnItsOwnThreadAtTheOutputRate)
{
    SetDeviceOutputEnabled(false);
    // The mode is chosen before the system is created, as in the fixture, and put back at the end
    // because it is global.
    SetNoSoundOutputMode(NoSoundOutputMode::kTimed);
    System* system = nullptr;
    ASSERT_EQ(SystemCreate(&system), kOK);
    system->setOutput(kOutputNoSound);
    system->setDSPBufferSize(256, 4);
    ASSERT_EQ(system->init(16, 0, nullptr), kOK);
    std::vector<float> out(64);
    // With a thread of its own doing the mixing, mixing by hand is refused.
    EXPECT_EQ(system->mixManual(out.data(), 32), kErrUnsupported);
    unsigned low = 0;
    // Polls for the clock instead of sleeping a fixed time. 1024 frames at 48000 Hz last about 21
    // ms, so 2000 rounds of at least 1 ms leave ample room on a slow machine.
    for (int i = 0; i < 2000 && low < 1024; ++i)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        system->getDSPClock(nullptr, &low);
    }
    EXPECT_GE(low, 1024u);
    EXPECT_EQ(low % 256, 0u) << "the clock moves a block at a time";
    system->release();
    SetNoSoundOutputMode(NoSoundOutputMode::kManual);
}
