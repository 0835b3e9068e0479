/*
 * Drives clips, sound handles and channels of the sound layer against a real kit and compares the
 * mix with independently decoded references. A test writes a bank to the scratch file, makes a
 * clip on it and calls Play, which loads the sound, routes the channel and unpauses it. Background
 * loads finish on another thread, so those tests call Frame repeatedly until the update has picked
 * up the result. Mixing goes through MixFrames, whose running count lets Play begin at a block
 * boundary so that samples line up with the reference.
 */
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <thread>

#include "Platform/Audio/AudioKitBank.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/sound/SoundManager.h"
#include "Runtime/FileSystem/Files/PathResolution.h"
#include "Runtime/Objects/Object.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Platform/Audio/AudioFixtures.h"
#include "Tests/Runtime/Audio/AudioTestSupport.h"

using namespace AudioKit;

namespace
{
constexpr int kRate = 22050;
constexpr unsigned kBlock = 256;

// The manager's kit started on the manual output at kRate; clips read banks written to a scratch file.
class SoundLayerTest : public AudioManagerTest
{
protected:
    void SetUp() override
    {
        AudioManagerTest::SetUp();
        m_Manager->SetSampleRate(kRate);
        m_Manager->SetDSPBufferSize(static_cast<int>(kBlock));
        m_Manager->OnAfterLoad(0);
        ASSERT_NE(m_Manager->GetSoundManager(), nullptr);
        // Clip sources resolve inside the data folder: the scratch folder stands for it.
        SetCurrentDirectory(core::string(testing::TempDir().c_str()));
        // ctest runs each test in a process of its own, side by side: the process id keeps names apart.
        m_Name = "sound-layer-" + std::to_string(getpid()) + "-" + std::to_string(s_FileCounter++) + ".resource";
        // The clip uses the bare name, resolved against the current directory set above, while
        // writing and deleting use this full path.
        m_Path = testing::TempDir() + "/" + m_Name;
    }
    // Clips go before the manager, because their sounds belong to the manager's kit. The scratch
    // file is removed last, when no clip can still be reading it.
    void TearDown() override
    {
        for (AudioClip* clip : m_Clips)
            DestroyAndFreeObject(clip);
        AudioManagerTest::TearDown();
        ResetCurrentDirectory();
        std::remove(m_Path.c_str());
    }

    // Writes the bank after some leading bytes; the resource of sub-sound index.
    StreamedResource WriteBankFile(std::vector<BankPayload>& payloads)
    {
        const std::vector<uint8_t> bank = WriteBank(payloads);
        // The 64 filler bytes give the bank an offset other than 0, so a reader that ignores the
        // offset finds no bank. Each call overwrites the same file, so a clip still reading an
        // earlier bank must be unloaded first.
        std::vector<uint8_t> file(64 + bank.size(), 0x11);
        std::copy(bank.begin(), bank.end(), file.begin() + 64);
        AudioFixtures::WriteFile(m_Path, file);
        StreamedResource resource;
        resource.m_Source = m_Name.c_str();
        resource.m_Offset = 64;
        resource.m_Size = bank.size();
        return resource;
    }

    AudioClip* MakeClip(const StreamedResource& resource, int loadType, int compression, int channels, float length)
    {
        AudioClip* clip = NewObject<AudioClip>();
        clip->SetResource(resource);
        clip->SetFormat(kRate, channels, 16, length, compression);
        clip->SetLoadType(loadType);
        m_Clips.push_back(clip);
        return clip;
    }

    // A clip's channel, routed into a manager group and unpaused (after LoadAudioData, as a source does,
    // unless load is false).
    SoundChannel Play(AudioClip* clip, bool load = true)
    {
        // Has to come before the channel is created. Started inside a block, its first sample
        // would not be the first sample of the next mix, and a comparison with the reference would
        // be shifted.
        AlignToBlock();
        if (load)
            clip->LoadAudioData();
        SoundChannel channel = clip->CreateChannel(true);
        if (channel.IsValid())
        {
            channel->setChannelGroup(m_Manager->GetChannelGroup_FX_UseVolume());
            // The channel is created paused so that it makes no sound before it is routed. Setting
            // the field alone is not enough: UpdatePauseState is what applies it.
            channel->m_Paused = false;
            channel->UpdatePauseState();
        }
        return channel;
    }

    std::vector<float> MixFrames(unsigned frames)
    {
        m_Mixed += frames;
        return Mix(frames);
    }
    // Mixes the rest of a block that was begun. After 22050 frames, for example, 34 lie in the
    // open block and 222 more are mixed.
    void AlignToBlock()
    {
        if (m_Mixed % kBlock != 0)
            MixFrames(kBlock - m_Mixed % kBlock);
    }
    void Frame()
    {
        m_Manager->Update();
        m_Manager->GetSoundManager()->Update();
    }

    // Builds a one-sound bank and the samples that should be heard from it, decoded by the
    // fixtures instead of the engine. For MPEG the sound is a mono file on disk, so the channel
    // and frame arguments do not affect it.
    static std::vector<BankPayload> ToneBank(int codec, int channels, size_t frames, std::vector<float>* reference)
    {
        std::vector<BankPayload> payloads(1);
        const std::vector<float> tone = AudioFixtures::Tone(channels, kRate, frames);
        payloads[0].entry = {codec, channels, kRate, kPCMFormat16, 0, 0, 0, 0, 0};
        if (codec == kCodecPCM)
        {
            payloads[0].bytes = AudioFixtures::EncodePCM(tone, 16, reference);
            payloads[0].entry.frames = frames;
        }
        else if (codec == kCodecVorbis)
        {
            payloads[0].bytes = AudioFixtures::EncodeVorbis(tone, channels, kRate);
            *reference = AudioFixtures::DecodeVorbisReference(payloads[0].bytes);
        }
        else
        {
            payloads[0].bytes = AudioFixtures::ReadFile(std::string(TAVIX_AUDIO_FIXTURES) + "/tone-mono.mp3");
            *reference = AudioFixtures::DecodeMPEGReference(payloads[0].bytes);
        }
        return payloads;
    }

    // Counts output samples that differ from the scaled reference. A mono reference is expected in
    // both ears, a stereo one channel by channel.
    static size_t Differences(const std::vector<float>& mixed, const std::vector<float>& reference, int channels, float scale)
    {
        size_t bad = 0;
        // Only the frames that both buffers have are compared, so a mix shorter than the reference
        // checks just its beginning.
        const size_t frames = std::min(mixed.size() / 2, reference.size() / static_cast<size_t>(channels));
        for (size_t i = 0; i < frames; ++i)
        {
            for (int o = 0; o < 2; ++o)
            {
                const float want = reference[i * channels + (channels == 1 ? 0 : o)] * scale;
                bad += std::fabs(mixed[2 * i + o] - want) > 1e-6f ? 1 : 0;
            }
        }
        return bad;
    }

    std::vector<AudioClip*> m_Clips;
    std::string m_Name;
    std::string m_Path;
    uint64_t m_Mixed = 0;
    static int s_FileCounter;
};
int SoundLayerTest::s_FileCounter = 0;
} // namespace

// Runs each codec with different load types and asks for the same result: the mix equals the
// reference sample for sample.
TEST_F(SoundLayerTest, ClipsPlayTheirDecodedSourceOnAManagerGroup)
{
    struct Case
    {
        int codec;
        int compression;
        int loadType;
        int channels;
    };
    const Case cases[] = {
        {kCodecPCM, SampleClip::kCompressionPCM, SampleClip::kDecompressOnLoad, 2},
        {kCodecPCM, SampleClip::kCompressionPCM, SampleClip::kStreaming, 1},
        {kCodecVorbis, SampleClip::kCompressionVorbis, SampleClip::kCompressedInMemory, 2},
        {kCodecVorbis, SampleClip::kCompressionVorbis, SampleClip::kStreaming, 1},
        {kCodecMPEG, SampleClip::kCompressionMP3, SampleClip::kDecompressOnLoad, 1},
        {kCodecMPEG, SampleClip::kCompressionMP3, SampleClip::kCompressedInMemory, 1},
    };
    for (const Case& c : cases)
    {
        std::vector<float> reference;
        std::vector<BankPayload> payloads = ToneBank(c.codec, c.channels, kRate, &reference);
        // The MPEG fixture is mono, so the clip must say so too, or the length and comparison
        // below would be wrong.
        const int channels = c.codec == kCodecMPEG ? 1 : c.channels;
        AudioClip* clip = MakeClip(WriteBankFile(payloads), c.loadType, c.compression, channels, 1.0f);
        SoundChannel channel = Play(clip);
        ASSERT_TRUE(channel.IsValid()) << "codec " << c.codec;
        EXPECT_EQ(clip->GetLoadState(), SoundHandle::kLoadStateLoaded);
        // The reference is interleaved, so its size divided by the channels is the whole sound in
        // frames.
        const std::vector<float> mixed = MixFrames(static_cast<unsigned>(reference.size() / channels));
        EXPECT_EQ(Differences(mixed, reference, channels, 1.0f), 0u) << "codec " << c.codec << " load type " << c.loadType;
        channel->Stop();
        EXPECT_FALSE(channel.IsValid()) << "a bound channel is gone when Stop returns";
        // The next row overwrites the bank file, so this clip lets go of its sound first.
        clip->UnloadAudioData();
        EXPECT_EQ(clip->GetLoadState(), SoundHandle::kLoadStateNone);
    }
}

// A stream has a single read position, so two channels cannot share one sound. The second channel
// gets a sound of its own, linked with the first in a ring.
TEST_F(SoundLayerTest, AStreamedClipPlayedTwiceAtOnceGetsASecondSoundInItsRing)
{
    std::vector<float> reference;
    std::vector<BankPayload> payloads = ToneBank(kCodecVorbis, 1, kRate, &reference);
    AudioClip* clip = MakeClip(WriteBankFile(payloads), SampleClip::kStreaming, SampleClip::kCompressionVorbis, 1, 1.0f);
    EXPECT_EQ(clip->GetSoundHandleFlags(), SoundHandle::kFlagSinglePlayback);
    SoundChannel first = Play(clip);
    // Taken before the second Play, because afterwards the clip's handle refers to the new sound.
    SoundHandle::Instance* firstSound = clip->GetSoundHandle().GetInstance();
    // No LoadAudioData this time: creating the channel has to open the second sound by itself.
    SoundChannel second = Play(clip, false);
    ASSERT_TRUE(first.IsValid());
    ASSERT_TRUE(second.IsValid());
    SoundHandle::Instance* secondSound = clip->GetSoundHandle().GetInstance();
    ASSERT_NE(firstSound, secondSound);
    // Two members point at each other, which closes the ring.
    EXPECT_EQ(firstSound->m_RingNext, secondSound);
    EXPECT_EQ(secondSound->m_RingNext, firstSound);
    const std::vector<float> mixed = MixFrames(4096);
    // Nothing was mixed between the two Play calls, so both channels start on the same block and
    // their samples add up to exactly twice the reference.
    EXPECT_EQ(Differences(mixed, reference, 1, 2.0f), 0u) << "both channels play the stream";

    // The first channel's end releases its sound (the clip no longer refers to it).
    first->Stop();
    Frame();
    // A ring of one points to itself. firstSound is not read here, since its sound has been
    // released.
    EXPECT_EQ(secondSound->m_RingNext, secondSound);
}

TEST_F(SoundLayerTest, BackgroundLoadsStartWaitingChannelsOrDisposeWhenAllStopped)
{
    std::vector<float> reference;
    std::vector<BankPayload> payloads = ToneBank(kCodecPCM, 1, kRate, &reference);
    const StreamedResource resource = WriteBankFile(payloads);
    AudioClip* clip = MakeClip(resource, SampleClip::kDecompressOnLoad, SampleClip::kCompressionPCM, 1, 1.0f);
    clip->SetLoadInBackground(true);
    EXPECT_NE(clip->CalculateFMODMode() & kModeNonBlocking, 0u);

    SoundChannel waiting = Play(clip);
    ASSERT_TRUE(waiting.IsValid());
    // Starts as the opposite of the expected answer, so the check passes only if the call writes
    // it.
    bool isVirtual = false;
    waiting->isVirtual(&isVirtual);
    EXPECT_TRUE(isVirtual);
    // The sound loads on another thread, and only an update can start the channel. The loop allows
    // at least a second and ends as soon as the channel is bound.
    for (int i = 0; i < 1000 && waiting->GetFMODChannel() == nullptr; ++i)
    {
        Frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_NE(waiting->GetFMODChannel(), nullptr) << "the update starts the channel once the sound has loaded";
    AlignToBlock();
    waiting->Stop();

    // A channel stopped before its sound loaded never starts; the sound goes once it has loaded.
    clip->UnloadAudioData();
    SoundChannel stopped = Play(clip);
    SoundHandle::Instance* sound = clip->GetSoundHandle().GetInstance();
    ASSERT_NE(sound, nullptr);
    // No Frame() has run since Play, so the channel cannot have started yet, even if the loader
    // has already finished.
    stopped->Stop();
    EXPECT_TRUE(stopped->m_StoppedBeforeStart);
    // The clip gives up its reference, so cleaning up after the load is left to the sound layer.
    clip->ReleaseHandleIfSame(clip->GetSoundHandle());
    // The stopped channel stays valid until an update finds its sound loaded and drops both.
    for (int i = 0; i < 1000 && stopped.IsValid(); ++i)
    {
        Frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_FALSE(stopped.IsValid());
    // Empty lists show that the sound was released and is not still queued.
    EXPECT_TRUE(m_Manager->GetSoundManager()->GetLoadingList().IsEmptyHead());
    EXPECT_TRUE(m_Manager->GetSoundManager()->GetDisposedList().IsEmptyHead());
}

TEST_F(SoundLayerTest, UnloadingAClipWhoseSoundIsOpeningWaitsForTheKit)
{
    std::vector<float> reference;
    // Four seconds of stereo Vorbis take a while to decode, which makes it likely that the unload
    // below comes while the sound is still opening.
    std::vector<BankPayload> payloads = ToneBank(kCodecVorbis, 2, 4 * kRate, &reference);
    AudioClip* clip = MakeClip(WriteBankFile(payloads), SampleClip::kDecompressOnLoad, SampleClip::kCompressionVorbis, 2, 4.0f);
    clip->SetLoadInBackground(true);
    LogCapture log;
    clip->LoadAudioData();
    EXPECT_NE(clip->GetSoundHandle().GetInstance(), nullptr);
    clip->UnloadAudioData();
    // No update runs in this test, so the handle and both lists must be settled by the time
    // UnloadAudioData returns.
    EXPECT_FALSE(clip->GetSoundHandle().IsValid());
    EXPECT_TRUE(m_Manager->GetSoundManager()->GetDisposedList().IsEmptyHead());
    EXPECT_TRUE(m_Manager->GetSoundManager()->GetLoadingList().IsEmptyHead());
    // The loader may or may not have finished before the unload, so either no message or one is
    // accepted.
    EXPECT_LE(log.CountContaining("Dynamically unloading a sound that hasn't finished loading yet."), 1u);
}

TEST_F(SoundLayerTest, ResourcesOutsideTheFileOrCorruptFailWithAnError)
{
    std::vector<float> reference;
    std::vector<BankPayload> payloads = ToneBank(kCodecPCM, 1, 1000, &reference);
    StreamedResource beyond = WriteBankFile(payloads);
    // The resource now starts at 164 and keeps its size, so it ends 100 bytes past the end of the
    // file.
    beyond.m_Offset += 100;
    StreamedResource corrupt = beyond;
    corrupt.m_Offset = 0; // the leading filler is no bank, WAV or compressed file
    StreamedResource outside = beyond;
    // This path climbs out of the folder that stands for the data folder, so it is refused by its
    // location, whatever is or is not there.
    outside.m_Source = "../elsewhere.resource";
    int failedInBackground = 0;
    for (const StreamedResource& resource : {beyond, corrupt, outside})
    {
        for (bool background : {false, true})
        {
            LogCapture log;
            AudioClip* clip = MakeClip(resource, SampleClip::kDecompressOnLoad, SampleClip::kCompressionPCM, 1, 0.1f);
            clip->SetName("broken tone");
            clip->SetLoadInBackground(background);
            SoundChannel channel = Play(clip);
            // Only background loads need waiting for. The loop ends early when the clip has lost
            // its handle or the failure has arrived.
            for (int i = 0; i < 1000 && background && clip->GetSoundHandle().IsValid() &&
                            clip->GetLoadState() != SoundHandle::kLoadStateFailed;
                 ++i)
            {
                Frame();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            EXPECT_FALSE(clip->GetSoundHandle().IsValid() && clip->GetLoadState() == SoundHandle::kLoadStateLoaded);
            // A background load can also fail at once and leave no handle. The checks in this
            // block are for a sound that was created and then failed on the loader thread.
            if (background && clip->GetSoundHandle().IsValid())
            {
                // A sound that failed on the loader thread stays failed on its clip, says so by name,
                // and the channel that waited on it has ended.
                EXPECT_EQ(clip->GetLoadState(), SoundHandle::kLoadStateFailed);
                EXPECT_EQ(log.CountContaining("The sound of audio clip \"broken tone\" failed to load"), 1u);
                bool playing = false;
                // The ended channel may already be gone, in which case playing keeps its initial
                // false.
                if (channel.IsValid())
                    channel->isPlaying(&playing);
                EXPECT_FALSE(playing);
                ++failedInBackground;
                // One more update must neither clear the failed state nor try the load again.
                Frame();
                EXPECT_EQ(clip->GetLoadState(), SoundHandle::kLoadStateFailed);
            }
            if (!background)
            {
                EXPECT_FALSE(channel.IsValid());
                // Once for the load, once more for the channel, which loads again.
                EXPECT_EQ(log.CountContaining("Error: Cannot create FMOD::Sound instance for resource") +
                              log.CountContaining("is outside the data folder and mounted archives"),
                          2u);
            }
        }
    }
    // Without this the loader thread checks above could be skipped for each resource and the test
    // would still pass.
    EXPECT_GE(failedInBackground, 1);
}

TEST_F(SoundLayerTest, RunningOutOfVirtualChannelsGivesOneWarning)
{
    m_Manager->SetVirtualVoiceCount(1);
    // The new voice count is set first and the sound system restarted after it, so the kit comes
    // up with a single voice.
    m_Manager->ResetSoundSystem();
    std::vector<float> reference;
    std::vector<BankPayload> payloads = ToneBank(kCodecPCM, 1, kRate, &reference);
    AudioClip* clip = MakeClip(WriteBankFile(payloads), SampleClip::kDecompressOnLoad, SampleClip::kCompressionPCM, 1, 1.0f);
    SoundChannel first = Play(clip);
    EXPECT_TRUE(first.IsValid());
    // Begins after the first channel, so the log holds only what the second attempt reports.
    LogCapture log;
    SoundChannel second = Play(clip);
    EXPECT_FALSE(second.IsValid());
    EXPECT_EQ(log.CountContaining("Ran out of virtual channels. Sound will not be played."), 1u);
    // An assertion that stops the test, because the next line reads the first entry.
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Entries()[0].logType, kLogTypeWarning);
}

// Sets parameters on a channel whose sound is still loading, then checks that they arrive once the
// channel is bound. Binding happens in an update, so no Frame() may run before the last of them is
// set.
TEST_F(SoundLayerTest, BufferedParametersReachTheKitChannelOnBinding)
{
    std::vector<float> reference;
    std::vector<BankPayload> payloads = ToneBank(kCodecPCM, 1, kRate, &reference);
    AudioClip* clip = MakeClip(WriteBankFile(payloads), SampleClip::kDecompressOnLoad, SampleClip::kCompressionPCM, 1, 1.0f);
    clip->SetLoadInBackground(true);
    SoundChannel channel = Play(clip);
    ASSERT_TRUE(channel.IsValid());
    ASSERT_EQ(channel->GetFMODChannel(), nullptr);

    // Unbound: answers from the buffer or the defaults.
    bool flag = true;
    channel->isPlaying(&flag);
    EXPECT_FALSE(flag);
    channel->isVirtual(&flag);
    EXPECT_TRUE(flag);
    // The outputs here start at values other than those expected, so an answer that was never
    // written is noticed.
    unsigned position = 7;
    channel->GetPositionMS(&position);
    EXPECT_EQ(position, 0u);
    channel->setMute(true);
    channel->setPan(-0.5f);
    // The delay is a 64-bit clock value passed in two halves, here 0 and 48000.
    channel->setDelay(kDelayTypeDSPClockStart, 0, 48000);
    const Vector where = {1.0f, 2.0f, 3.0f};
    channel->set3DAttributes(&where, nullptr);
    channel->set3DMinMaxDistance(-1.0f, -5.0f);
    channel->SetPositionPCM(100);
    unsigned high = 1;
    unsigned low = 0;
    channel->getDelay(kDelayTypeDSPClockStart, &high, &low);
    EXPECT_EQ(high, 0u);
    EXPECT_EQ(low, 48000u);
    // The buffer keeps even a maximum below the minimum as given; the limits come into play only
    // on the bound path further down.
    EXPECT_EQ(channel->GetBuffer().minDist, -1.0f) << "buffered unchanged";

    for (int i = 0; i < 1000 && channel->GetFMODChannel() == nullptr; ++i)
    {
        Frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    Channel* kit = channel->GetFMODChannel();
    ASSERT_NE(kit, nullptr);
    bool mute = false;
    kit->getMute(&mute);
    EXPECT_TRUE(mute);
    float pan = 0.0f;
    kit->getPan(&pan);
    EXPECT_EQ(pan, -0.5f);
    kit->getDelay(kDelayTypeDSPClockStart, &high, &low);
    EXPECT_EQ(low, 48000u);
    Vector got = {};
    kit->get3DAttributes(&got, nullptr);
    EXPECT_EQ(got.y, 2.0f);
    kit->getPosition(&position, kTimeUnitPCM);
    // Nothing has been mixed in this test, so the channel is still exactly at the position that
    // was set.
    EXPECT_EQ(position, 100u);
    bool paused = true;
    kit->getPaused(&paused);
    EXPECT_FALSE(paused);
    // No dirty bit is left, so each buffered value has been handed over and will not be sent
    // again.
    EXPECT_EQ(channel->GetBuffer().dirty, 0u);
    EXPECT_FALSE(channel->GetBuffer().pending);

    // Bound: straight to the kit, with the clamps of the direct path.
    struct DistanceCase
    {
        float minDist, maxDist, wantMin, wantMax;
    };
    // The minimum is raised to at least 0, then the maximum to at least the minimum: -1 and -5
    // become 0 and 0, 2 and 1 become 2 and 2, while 1 and 9 pass unchanged.
    for (const DistanceCase& c : {DistanceCase{-1.0f, -5.0f, 0.0f, 0.0f}, DistanceCase{2.0f, 1.0f, 2.0f, 2.0f},
                                  DistanceCase{1.0f, 9.0f, 1.0f, 9.0f}})
    {
        channel->set3DMinMaxDistance(c.minDist, c.maxDist);
        float minDist = -9.0f;
        float maxDist = -9.0f;
        kit->get3DMinMaxDistance(&minDist, &maxDist);
        EXPECT_EQ(minDist, c.wantMin);
        EXPECT_EQ(maxDist, c.wantMax);
    }
    // The spread is held to at most 360 and the pan level, below, to at least 0.
    channel->set3DSpread(400.0f);
    float spread = 0.0f;
    kit->get3DSpread(&spread);
    EXPECT_EQ(spread, 360.0f);
    channel->set3DPanLevel(-2.0f);
    float level = 1.0f;
    kit->get3DPanLevel(&level);
    EXPECT_EQ(level, 0.0f);
    // Calls on a bound channel leave nothing in the buffer to be flushed later.
    EXPECT_EQ(channel->GetBuffer().dirty, 0u);
}

// The kit hands back a plain user data pointer, so the callback has to check its tag before
// treating it as a channel. Here the pointer carries a sound's tag, and the channel must survive
// the end callback.
TEST_F(SoundLayerTest, AKitEndCallbackCarryingASoundTagIsIgnored)
{
    std::vector<float> reference;
    std::vector<BankPayload> payloads = ToneBank(kCodecPCM, 1, kRate, &reference);
    AudioClip* clip = MakeClip(WriteBankFile(payloads), SampleClip::kDecompressOnLoad, SampleClip::kCompressionPCM, 1, 1.0f);
    SoundChannel channel = Play(clip);
    Channel* kit = channel->GetFMODChannel();
    SoundUserDataGeneric foreign;
    foreign.Init(SoundHandleInstanceUserDataTag(), kSoundHandleInstanceUserDataText, clip->GetSoundHandle().GetInstance());
    // The channel's own pointer is kept so that it can be put back afterwards.
    void* own = nullptr;
    kit->getUserData(&own);
    kit->setUserData(&foreign);
    EXPECT_EQ(SoundChannelInstance::FMODChannelCallback(kit, kChannelCallbackEnd, nullptr, nullptr), kOK);
    EXPECT_TRUE(channel.IsValid());
    // The foreign data is a local variable about to go out of scope. Left in place, the kit would
    // hold a dangling pointer when the channel really ends.
    kit->setUserData(own);
}

// A channel left waiting on a sound that has loaded (its start failed) is started by a later update
// once the kit can, instead of waiting for ever.
TEST_F(SoundLayerTest, AChannelLeftWaitingOnALoadedSoundIsRetried)
{
    // With a single voice the first channel blocks the second, whose start then fails although its
    // sound has loaded.
    m_Manager->SetVirtualVoiceCount(1);
    m_Manager->ResetSoundSystem();
    std::vector<float> reference;
    std::vector<BankPayload> payloads = ToneBank(kCodecPCM, 1, kRate, &reference);
    const StreamedResource resource = WriteBankFile(payloads);
    AudioClip* busy = MakeClip(resource, SampleClip::kDecompressOnLoad, SampleClip::kCompressionPCM, 1, 1.0f);
    SoundChannel holding = Play(busy);
    ASSERT_TRUE(holding.IsValid());

    AudioClip* waiting = MakeClip(resource, SampleClip::kDecompressOnLoad, SampleClip::kCompressionPCM, 1, 1.0f);
    // The background load lets Play return a waiting channel even though no voice is free.
    waiting->SetLoadInBackground(true);
    LogCapture log;
    SoundChannel pending = Play(waiting);
    ASSERT_TRUE(pending.IsValid());
    for (int i = 0; i < 1000 && waiting->GetLoadState() != SoundHandle::kLoadStateLoaded; ++i)
    {
        Frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // One more update after the load, so that a start has been attempted by the time the state is
    // checked.
    Frame();
    EXPECT_EQ(pending->GetFMODChannel(), nullptr) << "the only voice is taken";
    EXPECT_TRUE(pending->IsPendingStart());
    // The waiting channel is tried again in later updates, but the warning must not repeat each
    // time.
    EXPECT_EQ(log.CountContaining("Ran out of virtual channels. Sound will not be played."), 1u) << "reported once";

    // Stopping frees the only voice, and the next update can give it to the waiting channel
    // without a new Play.
    holding->Stop();
    Frame();
    ASSERT_TRUE(pending.IsValid());
    EXPECT_NE(pending->GetFMODChannel(), nullptr);
    EXPECT_FALSE(pending->IsPendingStart());
}
