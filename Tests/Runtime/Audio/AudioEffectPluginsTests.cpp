/*
 * Runs audio effect plug-ins made of local callbacks through the manager, from the offered
 * definition to the processed block. The fixture registers two plug-ins whose offers are the lists
 * s_FirstOffers and s_SecondOffers, so a test changes what is on offer by assigning to them.
 * GetAudioPluginEntries turns the offers into entries, an entry makes a DSP, and mixing then calls
 * Process. The callbacks leave their counts and the last state in s_Recorder, which SetUp clears
 * before each test.
 */
#include <cstring>
#include <vector>

#include "Runtime/Audio/AudioEffectPlugins.h"
#include "Runtime/Audio/DSPClockInfo.h"
#include "Runtime/Player/NativePluginCallbacks.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Audio/AudioTestSupport.h"

using namespace AudioKit;

namespace
{
// The callbacks are plain functions without a context of their own, so what they see goes into one
// static recorder.
struct PluginRecorder
{
    int creates = 0;
    int releases = 0;
    int processed = 0;
    bool sideChainClearAtEntry = false;
    AudioEffectState seen = {};
};
PluginRecorder s_Recorder;

int Create(AudioEffectState*)
{
    ++s_Recorder.creates;
    return 0;
}
// A nonzero result reports failure. Unlike Create it counts nothing.
int CreateRefuses(AudioEffectState*)
{
    return 1;
}
int Release(AudioEffectState*)
{
    ++s_Recorder.releases;
    return 0;
}
// Triples its input; notes the state and whether the side-chain buffer came in cleared.
int Process(AudioEffectState* state, float* in, float* out, unsigned length, int inChannels, int)
{
    ++s_Recorder.processed;
    // The state is copied by value, so a test can read the last block's fields after Mix has
    // returned.
    s_Recorder.seen = *state;
    if (state->sideChainBuffer != nullptr)
    {
        s_Recorder.sideChainClearAtEntry = state->sideChainBuffer[0] == 0.0f;
        // Leaves a mark in the buffer, so that a zero found there after the block must come from
        // the host clearing it.
        state->sideChainBuffer[0] = 1.0f;
    }
    for (unsigned i = 0; i < length * static_cast<unsigned>(inChannels); ++i)
        out[i] = in[i] * 3.0f;
    return 0;
}

// The numbers are minimum, maximum and default: "wet" runs from 0 to 100 and starts at 50, "size"
// runs from 1 to 10 and starts at 2.
AudioEffectParameterDefinition s_Parameters[2] = {
    {"wet", "%", "how much", 0.0f, 100.0f, 50.0f, {}},
    {"size", "m", nullptr, 1.0f, 10.0f, 2.0f, {}},
};

AudioEffectDefinition MakeDefinition(const char* name)
{
    AudioEffectDefinition definition = {};
    definition.structSize = kAudioEffectDefinitionSize;
    definition.parameterStructSize = kAudioEffectParameterDefinitionSize;
    // The definition starts zeroed and the copy stops one byte short of the array, so a name that
    // is too long is cut but still terminated.
    std::strncpy(definition.name, name, sizeof(definition.name) - 1);
    definition.create = &Create;
    definition.release = &Release;
    definition.process = &Process;
    definition.numParameters = 2;
    definition.parameterDefinitions = s_Parameters;
    return definition;
}

// Two plug-ins whose offered definitions the tests change.
std::vector<AudioEffectDefinition*> s_FirstOffers;
// The lists hold pointers only; the definitions are locals of the test and must live as long as
// they are offered.
std::vector<AudioEffectDefinition*> s_SecondOffers;
int OfferFirst(void*** out)
{
    *out = reinterpret_cast<void**>(s_FirstOffers.data());
    return static_cast<int>(s_FirstOffers.size());
}
int OfferSecond(void*** out)
{
    *out = reinterpret_cast<void**>(s_SecondOffers.data());
    return static_cast<int>(s_SecondOffers.size());
}

class AudioEffectPluginsTest : public AudioManagerTest
{
protected:
    void SetUp() override
    {
        AudioManagerTest::SetUp();
        // A fresh table leaves these two plug-ins as the only ones registered. Their order
        // matters, because the first definition found for a name wins.
        DestroyNativePluginTable();
        CreateNativePluginTable();
        NativePluginRecord first;
        first.audioEffectDefinitions = &OfferFirst;
        NativePluginRecord second;
        second.audioEffectDefinitions = &OfferSecond;
        RegisterNativePlugin(first);
        RegisterNativePlugin(second);
        s_Recorder = {};
        // The lists may still point at locals of the test before, so they are emptied before the
        // manager starts.
        s_FirstOffers.clear();
        s_SecondOffers.clear();
        m_Manager->OnAfterLoad(0);
    }
    void TearDown() override
    {
        AudioManagerTest::TearDown();
        DestroyNativePluginTable();
        CreateNativePluginTable();
    }

    // Asks for the entries anew on each call, so the result follows the current offers, and copies
    // the names out.
    std::vector<std::string> EntryNames()
    {
        int count = 0;
        AudioPluginEntry** entries = GetAudioPluginEntries(&count);
        std::vector<std::string> names;
        for (int i = 0; i < count; ++i)
            names.emplace_back(entries[i]->GetDefinition()->name);
        return names;
    }
};
} // namespace

TEST_F(AudioEffectPluginsTest, TheEntryListFollowsWhatPluginsOffer)
{
    AudioEffectDefinition echo = MakeDefinition("Echo");
    AudioEffectDefinition echoAgain = MakeDefinition("Echo");
    AudioEffectDefinition chorus = MakeDefinition("Chorus");
    s_FirstOffers = {&echo, &chorus};
    s_SecondOffers = {&echoAgain};
    EXPECT_EQ(EntryNames(), (std::vector<std::string>{"Echo", "Chorus"})) << "one entry per name, the first found";
    int count = 0;
    AudioPluginEntry* echoEntry = GetAudioPluginEntries(&count)[0];
    // The copy lets an entry outlast the plug-in's own definition.
    EXPECT_NE(echoEntry->GetDefinition(), &echo) << "the entry keeps a private copy";

    // A DSP made before its plug-in stops offering the definition keeps working on its holder.
    DSP* dsp = echoEntry->CreateDSP(m_Manager->GetFMODSystem(), nullptr, nullptr, nullptr);
    ASSERT_NE(dsp, nullptr);
    EXPECT_EQ(s_Recorder.creates, 1);
    s_FirstOffers = {&chorus};
    s_SecondOffers = {};
    // Echo's entry goes with this query, while the DSP made from it stays usable.
    EXPECT_EQ(EntryNames(), (std::vector<std::string>{"Chorus"}));
    ASSERT_EQ(m_Manager->GetChannelGroup_FX_IgnoreVolume()->addDSP(dsp, nullptr), kOK);
    Mix(1024);
    // 1024 frames are exactly one block, hence one call.
    EXPECT_EQ(s_Recorder.processed, 1);
    float value = 0.0f;
    char text[32] = {};
    ASSERT_EQ(dsp->getParameter(0, &value, text, sizeof(text)), kOK);
    EXPECT_EQ(value, 50.0f);
    // 11 lies above the maximum of 10 for "size"; the value is refused, not clamped.
    EXPECT_EQ(dsp->setParameter(1, 11.0f), kErrInvalidParam);
    dsp->release();
    EXPECT_EQ(s_Recorder.releases, 1);

    m_Manager->SetDisableAudio(true);
    // Chorus is still on offer, yet disabled audio yields no list and a count of 0.
    EXPECT_EQ(GetAudioPluginEntries(&count), nullptr);
    EXPECT_EQ(count, 0);
    m_Manager->SetDisableAudio(false);
}

TEST_F(AudioEffectPluginsTest, UnreadableDefinitionsAreRefusedThroughTheFailureFlag)
{
    AudioEffectDefinition small = MakeDefinition("Small");
    small.structSize = 100;
    AudioEffectDefinition noTable = MakeDefinition("NoTable");
    // numParameters stays 2 from MakeDefinition, so the missing table contradicts the count.
    noTable.parameterDefinitions = nullptr;
    AudioEffectDefinition unterminated = MakeDefinition("");
    std::memset(unterminated.name, 'x', sizeof(unterminated.name));
    AudioEffectDefinition good = MakeDefinition("Good");
    s_FirstOffers = {&small, &noTable, &unterminated, nullptr, &good};
    LogCapture log;
    EXPECT_EQ(EntryNames(), (std::vector<std::string>{"Good"}));
    // Four of the five offers are refused: the three faulty definitions and the null pointer. A
    // refusal does not stop the scan, so Good behind them is still found.
    EXPECT_EQ(log.CountContaining("The audio effect plug-in definition was refused", kLogTypeError), 4u);
    EXPECT_EQ(log.CountContaining("smaller than 136 bytes"), 1u);
    EXPECT_EQ(log.CountContaining("counts parameters but has no parameter table"), 1u);
    EXPECT_EQ(log.CountContaining("not terminated within 32 bytes"), 1u);
}

TEST_F(AudioEffectPluginsTest, ACreateCallbackThatFailsMakesNoDSP)
{
    AudioEffectDefinition refusing = MakeDefinition("Refusing");
    refusing.create = &CreateRefuses;
    AudioPluginEntry entry(&refusing);
    ASSERT_FALSE(entry.m_Failed);
    EXPECT_EQ(entry.CreateDSP(m_Manager->GetFMODSystem(), nullptr, nullptr, nullptr), nullptr);
    // A state whose create callback failed is not passed to the release callback. The one
    // reference left belongs to the entry.
    EXPECT_EQ(s_Recorder.releases, 0);
    EXPECT_EQ(entry.GetHolder()->referenceCount.load(), 1) << "the state's reference was given back";
    entry.Release();
}

TEST_F(AudioEffectPluginsTest, TheStateCarriesTheClockAndASkippedBlockClearsTheSideChain)
{
    AudioEffectDefinition target = MakeDefinition("SideChained");
    target.flags = kAudioEffectIsSideChainTarget | kAudioEffectIsSpatializer;
    AudioPluginEntry entry(&target);
    // Room for one block: 1024 frames of 2 channels.
    std::vector<float> sideChain(1024 * 2, 0.0f);
    int effectData = 0;
    AudioSpatializerData* spatializer = nullptr;
    DSP* dsp = entry.CreateDSP(m_Manager->GetFMODSystem(), &effectData, sideChain.data(), &spatializer);
    ASSERT_NE(dsp, nullptr);
    // The entry can be given up at once, because the DSP holds its own reference to the
    // definition's holder.
    entry.Release();
    ASSERT_NE(spatializer, nullptr);
    // Both matrices start out as the identity: ones at 0 and 15, zero off the diagonal.
    EXPECT_EQ(spatializer->listenerMatrix[0], 1.0f);
    EXPECT_EQ(spatializer->sourceMatrix[15], 1.0f);
    EXPECT_EQ(spatializer->sourceMatrix[1], 0.0f);
    ASSERT_EQ(m_Manager->GetChannelGroup_FX_IgnoreVolume()->addDSP(dsp, nullptr), kOK);

    const uint64_t start = GetDSPClockInfo().dspClock.load();
    Mix(1024);
    EXPECT_EQ(s_Recorder.seen.structSize, 80u);
    EXPECT_EQ(s_Recorder.seen.sampleRate, 48000u);
    EXPECT_EQ(s_Recorder.seen.dspBufferSize, 1024u);
    EXPECT_EQ(s_Recorder.seen.hostAPIVersion, 0x10300u);
    EXPECT_EQ(s_Recorder.seen.hostData, &GetDSPClockInfo());
    EXPECT_EQ(s_Recorder.seen.effectData, &effectData);
    // The tick is that of the block's first frame, so it equals the clock read before mixing.
    EXPECT_EQ(s_Recorder.seen.currentDSPTick, start);
    EXPECT_NE(s_Recorder.seen.flags & kAudioEffectStateSideChainTarget, 0u);
    EXPECT_TRUE(s_Recorder.sideChainClearAtEntry);

    // The next block follows on: the buffer the plug-in wrote is cleared after, not before.
    sideChain[0] = 5.0f;
    Mix(1024);
    EXPECT_EQ(s_Recorder.seen.currentDSPTick, start + 1024);
    // The plug-in saw the 5 written between the blocks, because this block starts right where the
    // last one ended.
    EXPECT_FALSE(s_Recorder.sideChainClearAtEntry);
    EXPECT_EQ(sideChain[0], 0.0f);

    // A skipped block: the buffer is cleared before the plug-in sees it.
    GetDSPClockInfo().dspClock.fetch_add(1024);
    sideChain[0] = 5.0f;
    Mix(1024);
    EXPECT_TRUE(s_Recorder.sideChainClearAtEntry);
    dsp->release();
}

TEST_F(AudioEffectPluginsTest, TheSpatializerIsFoundByName)
{
    AudioEffectDefinition plain = MakeDefinition("Plain");
    AudioEffectDefinition spatial = MakeDefinition("Spatial");
    spatial.flags = kAudioEffectIsSpatializer;
    s_FirstOffers = {&plain, &spatial};
    EXPECT_FALSE(m_Manager->IsSpatializerSelected());
    EXPECT_EQ(m_Manager->GetSpatializerDefinition(), nullptr);
    m_Manager->SetSpatializerPlugin("Plain");
    // The name matches an offered definition, but one without the spatializer flag.
    EXPECT_EQ(m_Manager->GetSpatializerDefinition(), nullptr) << "not a spatializer";
    m_Manager->SetSpatializerPlugin("Spatial");
    AudioPluginEntry* found = m_Manager->GetSpatializerDefinition();
    ASSERT_NE(found, nullptr);
    EXPECT_STREQ(found->GetDefinition()->name, "Spatial");
}
