/*
 * Plays sounds through a kit system that has no device and compares what it mixes with reference
 * samples, frame by frame. A test starts the system with the rate and voice counts it needs, opens
 * sounds from memory, disk or a callback, and pulls interleaved stereo with Mix. Mixing advances
 * the DSP clock and the channels, while update delivers ends and reassigns real and virtual
 * voices, so the order of the two matters in many tests. The fixture counts mixed frames to let a
 * sound start on a block boundary, which makes output frame numbers equal sound frame numbers.
 * Sources mostly run at the output rate, so that no resampling blurs the comparison.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Audio/AudioKitBank.h"
#include "Platform/Audio/AudioKitSystem.h"
#include "Tests/Platform/Audio/AudioFixtures.h"

using namespace AudioKit;

namespace
{
// A system on the manual no-sound output (stereo, the given rate): the test mixes by asking for frames.
class AudioKitSoundTest : public testing::Test
{
protected:
    // Block size in frames. Several tests derive sound lengths and delays from it so that events
    // fall inside a chosen block.
    static constexpr unsigned kBlock = 256;

    // Each test calls this itself, since rate and voice counts differ. The output mode is chosen
    // before the system is created and the formats before init. realVoices limits how many
    // channels sound at once, virtualVoices how many can exist: Start(22050, 2, 3) allows three
    // channels, two of them audible.
    void Start(int rate = 48000, int realVoices = 64, int virtualVoices = 32)
    {
        SetDeviceOutputEnabled(false);
        SetNoSoundOutputMode(NoSoundOutputMode::kManual);
        ASSERT_EQ(SystemCreate(&m_System), kOK);
        ASSERT_EQ(m_System->setOutput(kOutputNoSound), kOK);
        ASSERT_EQ(m_System->setDSPBufferSize(kBlock, 4), kOK);
        ASSERT_EQ(m_System->setSoftwareFormat(rate, kSoundFormatPCMFloat, 0, 8, 1), kOK);
        ASSERT_EQ(m_System->setSoftwareChannels(realVoices), kOK);
        ASSERT_EQ(m_System->init(virtualVoices, 0, nullptr), kOK);
    }
    void TearDown() override
    {
        // The pointer is null when a test has already released its system and cleared it, and then
        // there is nothing left to release.
        if (m_System != nullptr)
        {
            EXPECT_EQ(m_System->release(), kOK);
        }
    }

    // Returns two samples per frame, left then right, so frame i is at 2 * i and 2 * i + 1. Tests
    // draw their output through here to keep m_Mixed in step with the system.
    std::vector<float> Mix(unsigned frames)
    {
        std::vector<float> out(frames * 2);
        EXPECT_EQ(m_System->mixManual(out.data(), frames), kOK);
        m_Mixed += frames;
        return out;
    }
    // Mixes the rest of the block the output has started, so that what plays next starts a block.
    void AlignToBlock()
    {
        // After 3000 frames the last block holds 3000 % 256 = 184, so 72 more are mixed. On a
        // boundary nothing is mixed.
        if (m_Mixed % kBlock != 0)
            Mix(kBlock - m_Mixed % kBlock);
    }

    // Opens bytes as a sound and checks the result against expected, so failing opens use it too.
    // The result stays null unless createSound sets it. Some callers pass a temporary vector,
    // which is gone by the time the sound plays, so those sounds cannot depend on the caller's
    // bytes after this returns.
    Sound* FromMemory(const std::vector<uint8_t>& bytes, unsigned mode, int expected = kOK)
    {
        CreateSoundExInfo info = {};
        // The size field tells the kit which structure it is given, and length is needed because a
        // memory pointer carries no size of its own.
        info.size = kCreateSoundExInfoSize;
        info.length = static_cast<unsigned>(bytes.size());
        Sound* sound = nullptr;
        EXPECT_EQ(m_System->createSound(reinterpret_cast<const char*>(bytes.data()), mode | kModeOpenMemory, &info, &sound), expected);
        return sound;
    }

    // Plays sound unpaused and mixes frames; the left channel (equal to every channel of a mono sound).
    std::vector<float> PlayLeft(Sound* sound, size_t frames, std::vector<float>* right = nullptr)
    {
        // Without this the sound could start in the middle of a block already handed out in part,
        // and its first frame would not be at index 0.
        AlignToBlock();
        Channel* channel = nullptr;
        EXPECT_EQ(m_System->playSound(-1, sound, false, &channel), kOK);
        const std::vector<float> mixed = Mix(static_cast<unsigned>(frames));
        std::vector<float> left(frames);
        if (right != nullptr)
            right->resize(frames);
        for (size_t i = 0; i < frames; ++i)
        {
            left[i] = mixed[2 * i];
            if (right != nullptr)
                (*right)[i] = mixed[2 * i + 1];
        }
        return left;
    }

    // Compares one channel of an interleaved reference with a single-channel result. The
    // mismatches are counted, so a wrong decode gives one message with a total instead of
    // thousands of failures.
    static void ExpectChannelEquals(const std::vector<float>& got, const std::vector<float>& interleaved, int channels, int channel,
                                    float tolerance, const char* what)
    {
        // The shorter of the two decides the length: 6000 stereo samples are 3000 frames, and
        // frames beyond either end are not compared. The assertion after it stops an empty input
        // from passing.
        const size_t frames = std::min(got.size(), interleaved.size() / static_cast<size_t>(channels));
        ASSERT_GT(frames, 0u) << what;
        size_t bad = 0;
        for (size_t i = 0; i < frames; ++i)
            bad += std::fabs(got[i] - interleaved[i * channels + channel]) > tolerance ? 1 : 0;
        EXPECT_EQ(bad, 0u) << what << ": " << bad << " of " << frames << " frames differ";
    }

    System* m_System = nullptr;
    // Frames mixed since the current system started. It has to go back to 0 when a test starts a
    // second system, or AlignToBlock would work from the wrong position.
    uint64_t m_Mixed = 0;
};

std::string TempPath(const char* name)
{
    return testing::TempDir() + "/" + name;
}

// These counters are global because the kit takes a plain function as callback. A test resets the
// one it reads before the events it counts.
int s_Ends = 0;
int s_Virtual = 0;
// Any type other than the end is counted as a virtual-voice change, in either direction.
int CountingCallback(Channel*, int type, void*, void*)
{
    (type == kChannelCallbackEnd ? s_Ends : s_Virtual) += 1;
    return kOK;
}
} // namespace

TEST_F(AudioKitSoundTest, PCMOfEveryWidthMixesExactlyAsStoredInEveryStorageMode)
{
    // The output runs at the sound's own rate, so each output frame is one source frame and can be
    // compared directly.
    Start(22050);
    const std::vector<float> tone = AudioFixtures::Tone(2, 22050, 3000);
    for (int bits : {8, 16, 24, 32, 0})
    {
        std::vector<float> decoded;
        // The encoder also fills decoded with the values the stored samples stand for. The
        // comparison uses those and not tone, so the rounding of the narrow widths does not count
        // as an error.
        const std::vector<uint8_t> wav = AudioFixtures::MakeWAV(AudioFixtures::EncodePCM(tone, bits, &decoded), 2, 22050, bits);
        for (unsigned storage : {kModeCreateSample, kModeCreateCompressed})
        {
            Sound* sound = FromMemory(wav, storage | kModeLoopOff);
            ASSERT_NE(sound, nullptr);
            unsigned length = 0;
            EXPECT_EQ(sound->getLength(&length, kTimeUnitPCM), kOK);
            EXPECT_EQ(length, 3000u);
            float frequency = 0.0f;
            EXPECT_EQ(sound->getDefaults(&frequency, nullptr, nullptr, nullptr), kOK);
            EXPECT_EQ(frequency, 22050.0f);
            std::vector<float> right;
            const std::vector<float> left = PlayLeft(sound, 3000, &right);
            const std::string what = "bits " + std::to_string(bits) + " storage " + std::to_string(storage);
            ExpectChannelEquals(left, decoded, 2, 0, 1e-6f, what.c_str());
            ExpectChannelEquals(right, decoded, 2, 1, 1e-6f, what.c_str());
            // The sound ended: the next update delivers the end and frees the channel.
            AlignToBlock();
            m_System->update();
            int playing = -1;
            m_System->getChannelsPlaying(&playing);
            // The channel count is read after update, because a finished channel is not given back
            // by mixing alone.
            EXPECT_EQ(playing, 0) << what;
            EXPECT_EQ(sound->release(), kOK);
        }
    }
}

// The references come from decoding the same bytes through the fixtures, so a lossy codec can
// still be held to a tolerance of 1e-6. Both sounds are mono, which makes the reference's size its
// frame count.
TEST_F(AudioKitSoundTest, VorbisAndMPEGMixAsTheirLibrariesDecode)
{
    Start(22050);
    const std::vector<uint8_t> ogg = AudioFixtures::EncodeVorbis(AudioFixtures::Tone(1, 22050, 11025), 1, 22050);
    const std::vector<float> oggReference = AudioFixtures::DecodeVorbisReference(ogg);
    const std::vector<uint8_t> mp3 = AudioFixtures::ReadFile(std::string(TAVIX_AUDIO_FIXTURES) + "/tone-mono.mp3");
    long rate = 0;
    const std::vector<float> mp3Reference = AudioFixtures::DecodeMPEGReference(mp3, nullptr, &rate);
    // The MPEG file has to match the output rate; at any other rate the mix would be resampled and
    // could not equal the reference.
    ASSERT_EQ(rate, 22050);
    struct Case
    {
        const std::vector<uint8_t>* bytes;
        const std::vector<float>* reference;
        int type;
    };
    for (const Case& c : {Case{&ogg, &oggReference, kSoundTypeOggVorbis}, Case{&mp3, &mp3Reference, kSoundTypeMPEG}})
    {
        for (unsigned storage : {kModeCreateSample, kModeCreateCompressed})
        {
            Sound* sound = FromMemory(*c.bytes, storage);
            ASSERT_NE(sound, nullptr);
            int type = 0;
            sound->getFormat(&type, nullptr, nullptr, nullptr);
            EXPECT_EQ(type, c.type);
            unsigned length = 0;
            sound->getLength(&length, kTimeUnitPCM);
            // The length must already be exact when the sound is opened, before anything has been
            // played, for both ways of storing it.
            EXPECT_EQ(length, c.reference->size());
            const std::vector<float> left = PlayLeft(sound, c.reference->size());
            ExpectChannelEquals(left, *c.reference, 1, 0, 1e-6f, type == kSoundTypeMPEG ? "mpeg" : "vorbis");
            EXPECT_EQ(sound->release(), kOK);
        }
    }
}

// A 24000 Hz sound on a 48000 Hz output moves half a source frame per output frame. Even output
// frames are source frames, and odd ones lie midway between two: left[6] is tone[3], and left[7]
// is the mean of tone[3] and tone[4].
TEST_F(AudioKitSoundTest, ResamplesLinearlyBetweenNeighbouringFrames)
{
    Start(48000);
    const std::vector<float> tone = AudioFixtures::Tone(1, 24000, 1000);
    std::vector<float> decoded;
    const std::vector<uint8_t> wav = AudioFixtures::MakeWAV(AudioFixtures::EncodePCM(tone, 0, &decoded), 1, 24000, 0);
    Sound* sound = FromMemory(wav, kModeCreateSample);
    const std::vector<float> left = PlayLeft(sound, 1998);
    // The last k is 997, which reads left[1995] and tone[998]. The end of the sound, where no next
    // frame exists to blend with, stays out of the comparison.
    for (size_t k = 0; k + 1 < 999; ++k)
    {
        ASSERT_NEAR(left[2 * k], tone[k], 1e-6f) << k;
        ASSERT_NEAR(left[2 * k + 1], 0.5f * (tone[k] + tone[k + 1]), 1e-6f) << k;
    }
}

// A negative frequency plays the sound backwards: from its last frame to its first (then it ends),
// or, looping, from the loop's end round to it again.
TEST_F(AudioKitSoundTest, NegativeFrequencyPlaysBackwards)
{
    Start(24000);
    const std::vector<float> tone = AudioFixtures::Tone(1, 24000, 600);
    std::vector<float> decoded;
    const std::vector<uint8_t> wav = AudioFixtures::MakeWAV(AudioFixtures::EncodePCM(tone, 0, &decoded), 1, 24000, 0);
    for (unsigned loop : {kModeLoopOff, kModeLoopNormal})
    {
        Sound* sound = FromMemory(wav, kModeCreateSample | loop);
        ASSERT_NE(sound, nullptr);
        AlignToBlock();
        Channel* channel = nullptr;
        // The channel starts paused so that the negative frequency is in force before the first
        // frame is mixed.
        ASSERT_EQ(m_System->playSound(-1, sound, true, &channel), kOK);
        ASSERT_EQ(channel->setFrequency(-24000.0f), kOK);
        float frequency = 0.0f;
        channel->getFrequency(&frequency);
        EXPECT_EQ(frequency, -24000.0f);
        ASSERT_EQ(channel->setPaused(false), kOK);
        const std::vector<float> mixed = Mix(1000);
        for (size_t i = 0; i < 1000; ++i)
        {
            // Output frame 0 is decoded[599] and frame 599 is decoded[0]. After that the one-shot
            // sound is silent, while the looping one starts again from its end: frame 600 is
            // decoded[599] and frame 999 is decoded[200].
            const float expected = i < 600 ? decoded[599 - i] : (loop == kModeLoopOff ? 0.0f : decoded[599 - (i - 600)]);
            ASSERT_NEAR(mixed[2 * i], expected, 1e-6f) << "loop " << loop << " frame " << i;
        }
        AlignToBlock();
        m_System->update();
        int playing = -1;
        m_System->getChannelsPlaying(&playing);
        EXPECT_EQ(playing, loop == kModeLoopOff ? 0 : 1) << loop;
        // A looping sound does not end by itself, so its channel is stopped by hand before the
        // sound is released.
        if (loop != kModeLoopOff)
        {
            EXPECT_EQ(channel->stop(), kOK);
        }
        EXPECT_EQ(sound->release(), kOK);
    }
}

// Two sub-sounds with different codecs, channel counts and lengths share one bank, so reading the
// wrong entry or the wrong payload would show in the samples.
TEST_F(AudioKitSoundTest, BankSubSoundsPlayTheirOwnPayloads)
{
    Start(22050);
    std::vector<float> pcmDecoded;
    const std::vector<float> first = AudioFixtures::Tone(1, 22050, 500);
    const std::vector<float> second = AudioFixtures::Tone(2, 22050, 4000);
    std::vector<BankPayload> payloads(2);
    // The PCM entry states its 500 frames. The Vorbis entry leaves that field at 0, and the
    // expected length comes from decoding its payload.
    payloads[0].entry = {kCodecPCM, 1, 22050, kPCMFormat16, 500, 0, 0, 0, 0};
    payloads[0].bytes = AudioFixtures::EncodePCM(first, 16, &pcmDecoded);
    payloads[1].entry = {kCodecVorbis, 2, 22050, kPCMFormatNone, 0, 0, 0, 0, 0};
    payloads[1].bytes = AudioFixtures::EncodeVorbis(second, 2, 22050);
    // The reference is decoded from the payload before it goes into the bank, so it does not
    // depend on the bank reader.
    const std::vector<float> vorbisReference = AudioFixtures::DecodeVorbisReference(payloads[1].bytes);
    const std::vector<uint8_t> bank = WriteBank(payloads);

    // On disk, with a byte range inside a larger file, as the clip resources are.
    std::vector<uint8_t> file(100, 0xAB);
    // The bank now occupies bytes 100 up to 100 + bank.size(), with filler on both sides. Offsets
    // inside the bank count from its own start, so a reader that took them from the start of the
    // file would land in the wrong place.
    file.insert(file.end(), bank.begin(), bank.end());
    file.insert(file.end(), 50, 0xCD);
    const std::string path = TempPath("bank.resource");
    AudioFixtures::WriteFile(path, file);
    for (unsigned storage : {kModeCreateSample, kModeCreateCompressed, kModeCreateStream})
    {
        CreateSoundExInfo info = {};
        info.size = kCreateSoundExInfoSize;
        info.fileOffset = 100;
        info.length = static_cast<unsigned>(bank.size());
        info.suggestedSoundType = kSoundTypeBank;
        Sound* container = nullptr;
        ASSERT_EQ(m_System->createSound(path.c_str(), storage, &info, &container), kOK);
        int count = 0;
        EXPECT_EQ(container->getNumSubSounds(&count), kOK);
        ASSERT_EQ(count, 2);
        Sound* sub = nullptr;
        ASSERT_EQ(container->getSubSound(1, &sub), kOK);
        std::vector<float> right;
        // The reference is interleaved stereo, so half its size is the number of frames to play.
        const std::vector<float> left = PlayLeft(sub, vorbisReference.size() / 2, &right);
        ExpectChannelEquals(left, vorbisReference, 2, 0, 1e-6f, "vorbis sub-sound, left");
        ExpectChannelEquals(right, vorbisReference, 2, 1, 1e-6f, "vorbis sub-sound, right");
        ASSERT_EQ(container->getSubSound(0, &sub), kOK);
        ExpectChannelEquals(PlayLeft(sub, 500), pcmDecoded, 1, 0, 1e-6f, "pcm sub-sound");
        // Releasing the container ends its sub-sounds' channels.
        EXPECT_EQ(sub->release(), kErrInvalidParam);
        // The container owns its sub-sounds: releasing one by itself is refused, and this single
        // release covers both.
        EXPECT_EQ(container->release(), kOK);
        int playing = -1;
        m_System->getChannelsPlaying(&playing);
        // No update runs in between, so the release itself has to end the channels.
        EXPECT_EQ(playing, 0);
    }
    std::remove(path.c_str());
}

// Each case damages one field of a valid bank and expects the open to fail with kErrFileBad and no
// sound. Data that no codec accepts gives kErrFormat instead, so the two codes tell a damaged bank
// from an unknown format.
TEST_F(AudioKitSoundTest, CorruptBanksAndDataFailToOpenWithoutReadingPastThem)
{
    Start();
    std::vector<BankPayload> payloads(1);
    std::vector<float> decoded;
    payloads[0].entry = {kCodecPCM, 1, 22050, kPCMFormat16, 100, 0, 0, 0, 0};
    payloads[0].bytes = AudioFixtures::EncodePCM(AudioFixtures::Tone(1, 22050, 100), 16, &decoded);
    const std::vector<uint8_t> good = WriteBank(payloads);
    // The undamaged bank must open first; otherwise the failures below could come from the bank
    // itself and not from the patches.
    FromMemory(good, kModeCreateSample)->release();

    // Returns a copy of the good bank with four bytes replaced at the given offset. The good bank
    // stays as it was, so the cases do not add up.
    const auto patched = [&good](size_t at, uint32_t value) {
        std::vector<uint8_t> bytes = good;
        std::memcpy(bytes.data() + at, &value, 4);
        return bytes;
    };
    // The first entry follows the header directly, so kEntry plus a number is an offset into the
    // entry of sub-sound 0.
    constexpr size_t kEntry = kBankHeaderSize;
    const std::vector<std::vector<uint8_t>> corrupt = {
        patched(8, 0x7FFFFFFF),             // count far beyond the file
        patched(8, 0),                      // no sub-sound
        patched(kEntry + 0, 9),             // unknown codec
        patched(kEntry + 4, 0),             // no channels
        patched(kEntry + 32, 0xFFFFFF00),   // payload offset beyond the file
        patched(kEntry + 40, 0xFFFFFFF0),   // payload size beyond the file
        patched(kEntry + 44, 1),            // size with a high word
        patched(kEntry + 28, 500),          // loop end beyond the frames
        std::vector<uint8_t>(good.begin(), good.begin() + 30), // table cut short
    };
    for (const std::vector<uint8_t>& bytes : corrupt)
    {
        Sound* sound = FromMemory(bytes, kModeCreateSample, kErrFileBad);
        EXPECT_EQ(sound, nullptr);
    }
    // A Vorbis payload of noise after a valid Ogg magic, and plain noise.
    std::vector<uint8_t> noise(4000);
    // The product is taken before the shift, and the cast keeps the low byte: i = 1 gives 187. The
    // noise is therefore the same on each run.
    for (size_t i = 0; i < noise.size(); ++i)
        noise[i] = static_cast<uint8_t>(i * 2654435761u >> 13);
    std::vector<uint8_t> oggNoise = noise;
    // Only the first four bytes change, so the data passes a look at its magic and has to be
    // turned down by the decoding that follows.
    std::memcpy(oggNoise.data(), "OggS", 4);
    EXPECT_EQ(FromMemory(oggNoise, kModeCreateCompressed, kErrFormat), nullptr);
    EXPECT_EQ(FromMemory(noise, kModeCreateSample, kErrFormat), nullptr);
    // A file range beyond the file.
    const std::string path = TempPath("short.resource");
    AudioFixtures::WriteFile(path, good);
    CreateSoundExInfo info = {};
    info.size = kCreateSoundExInfoSize;
    // The length is that of the whole file, so starting at byte 10 makes the range end ten bytes
    // past the end of the file.
    info.fileOffset = 10;
    info.length = static_cast<unsigned>(good.size());
    Sound* sound = nullptr;
    EXPECT_EQ(m_System->createSound(path.c_str(), kModeCreateSample, &info, &sound), kErrFileBad);
    EXPECT_EQ(sound, nullptr);
    std::remove(path.c_str());
}

TEST_F(AudioKitSoundTest, NonBlockingOpenReportsItsStatesAndCanBeCancelled)
{
    Start(22050);
    std::vector<float> decoded;
    const std::vector<uint8_t> wav =
        AudioFixtures::MakeWAV(AudioFixtures::EncodePCM(AudioFixtures::Tone(1, 22050, 22050), 16, &decoded), 1, 22050, 16);
    const std::string path = TempPath("nonblocking.wav");
    AudioFixtures::WriteFile(path, wav);
    Sound* sound = nullptr;
    // kOK here means that the open has begun. Whether it worked is learned later from the open
    // state.
    ASSERT_EQ(m_System->createSound(path.c_str(), kModeCreateSample | kModeNonBlocking, nullptr, &sound), kOK);
    int state = -1;
    // Polls for at most 500 rounds with a 2 ms sleep in each, so a stuck open fails the test
    // instead of hanging it.
    for (int i = 0; i < 500; ++i)
    {
        sound->getOpenState(&state, nullptr, nullptr);
        if (state != kOpenStateLoading)
            break;
        Channel* early = nullptr;
        EXPECT_EQ(m_System->playSound(-1, sound, false, &early), kErrNotReady);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(state, kOpenStateReady);
    // Once ready, the sound must play the same samples as one opened in the ordinary way.
    ExpectChannelEquals(PlayLeft(sound, 2000), decoded, 1, 0, 1e-6f, "non-blocking");
    EXPECT_EQ(sound->release(), kOK);

    // Released at once: the open is cancelled (or finished) and the release returns.
    for (int i = 0; i < 8; ++i)
    {
        ASSERT_EQ(m_System->createSound(path.c_str(), kModeCreateSample | kModeNonBlocking, nullptr, &sound), kOK);
        EXPECT_EQ(sound->release(), kOK);
    }
    // A missing file ends in the error state.
    ASSERT_EQ(m_System->createSound("/nonexistent/file.wav", kModeCreateSample | kModeNonBlocking, nullptr, &sound), kOK);
    // state still holds the ready value from the first sound, so the loop is entered and reads the
    // new sound's state.
    for (int i = 0; i < 500 && state != kOpenStateError; ++i)
    {
        sound->getOpenState(&state, nullptr, nullptr);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(state, kOpenStateError);
    Channel* channel = nullptr;
    // A sound whose open failed cannot be played, yet its handle stays valid and must still be
    // released.
    EXPECT_NE(m_System->playSound(-1, sound, false, &channel), kOK);
    EXPECT_EQ(sound->release(), kOK);
    std::remove(path.c_str());
}

TEST_F(AudioKitSoundTest, StreamsPlayOneChannelAtATimeAndEndThroughTheUpdate)
{
    Start(22050);
    std::vector<float> decoded;
    const std::vector<uint8_t> wav =
        AudioFixtures::MakeWAV(AudioFixtures::EncodePCM(AudioFixtures::Tone(1, 22050, 1000), 16, &decoded), 1, 22050, 16);
    const std::string path = TempPath("stream.wav");
    AudioFixtures::WriteFile(path, wav);
    Sound* sound = nullptr;
    ASSERT_EQ(m_System->createStream(path.c_str(), kModeLoopOff, nullptr, &sound), kOK);
    // The callback is set after playSound, so the counter starts at 0 for the first channel's end.
    s_Ends = 0;
    Channel* first = nullptr;
    ASSERT_EQ(m_System->playSound(-1, sound, false, &first), kOK);
    first->setCallback(&CountingCallback);
    // Moves the stream 256 frames on. The second play must then return to the beginning, which the
    // comparison below would reveal if it did not.
    Mix(kBlock);
    // A second play of a stream takes it over: the first channel ends (its callback runs at once).
    Channel* second = nullptr;
    ASSERT_EQ(m_System->playSound(-1, sound, false, &second), kOK);
    EXPECT_EQ(s_Ends, 1);
    // The callback belongs to a channel, not to the sound, so the new channel needs it set again.
    second->setCallback(&CountingCallback);
    // The second play begins on a block boundary, since exactly one block was mixed before. 1000
    // frames take the stream to its end.
    const std::vector<float> mixed = Mix(1000);
    std::vector<float> left(1000);
    for (size_t i = 0; i < 1000; ++i)
        left[i] = mixed[2 * i];
    ExpectChannelEquals(left, decoded, 1, 0, 1e-6f, "stream from the start");
    bool playing = false;
    second->isPlaying(&playing);
    EXPECT_FALSE(playing);
    // The channel already reports that it is not playing, but its end has not been told yet. The
    // count goes from 1 to 2 only with the update.
    EXPECT_EQ(s_Ends, 1);
    m_System->update();
    EXPECT_EQ(s_Ends, 2);
    EXPECT_EQ(sound->release(), kOK);
    std::remove(path.c_str());
}

// A sound that ends inside a block leaves the rest of that block silent, though the block before
// sounded throughout.
TEST_F(AudioKitSoundTest, ASoundEndingInsideABlockIsSilentAfterItsLastFrame)
{
    Start(22050);
    std::vector<float> decoded;
    // 300 frames: one full block of 256, then 44 frames of the second. Frames 300 to 511 must be
    // silent.
    constexpr unsigned kFrames = kBlock + 44;
    // A constant makes leftovers visible: a second block not cleared past its end would still hold
    // 0.25 from the first. The value is exact in a float, so the test can compare for equality.
    const std::vector<float> ones(kFrames, 0.25f);
    Sound* sound = FromMemory(AudioFixtures::MakeWAV(AudioFixtures::EncodePCM(ones, 0, &decoded), 1, 22050, 0),
                              kModeCreateSample | kModeLoopOff);
    Channel* channel = nullptr;
    ASSERT_EQ(m_System->playSound(-1, sound, false, &channel), kOK);
    const std::vector<float> mixed = Mix(2 * kBlock);
    for (unsigned k = 0; k < 2 * kBlock; ++k)
        ASSERT_EQ(mixed[2 * k], k < kFrames ? 0.25f : 0.0f) << "frame " << k;
    sound->release();
}

// Delay times are points on the DSP clock, passed as a high and a low word, and they take effect
// at the exact frame even inside a block. The clock starts at 0 with the new system, so in the
// first mix the frame index equals the clock.
TEST_F(AudioKitSoundTest, DelaysOnTheDSPClockStartEndAndPause)
{
    Start(22050);
    std::vector<float> decoded;
    const std::vector<float> ones(4000, 0.25f);
    const std::vector<uint8_t> wav = AudioFixtures::MakeWAV(AudioFixtures::EncodePCM(ones, 0, &decoded), 1, 22050, 0);
    Sound* sound = FromMemory(wav, kModeCreateSample);
    Channel* channel = nullptr;
    ASSERT_EQ(m_System->playSound(-1, sound, true, &channel), kOK);
    channel->setDelay(kDelayTypeDSPClockStart, 0, 100);
    channel->setDelay(kDelayTypeDSPClockPause, 0, 300);
    // A start value other than 0 shows that getDelay really writes the high word.
    unsigned high = 9;
    unsigned low = 0;
    channel->getDelay(kDelayTypeDSPClockStart, &high, &low);
    EXPECT_EQ(high, 0u);
    EXPECT_EQ(low, 100u);
    channel->setPaused(false);
    // Covers clock 0 to 511. The sound is heard from frame 100 up to and including frame 299, and
    // the channel pauses itself at 300.
    std::vector<float> mixed = Mix(512);
    EXPECT_EQ(mixed[2 * 99], 0.0f);
    EXPECT_EQ(mixed[2 * 100], 0.25f);
    EXPECT_EQ(mixed[2 * 299], 0.25f);
    EXPECT_EQ(mixed[2 * 300], 0.0f);
    bool paused = false;
    channel->getPaused(&paused);
    EXPECT_TRUE(paused);
    unsigned position = 0;
    channel->getPosition(&position, kTimeUnitPCM);
    // 300 - 100 = 200 frames were played. The position does not move while the channel waits for
    // its start or after it has paused.
    EXPECT_EQ(position, 200u);
    // The clock has reached 512, so an end at 562 is frame 50 of the next mix. The pause point at
    // 300 lies in the past and does not stop the channel again.
    channel->setDelay(kDelayTypeDSPClockEnd, 0, 512 + 50);
    channel->setPaused(false);
    mixed = Mix(256);
    EXPECT_EQ(mixed[2 * 49], 0.25f);
    EXPECT_EQ(mixed[2 * 50], 0.0f);
    bool playing = true;
    channel->isPlaying(&playing);
    // The end delay stops the channel during the mix, so this holds without an update.
    EXPECT_FALSE(playing);
    sound->release();
}

TEST_F(AudioKitSoundTest, TheLeastAudibleChannelsBecomeVirtualAndKeepTheirPosition)
{
    // Two voices may sound and three may exist, so one of the three has to be virtual and a fourth
    // play is refused.
    Start(22050, 2, 3);
    const std::vector<float> ones(20000, 0.25f);
    std::vector<float> decoded;
    Sound* sound = FromMemory(AudioFixtures::MakeWAV(AudioFixtures::EncodePCM(ones, 0, &decoded), 1, 22050, 0), kModeCreateSample);
    Channel* loud = nullptr;
    Channel* quiet = nullptr;
    Channel* unimportant = nullptr;
    ASSERT_EQ(m_System->playSound(-1, sound, true, &loud), kOK);
    ASSERT_EQ(m_System->playSound(-1, sound, true, &quiet), kOK);
    ASSERT_EQ(m_System->playSound(-1, sound, true, &unimportant), kOK);
    Channel* fourth = nullptr;
    EXPECT_EQ(m_System->playSound(-1, sound, true, &fourth), kErrChannelAlloc);
    for (Channel* channel : {loud, quiet, unimportant})
        channel->setCallback(&CountingCallback);
    quiet->setVolume(0.5f);
    // A higher number means less important. At 200 this channel ranks below the quiet one,
    // although it is louder.
    unimportant->setPriority(200);
    // The ranking is worked out in update. The channels are still paused here, and they are ranked
    // all the same.
    m_System->update();
    bool isVirtual = false;
    unimportant->isVirtual(&isVirtual);
    EXPECT_TRUE(isVirtual);
    // The most important voice becomes real again; the quietest of the others goes virtual.
    s_Virtual = 0;
    unimportant->setPriority(0);
    m_System->update();
    // One call for the channel that became real and one for the quiet channel that became virtual;
    // loud kept its state and is not told.
    EXPECT_EQ(s_Virtual, 2);
    unimportant->isVirtual(&isVirtual);
    EXPECT_FALSE(isVirtual) << "priority comes before volume";
    quiet->isVirtual(&isVirtual);
    EXPECT_TRUE(isVirtual);
    for (Channel* channel : {loud, quiet, unimportant})
        channel->setPaused(false);
    const std::vector<float> mixed = Mix(4 * kBlock);
    // loud and unimportant give 0.25 each, 0.5 together. The quiet voice would add 0.125 if it
    // were mixed as well.
    EXPECT_NEAR(mixed[0], 0.25f + 0.25f, 1e-6f) << "only the two real voices sound";
    unsigned position = 0;
    quiet->getPosition(&position, kTimeUnitPCM);
    // 4 * 256 = 1024 frames, as many as a real voice would have moved in the same time.
    EXPECT_EQ(position, 4 * kBlock) << "a virtual voice keeps its place";
    int real = 0;
    m_System->getRealChannelsPlaying(&real);
    EXPECT_EQ(real, 2);
    // With a voice gone the other two fit: the virtual one comes back, told once, and stays.
    s_Virtual = 0;
    // Stopping loud leaves two channels for two real voices, so the quiet one is promoted at the
    // next update.
    loud->stop();
    m_System->update();
    quiet->isVirtual(&isVirtual);
    EXPECT_FALSE(isVirtual);
    EXPECT_EQ(s_Virtual, 1);
    m_System->update();
    EXPECT_EQ(s_Virtual, 1) << "a voice that stays real is not told again";
    m_System->getRealChannelsPlaying(&real);
    EXPECT_EQ(real, 2);
    sound->release();
}

TEST_F(AudioKitSoundTest, UserSoundsReadThroughTheirPCMCallback)
{
    Start(22050);
    CreateSoundExInfo info = {};
    info.size = kCreateSoundExInfoSize;
    info.numChannels = 1;
    info.defaultFrequency = 22050;
    info.format = kPCMFormatFloat;
    // The length is in bytes: 1000 mono frames of four bytes each.
    info.length = 4 * 1000;
    // The read callback is a lambda turned into a plain function pointer, so it cannot capture. A
    // static counter is reachable without that.
    static int s_Calls = 0;
    s_Calls = 0;
    info.pcmReadCallback = [](Sound*, void* data, unsigned length) {
        ++s_Calls;
        float* samples = static_cast<float*>(data);
        // length counts bytes, so a quarter of it is the number of floats to write.
        for (unsigned i = 0; i < length / 4; ++i)
            samples[i] = 0.125f;
        return static_cast<int>(kOK);
    };
    for (unsigned storage : {kModeCreateSample, kModeCreateStream})
    {
        Sound* sound = nullptr;
        ASSERT_EQ(m_System->createSound("user", storage | kModeOpenUser, &info, &sound), kOK);
        // Plays 200 frames more than the sound has, to see the silence after frame 999.
        const std::vector<float> left = PlayLeft(sound, 1200);
        EXPECT_EQ(left[0], 0.125f);
        EXPECT_EQ(left[999], 0.125f);
        EXPECT_EQ(left[1000], 0.0f) << "the sound is 1000 frames long";
        EXPECT_GT(s_Calls, 0);
        sound->release();
    }
}

namespace
{
// A pass-through unit: its input sum is its block.
int CopyInput(DSPState*, float* in, float* out, unsigned length, int, int outChannels)
{
    // length is in frames, so 256 stereo frames are 512 floats. The input has to be as wide as the
    // output.
    std::memcpy(out, in, sizeof(float) * length * static_cast<size_t>(outChannels));
    return kOK;
}
} // namespace

// Voices summed where they meet at a mix of 1 are the sums of their blocks: against the master group at
// a gain of 2 (each block scaled by 2 on the way in, exact for these samples), every output sample is
// twice the one at 1, to the bit. The voices loop across blocks, end inside one, start late, play
// resampled, stereo and paused, and change volume and pan between blocks. The blocks a sum got first
// are read again where a voice has a second reader (a unit tapping it) and where a voice turns NaN
// (the sum is checked, the NaN voice silenced and the rest summed again).
TEST_F(AudioKitSoundTest, VoicesSummedAtAMixOfOneAreTheSumsOfTheirBlocks)
{
    constexpr int kRate = 22050;
    constexpr unsigned kBlocks = 6;
    struct Case
    {
        const char* name;
        bool tapped;
        bool nonFinite;
    };
    // The tap and the NaN voice are tried apart and then together, because both make the mixer
    // read blocks again that it has already summed.
    const Case cases[] = {
        {"plain", false, false},
        {"a voice tapped by a second unit", true, false},
        {"a voice NaN in three blocks", false, true},
        {"both", true, true},
    };
    for (const Case& scene : cases)
    {
        SCOPED_TRACE(scene.name);
        // Lives outside the lambda, which returns only the samples; each run of a scene overwrites
        // it.
        uint64_t silenced = 0;
        // Builds a whole system, plays the scene, releases it and returns the samples. Two runs
        // differ in nothing but the master volume. The checks in here are EXPECT, since a fatal
        // gtest assertion cannot be used in a function that returns a value.
        const auto mixScene = [&](float masterVolume) {
            Start(kRate);
            // The new system starts on a block boundary, whatever the last one had mixed.
            m_Mixed = 0;
            ChannelGroup* master = nullptr;
            EXPECT_EQ(m_System->getMasterChannelGroup(&master), kOK);
            EXPECT_EQ(master->setVolume(masterVolume), kOK);
            std::vector<float> decoded;
            const auto sound = [&](int channels, size_t frames, unsigned mode) {
                return FromMemory(AudioFixtures::MakeWAV(AudioFixtures::EncodePCM(AudioFixtures::Tone(channels, kRate, frames), 0, &decoded),
                                                         channels, kRate, 0),
                                  kModeCreateSample | mode);
            };
            // 700 frames are two blocks and 188 frames, so the loop point falls inside the third
            // block.
            Sound* looping = sound(1, 700, kModeLoopNormal);
            Sound* stereo = sound(2, 900, kModeLoopNormal);
            // 293 frames, so this voice ends 37 frames into the second block.
            Sound* shortOne = sound(1, kBlock + 37, kModeLoopOff);
            std::vector<Channel*> channels;
            // The order fixes the indices used below: 0, 3 and 4 are the looping mono sound, 1 and
            // 5 the stereo one, 2 the short one. They start paused so that volume, pan, delay and
            // frequency are set before the first block.
            for (Sound* played : {looping, stereo, shortOne, looping, looping, stereo})
            {
                Channel* channel = nullptr;
                EXPECT_EQ(m_System->playSound(-1, played, true, &channel), kOK);
                channels.push_back(channel);
            }
            // Frames 300-309 of 2 * kBlock looping are NaN: the sums of the second, fourth and sixth blocks
            // are not finite.
            Sound* nanSound = nullptr;
            if (scene.nonFinite)
            {
                CreateSoundExInfo info = {};
                info.size = kCreateSoundExInfoSize;
                info.numChannels = 1;
                info.defaultFrequency = kRate;
                info.format = kPCMFormatFloat;
                // Two blocks of mono floats, so the loop comes round every second block and the
                // NaN frames return at the same place.
                info.length = 4 * 2 * kBlock;
                info.pcmReadCallback = [](Sound*, void* data, unsigned length) {
                    float* samples = static_cast<float*>(data);
                    for (unsigned i = 0; i < length / 4; ++i)
                        samples[i] = i >= 300 && i < 310 ? std::numeric_limits<float>::quiet_NaN() : 0.125f;
                    return static_cast<int>(kOK);
                };
                EXPECT_EQ(m_System->createSound("nan", kModeCreateSample | kModeOpenUser | kModeLoopNormal, &info, &nanSound), kOK);
                Channel* channel = nullptr;
                EXPECT_EQ(m_System->playSound(-1, nanSound, false, &channel), kOK);
            }
            if (scene.tapped)
            {
                // The master unit's first input is the first voice: a second unit reads it too.
                DSP* head = nullptr;
                DSP* voice = nullptr;
                EXPECT_EQ(master->getDSPHead(&head), kOK);
                EXPECT_EQ(head->getInput(0, &voice, nullptr), kOK);
                DSPDescription description = {};
                description.read = &CopyInput;
                DSP* tap = nullptr;
                EXPECT_EQ(m_System->createDSP(&description, &tap), kOK);
                EXPECT_EQ(tap->setActive(true), kOK);
                EXPECT_EQ(tap->addInput(voice, nullptr), kOK);
                // The tap feeds the same master head, so the first voice reaches the sum twice:
                // directly and through the copy.
                EXPECT_EQ(head->addInput(tap, nullptr), kOK);
            }
            // Clock 346 is frame 90 of the second block, so this voice begins in the middle of a
            // block.
            channels[3]->setDelay(kDelayTypeDSPClockStart, 0, kBlock + 90);
            // 33075 Hz on a 22050 Hz output moves 1.5 source frames per output frame, which puts
            // every other output frame between two source frames.
            channels[4]->setFrequency(kRate * 1.5f);
            for (size_t i = 0; i < channels.size(); ++i)
            {
                // Volumes fall from 0.9 to 0.4 and pans run from -0.6 to 0.65, so no two voices
                // enter the sum with the same gains.
                channels[i]->setVolume(0.9f - 0.1f * static_cast<float>(i));
                channels[i]->setPan(-0.6f + 0.25f * static_cast<float>(i));
                channels[i]->setPaused(false);
            }
            std::vector<float> out;
            for (unsigned block = 0; block < kBlocks; ++block)
            {
                const std::vector<float> mixed = Mix(kBlock);
                out.insert(out.end(), mixed.begin(), mixed.end());
                // These changes follow the mix of a whole block, so they first show in the next
                // one and never split a block.
                channels[0]->setVolume(0.3f + 0.1f * static_cast<float>(block));
                channels[1]->setPan(0.2f * static_cast<float>(block) - 0.5f);
                // Paused after blocks 0, 2 and 4 and resumed after 1 and 3, so the voice takes
                // part in every second block.
                channels[5]->setPaused(block % 2 == 0);
            }
            // nanSound is null in the scenes without NaN, hence the check.
            for (Sound* played : {looping, stereo, shortOne, nanSound})
            {
                if (played != nullptr)
                {
                    EXPECT_EQ(played->release(), kOK);
                }
            }
            // The count belongs to the system and has to be read before the release.
            silenced = m_System->getSilencedBlockCount();
            EXPECT_EQ(m_System->release(), kOK);
            // Cleared so that TearDown does not release the system a second time after the last
            // run.
            m_System = nullptr;
            return out;
        };
        const std::vector<float> once = mixScene(1.0f);
        const uint64_t silencedOnce = silenced;
        const std::vector<float> twice = mixScene(2.0f);
        EXPECT_EQ(silencedOnce, silenced);
        // The NaN voice is hit in three of the six blocks, one silenced block each. The tap does
        // not add to this, because it reads a different voice.
        EXPECT_EQ(silencedOnce, scene.nonFinite ? 3u : 0u);
        ASSERT_EQ(once.size(), twice.size());
        size_t sounding = 0;
        for (size_t i = 0; i < once.size(); ++i)
        {
            // Doubling a float changes only its exponent, so there is no rounding and equality is
            // exact. A NaN in the output would fail here too, as it equals nothing.
            ASSERT_EQ(twice[i], once[i] * 2.0f) << "sample " << i << " of frame " << i / 2;
            sounding += once[i] != 0.0f ? 1 : 0;
        }
        // Silence would also pass the doubling check. Of the 6 * 256 * 2 = 3072 samples, more than
        // 1536 must therefore be other than zero.
        EXPECT_GT(sounding, once.size() / 2);
    }
}
