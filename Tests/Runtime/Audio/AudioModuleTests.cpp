#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <thread>

#include "Runtime/Audio/AudioModule.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/sound/AudioThreadCheck.h"
#include "Runtime/Audio/sound/SoundUserData.h"
#include "Runtime/Foundation/Utilities/WeakPtr.h"
#include "Runtime/Foundation/Containers/EngineCallbackTable.h"
#include "Runtime/Objects/EngineMessages.h"
#include "Runtime/Objects/MessageDispatchTable.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Objects/PlayerFrameState.h"
#include "Runtime/Objects/PlayerLoopCallbacks.h"
#include "Runtime/Vortan/ModuleCallbacks.h"
#include "Tests/Runtime/Audio/AudioTestSupport.h"

namespace
{
// Counts what reaches it through the interface.
class CountingAudio final : public IAudio
{
public:
    // Only the three calls that the player loop hooks make are counted. The remaining overrides
    // are inert: they do nothing or return null, false or 0, except IsAudioDisabled, which answers
    // true.
    int fixedUpdates = 0;
    int updates = 0;
    int endOfFrames = 0;
    void SetPause(bool) override {}
    void SetPlayerPause(bool) override {}
    void FixedUpdate() override { ++fixedUpdates; }
    void Update() override { ++updates; }
    void OnFocusChanged() override {}
    void OnEndOfFrame() override { ++endOfFrames; }
    void OnSceneLoading() override {}
    void NotifyRegistryA() override {}
    void NotifyRegistryB() override {}
    AudioClip* CreateAudioClipFromStream(void*, const char*, bool, bool, int) override { return nullptr; }
    bool IsSupportedAudioType(const char*) override { return false; }
    AudioKit::DSP* GetCustomFilterDSP(AudioCustomFilter*) override { return nullptr; }
    AudioCustomFilter* CreateCustomFilter(VortanBehaviour*) override { return nullptr; }
    void DestroyCustomFilter(AudioCustomFilter*) override {}
    AudioKit::DSP* GetExistingCustomFilterDSP(AudioCustomFilter*) override { return nullptr; }
    int SetDSPBypass(AudioKit::DSP*, bool) override { return 0; }
    void ReloadSettings(int) override {}
    bool SelectOutputDevice(const AudioKit::Guid*) override { return false; }
    void SetRequestedOutputDevice(const AudioKit::Guid*) override {}
    int GetOutputDeviceCount() override { return 0; }
    bool IsAudioDisabled() override { return true; }
};
} // namespace

TEST(AudioModule, StartFillsTheThreeSlotsAndShutdownClearsThem)
{
    // A fresh local set of lists, so a count of 1 below means exactly one callback was added to
    // each by the registration.
    ModuleCallbacks callbacks;
    RegisterAudioModuleCallbacks(callbacks);
    EXPECT_EQ(callbacks.initialize.GetCount(), 1u);
    EXPECT_EQ(callbacks.passThrough.GetCount(), 1u);
    EXPECT_EQ(callbacks.cleanup.GetCount(), 1u);

    // Registering creates nothing yet. The pointer must still be null, which also shows that no
    // earlier test left a module installed.
    ASSERT_EQ(GetIAudio(), nullptr);
    callbacks.initialize.Invoke();
    ASSERT_NE(GetIAudio(), nullptr);
    EXPECT_TRUE(GetIAudio()->IsAudioDisabled()) << "no AudioManager yet";
    // Held by reference, so the same three entries can be read again after cleanup to see them
    // cleared.
    const PlayerLoopCallbacks& loop = GetPlayerLoopCallbacks();
    EXPECT_EQ(loop.entries[33], &AudioFixedUpdateHook);
    EXPECT_EQ(loop.entries[65], &AudioUpdateHook);
    EXPECT_EQ(loop.entries[76], &AudioEndOfFrameHook);
    // The registry is empty: these return without effect.
    GetIAudio()->OnFocusChanged();
    GetIAudio()->OnSceneLoading();
    GetIAudio()->DestroyCustomFilter(nullptr);
    callbacks.cleanup.Invoke();
    EXPECT_EQ(GetIAudio(), nullptr);
    EXPECT_EQ(loop.entries[33], nullptr);
    EXPECT_EQ(loop.entries[65], nullptr);
    EXPECT_EQ(loop.entries[76], nullptr);
}

TEST(AudioModule, HooksFollowThePlayStateAndTheRenderingFrame)
{
    CountingAudio audio;
    // The hooks find their target through this pointer alone; no module or manager is started
    // here.
    SetIAudio(&audio);
    // Before the first frame the play state reads false: only the update hook runs.
    ASSERT_FALSE(GetPlayStateAtFrameStart());
    AudioFixedUpdateHook();
    AudioUpdateHook();
    EXPECT_EQ(audio.fixedUpdates, 0);
    EXPECT_EQ(audio.updates, 1);
    // The captured play state now reads true, so the fixed update hook that was held back above
    // gets through and its count goes from 0 to 1. The assertion at the start therefore needs a
    // process in which no playing state has been captured yet.
    CapturePlayStateAtFrameStart();
    AudioFixedUpdateHook();
    EXPECT_EQ(audio.fixedUpdates, 1);
    // No graphics device: the end-of-frame hook does nothing; nor in a frame that does not render.
    AudioEndOfFrameHook();
    SetRenderingFrame(false);
    AudioEndOfFrameHook();
    // Rendering is switched on again for whatever runs next. The zero checked below covers both
    // end-of-frame calls, the one without a device and the one in a frame that does not render.
    SetRenderingFrame(true);
    EXPECT_EQ(audio.endOfFrames, 0);
    // The counter lives on this stack, so the global pointer must be cleared before the test
    // returns.
    SetIAudio(nullptr);
    AudioUpdateHook(); // no module: nothing to call
}

TEST_F(AudioManagerTest, TheModuleForwardsToTheManager)
{
    // This module is never installed with SetIAudio, yet it reaches the fixture's manager. Calls
    // go in through the module and their effects are read from m_Manager.
    AudioModule module;
    EXPECT_FALSE(module.IsAudioDisabled());
    module.ReloadSettings(0);
    // Fatal on failure, because the lines below dereference the manager's master DSP.
    ASSERT_NE(m_Manager->GetFMODSystem(), nullptr);
    module.SetPause(true);
    EXPECT_TRUE(m_Manager->GetPause());
    module.SetPlayerPause(true);
    EXPECT_TRUE(m_Manager->GetPlayerPause());
    EXPECT_EQ(module.GetOutputDeviceCount(), 0);
    // The return value is the kit's result code. The DSP itself is then asked for its bypass
    // state, so a call that reported success without effect would be caught.
    EXPECT_EQ(module.SetDSPBypass(m_Manager->GetMasterDSP(), true), AudioKit::kOK);
    bool bypass = false;
    m_Manager->GetMasterDSP()->getBypass(&bypass);
    EXPECT_TRUE(bypass);
    // A null DSP comes back as an error code.
    EXPECT_EQ(module.SetDSPBypass(nullptr, true), AudioKit::kErrInvalidHandle);
}

TEST(AudioSourceType, IsRegisteredWithItsMessageHandler)
{
    const TypeRecord* type = TypeOf<AudioSource>();
    ASSERT_NE(type, nullptr);
    EXPECT_STREQ(type->className, "AudioSource");
    EXPECT_EQ(type->classID, 82);
    EXPECT_EQ(type->base, TypeOf<AudioBehaviour>());

    // The table is filled in a fixed order: messages and types first, then the class's handlers,
    // then the handled bits. HasHandler is asked only after the last step.
    MessageDispatchTable& table = GetMessageDispatchTable();
    table.BuildMessages(*GetEngineMessageList(), GetTypeRegistry(), TypeOf<Object>());
    AudioSource::RegisterMessageHandlers(table);
    table.BuildHandledBits();
    EXPECT_TRUE(table.HasHandler(type->runtimeTypeIndex, EngineMessages::OnDidAddComponent.messageId));
    // The handler belongs to AudioSource itself; registering it must not mark the base class as
    // handling the message.
    EXPECT_FALSE(table.HasHandler(TypeOf<AudioBehaviour>()->runtimeTypeIndex, EngineMessages::OnDidAddComponent.messageId));
}

namespace
{
// An object that can be pointed to weakly. It holds one reference to its shared block for as long
// as it lives, and the weak pointers add their own.
struct Target
{
    Target() : shared(WeakPtr<Target>::SharedData::Create(this, MemoryLabel::Audio)) {}
    ~Target()
    {
        // The target is cleared before the reference is dropped. Weak pointers that remain then
        // read null instead of a dead address, and the block is not touched after a release that
        // may have freed it.
        shared->ClearTarget();
        shared->Release();
    }
    WeakPtr<Target>::SharedData* shared;
};
} // namespace

TEST(AudioWeakPointers, ACopyOutlivesItsTargetAndReadsEmpty)
{
    Target* target = TAVIX_NEW(Target, MemoryLabel::Audio);
    WeakPtr<Target> first(target->shared);
    WeakPtr<Target> copy = first;
    // Three references: the target's own, first and copy.
    EXPECT_EQ(target->shared->GetRefCount(), 3);
    WeakPtr<Target>& alias = copy;
    copy = alias; // self-assignment keeps the count
    EXPECT_EQ(target->shared->GetRefCount(), 3);
    EXPECT_EQ(copy.Get(), target);
    // The target's destructor drops its reference, 3 to 2, so the block stays alive for the two
    // pointers read below. The resets then take it from 2 to 0.
    TAVIX_DELETE(target, MemoryLabel::Audio);
    EXPECT_EQ(copy.Get(), nullptr);
    EXPECT_EQ(first.Get(), nullptr);
    first.Reset();
    copy.Reset(); // the last reference frees the block without touching the target
}

TEST(AudioUserData, TagsAreTheCrcOfTheTypeTextAndForeignTagsAreIgnored)
{
    // The checksum starts at 0 and covers the text without its terminating zero, since strlen sets
    // the length.
    const auto crc = [](const char* text) {
        return static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(text), static_cast<uInt>(std::strlen(text))));
    };
    EXPECT_EQ(SoundChannelInstanceUserDataTag(), crc(kSoundChannelInstanceUserDataText));
    EXPECT_EQ(SoundHandleInstanceUserDataTag(), crc(kSoundHandleInstanceUserDataText));
    // Equal tags would let a record of one kind pass for the other.
    EXPECT_NE(SoundChannelInstanceUserDataTag(), SoundHandleInstanceUserDataTag());

    // Only the address of this int matters: the record hands it back when the tag matches and null
    // when it does not.
    int owner = 0;
    SoundUserDataGeneric record;
    record.Init(SoundHandleInstanceUserDataTag(), kSoundHandleInstanceUserDataText, &owner);
    EXPECT_EQ(record.OwnerIfTagged(SoundHandleInstanceUserDataTag()), &owner);
    EXPECT_EQ(record.OwnerIfTagged(SoundChannelInstanceUserDataTag()), nullptr) << "a sound's record given to a channel callback";
}

namespace
{
// Inside the dying child: the engine's log to standard error, where the death test reads it.
void LogToStandardError(const core::string& message, const core::string&, int, bool)
{
    std::fprintf(stderr, "%s\n", message.c_str());
}
} // namespace

TEST(AudioMainThreadCheckDeathTest, AWorkerThreadIsReportedAndTrapped)
{
    AudioCheckMainThread("void SoundManager::Update()"); // main thread: returns
    // In this style GoogleTest starts the test program again for the child instead of running the
    // statement straight after a fork, which is the dependable choice where threads are involved.
    // The child runs this test from its beginning, so the main-thread call above happens there
    // too.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The log callback is registered inside the statement, so only the child's table changes. The
    // join keeps the child from finishing before the worker has made its check. The child must
    // both die and print text matching the pattern, in which the parentheses are escaped because
    // it is a regular expression.
    EXPECT_DEATH(
        {
            EngineCallbackTable::Instance().logMessageCallbacks().Register(&LogToStandardError, nullptr, nullptr);
            std::thread worker([] { AudioCheckMainThread("void SoundManager::Update()"); });
            worker.join();
        },
        "Function void SoundManager::Update\\(\\) may only be called from main thread!");
}
