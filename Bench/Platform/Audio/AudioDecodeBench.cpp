// Decoding through our sound against the decoder library alone: a 60 s stereo Vorbis clip and a 60 s
// stereo MP3 (thirty joined copies of the 2 s fixture), each kept compressed in memory and played by
// one channel into the manual output at its own rate (48 kHz), against libvorbisfile / libmpg123
// decoding the same bytes into a buffer. Also 32 channels of the compressed Vorbis clip (10 s).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Platform/Audio/AudioKitSystem.h"
#include "Tests/Platform/Audio/AudioFixtures.h"

namespace
{
constexpr int kRate = 48000;
constexpr int kSeconds = 60;
constexpr unsigned kMixFrames = 4096;
constexpr int kVoices = 32;
constexpr int kVoicesSeconds = 10;
constexpr int kMP3Copies = 30;

const std::vector<uint8_t>& VorbisClip()
{
    static const std::vector<uint8_t> bytes = AudioFixtures::EncodeVorbis(AudioFixtures::Tone(2, kRate, kRate * kSeconds), 2, kRate);
    return bytes;
}

const std::vector<uint8_t>& MP3Clip()
{
    static const std::vector<uint8_t> bytes = [] {
        const std::vector<uint8_t> one = AudioFixtures::ReadFile(std::string(TAVIX_AUDIO_FIXTURES) + "/tone-stereo.mp3");
        std::vector<uint8_t> joined;
        for (int i = 0; i < kMP3Copies; ++i)
            joined.insert(joined.end(), one.begin(), one.end());
        return joined;
    }();
    return bytes;
}

AudioKit::System* StartSystem(int voices)
{
    AudioKit::SetDeviceOutputEnabled(false);
    AudioKit::SetNoSoundOutputMode(AudioKit::NoSoundOutputMode::kManual);
    AudioKit::System* system = nullptr;
    AudioKit::SystemCreate(&system);
    system->setOutput(AudioKit::kOutputNoSound);
    system->setDSPBufferSize(1024, 4);
    system->setSoftwareFormat(kRate, AudioKit::kSoundFormatPCMFloat, 0, 8, 1);
    system->setSoftwareChannels(voices);
    system->init(voices, 0, nullptr);
    return system;
}

// Plays the bytes (compressed in memory) on voices channels and mixes seconds of output; the clip
// ends within them, so each iteration's channels are gone after the update.
void PlayThroughSound(benchmark::State& state, const std::vector<uint8_t>& bytes, int voices, int seconds)
{
    AudioKit::System* system = StartSystem(voices);
    std::vector<float> out(kMixFrames * 2);
    const uint64_t frames = static_cast<uint64_t>(kRate) * static_cast<uint64_t>(seconds);
    // The sound is opened once (its layout and length read); every iteration decodes it again on fresh
    // channels.
    AudioKit::CreateSoundExInfo info = {};
    info.size = AudioKit::kCreateSoundExInfoSize;
    info.length = static_cast<unsigned>(bytes.size());
    AudioKit::Sound* sound = nullptr;
    if (system->createSound(reinterpret_cast<const char*>(bytes.data()),
                            AudioKit::kModeCreateCompressed | AudioKit::kModeOpenMemory | AudioKit::kModeLoopOff, &info,
                            &sound) != AudioKit::kOK)
    {
        state.SkipWithError("the clip did not open");
        system->release();
        return;
    }
    for (auto _ : state)
    {
        for (int v = 0; v < voices; ++v)
        {
            AudioKit::Channel* channel = nullptr;
            system->playSound(-1, sound, false, &channel);
        }
        for (uint64_t done = 0; done < frames; done += kMixFrames)
            system->mixManual(out.data(), kMixFrames);
        benchmark::DoNotOptimize(out.data());
        system->update();
    }
    sound->release();
    state.counters["audio_seconds"] = seconds;
    system->release();
}

void BM_VorbisThroughOurSound(benchmark::State& state)
{
    PlayThroughSound(state, VorbisClip(), 1, kSeconds);
}
BENCHMARK(BM_VorbisThroughOurSound)->Unit(benchmark::kMillisecond);

// libvorbisfile alone: the whole clip into one preallocated interleaved buffer.
void BM_VorbisLibraryIntoBuffer(benchmark::State& state)
{
    const std::vector<uint8_t>& bytes = VorbisClip();
    std::vector<float> buffer(static_cast<size_t>(kRate) * kSeconds * 2 + 8192);
    for (auto _ : state)
    {
        AudioFixtures::MemoryCursor cursor{&bytes, 0};
        ov_callbacks callbacks = {};
        callbacks.read_func = [](void* out, size_t size, size_t count, void* data) -> size_t {
            auto* c = static_cast<AudioFixtures::MemoryCursor*>(data);
            const size_t take = std::min(size * count, c->bytes->size() - c->position);
            std::memcpy(out, c->bytes->data() + c->position, take);
            c->position += take;
            return take / size;
        };
        OggVorbis_File file;
        ov_open_callbacks(&cursor, &file, nullptr, 0, callbacks);
        size_t frames = 0;
        for (;;)
        {
            float** pcm = nullptr;
            int section = 0;
            const long read = ov_read_float(&file, &pcm, 4096, &section);
            if (read <= 0 || (frames + static_cast<size_t>(read)) * 2 > buffer.size())
                break;
            float* target = buffer.data() + frames * 2;
            for (long i = 0; i < read; ++i)
            {
                target[2 * i] = pcm[0][i];
                target[2 * i + 1] = pcm[1][i];
            }
            frames += static_cast<size_t>(read);
        }
        ov_clear(&file);
        benchmark::DoNotOptimize(buffer.data());
    }
}
BENCHMARK(BM_VorbisLibraryIntoBuffer)->Unit(benchmark::kMillisecond);

void BM_MP3ThroughOurSound(benchmark::State& state)
{
    PlayThroughSound(state, MP3Clip(), 1, kSeconds);
}
BENCHMARK(BM_MP3ThroughOurSound)->Unit(benchmark::kMillisecond);

// libmpg123 alone: float output of the whole stream into one preallocated buffer.
void BM_MP3LibraryIntoBuffer(benchmark::State& state)
{
    const std::vector<uint8_t>& bytes = MP3Clip();
    std::vector<float> buffer(static_cast<size_t>(kRate) * kSeconds * 2 + 8192);
    mpg123_init();
    for (auto _ : state)
    {
        mpg123_handle* handle = mpg123_new(nullptr, nullptr);
        mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_FORCE_FLOAT, 0.0);
        mpg123_open_feed(handle);
        mpg123_feed(handle, bytes.data(), bytes.size());
        size_t filled = 0;
        for (;;)
        {
            size_t done = 0;
            const int result = mpg123_read(handle, reinterpret_cast<unsigned char*>(buffer.data() + filled),
                                           (buffer.size() - filled) * sizeof(float), &done);
            filled += done / sizeof(float);
            if (result != MPG123_OK && result != MPG123_NEW_FORMAT)
                break;
            if (filled >= buffer.size())
                break;
        }
        mpg123_delete(handle);
        benchmark::DoNotOptimize(buffer.data());
    }
}
BENCHMARK(BM_MP3LibraryIntoBuffer)->Unit(benchmark::kMillisecond);

void BM_VorbisCompressed32Voices(benchmark::State& state)
{
    PlayThroughSound(state, VorbisClip(), kVoices, kVoicesSeconds);
}
BENCHMARK(BM_VorbisCompressed32Voices)->Unit(benchmark::kMillisecond);
} // namespace
