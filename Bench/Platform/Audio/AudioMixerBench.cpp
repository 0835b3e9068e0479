// The kit's mixer against the floor: voices of float PCM, each through its connection gain into one
// of four groups, mixed into a 1024-frame stereo block on the manual output; the plain sum adds the
// same buffers with one gain each into one block, and the floor does all the kit's work in plain
// loops (below). Also the timed output's mixer at 48 kHz.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include "Platform/Audio/AudioKitSystem.h"

namespace
{
constexpr unsigned kBlockFrames = 1024;
constexpr int kChannels = 2;
constexpr int kGroups = 4;
constexpr size_t kBlockSamples = kBlockFrames * kChannels;

struct Voice
{
    std::vector<float> pcm;
    float gain;
};

std::vector<Voice> MakeVoices(int count)
{
    std::vector<Voice> voices(static_cast<size_t>(count));
    for (int v = 0; v < count; ++v)
    {
        voices[static_cast<size_t>(v)].pcm.resize(kBlockSamples);
        for (size_t i = 0; i < kBlockSamples; ++i)
            voices[static_cast<size_t>(v)].pcm[i] = static_cast<float>((i * 31 + static_cast<size_t>(v) * 17) % 200) / 400.0f - 0.25f;
        voices[static_cast<size_t>(v)].gain = 0.5f + 0.01f * static_cast<float>(v % 10);
    }
    return voices;
}

// A voice unit hands its PCM block out as it is.
int PlayVoice(AudioKit::DSPState* state, float*, float* out, unsigned length, int, int outChannels)
{
    void* data = nullptr;
    state->instance->getUserData(&data);
    std::memcpy(out, static_cast<Voice*>(data)->pcm.data(), sizeof(float) * length * static_cast<unsigned>(outChannels));
    return AudioKit::kOK;
}

// A system with the voices spread over four groups under the master group.
AudioKit::System* MakeMixingSystem(std::vector<Voice>& voices, bool timed)
{
    AudioKit::SetDeviceOutputEnabled(false);
    AudioKit::SetNoSoundOutputMode(timed ? AudioKit::NoSoundOutputMode::kTimed : AudioKit::NoSoundOutputMode::kManual);
    AudioKit::System* system = nullptr;
    AudioKit::SystemCreate(&system);
    system->setOutput(AudioKit::kOutputNoSound);
    system->setDSPBufferSize(kBlockFrames, 4);
    system->setSoftwareFormat(48000, AudioKit::kSoundFormatPCMFloat, kChannels, kChannels, 1);
    system->init(static_cast<int>(voices.size()), 0, nullptr);
    AudioKit::ChannelGroup* groups[kGroups] = {};
    for (int g = 0; g < kGroups; ++g)
        system->createChannelGroup("group", &groups[g]);
    for (size_t v = 0; v < voices.size(); ++v)
    {
        AudioKit::DSPDescription description = {};
        std::strcpy(description.name, "voice");
        description.read = &PlayVoice;
        description.userData = &voices[v];
        AudioKit::DSP* dsp = nullptr;
        system->createDSP(&description, &dsp);
        dsp->setActive(true);
        AudioKit::DSP* head = nullptr;
        groups[v % kGroups]->getDSPHead(&head);
        AudioKit::DSPConnection* connection = nullptr;
        head->addInput(dsp, &connection);
        connection->setMix(voices[v].gain);
    }
    return system;
}

void BM_KitMixer(benchmark::State& state)
{
    std::vector<Voice> voices = MakeVoices(static_cast<int>(state.range(0)));
    AudioKit::System* system = MakeMixingSystem(voices, false);
    std::vector<float> out(kBlockSamples);
    for (auto _ : state)
    {
        system->mixManual(out.data(), kBlockFrames);
        benchmark::DoNotOptimize(out.data());
    }
    system->release();
    state.SetItemsProcessed(state.iterations() * state.range(0) * static_cast<int64_t>(kBlockFrames));
}
BENCHMARK(BM_KitMixer)->Arg(64)->Arg(256);

void BM_PlainGainSum(benchmark::State& state)
{
    const std::vector<Voice> voices = MakeVoices(static_cast<int>(state.range(0)));
    std::vector<float> out(kBlockSamples);
    for (auto _ : state)
    {
        std::memset(out.data(), 0, sizeof(float) * kBlockSamples);
        for (const Voice& voice : voices)
        {
            const float* in = voice.pcm.data();
            float* __restrict sum = out.data();
            for (size_t i = 0; i < kBlockSamples; ++i)
                sum[i] += in[i] * voice.gain;
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0) * static_cast<int64_t>(kBlockFrames));
}
BENCHMARK(BM_PlainGainSum)->Arg(64)->Arg(256);

// The floor of the kit's work: what the kit does for these voices, in plain loops. Each voice's
// callback gets a cleared input block and copies its PCM into a block (one block for every voice:
// the least that copy costs; the kit keeps each unit's own block, where a non-finite sum is traced
// back to the input that made it); that block is summed with the voice's gain into its group's
// block, in the order the voices joined; the four group blocks are summed into the master's, each
// sum is checked finite and the master's block is copied out.
bool AllFinite(const float* samples)
{
    bool finite = true;
    for (size_t i = 0; i < kBlockSamples; ++i)
        finite &= std::isfinite(samples[i]);
    return finite;
}

void MixVoicesPlainly(const std::vector<Voice>& voices, float* voiceBlock, float* silentInput,
                      std::vector<std::vector<float>>& groupBlocks, float* master, float* out)
{
    bool groupStarted[kGroups] = {};
    for (size_t v = 0; v < voices.size(); ++v)
    {
        std::memset(silentInput, 0, sizeof(float) * kBlockSamples);
        benchmark::DoNotOptimize(silentInput);
        float* __restrict block = voiceBlock;
        std::memcpy(block, voices[v].pcm.data(), sizeof(float) * kBlockSamples);
        const size_t g = v % kGroups;
        float* __restrict sum = groupBlocks[g].data();
        const float gain = voices[v].gain;
        if (groupStarted[g])
        {
            for (size_t i = 0; i < kBlockSamples; ++i)
                sum[i] += block[i] * gain;
        }
        else
        {
            for (size_t i = 0; i < kBlockSamples; ++i)
                sum[i] = block[i] * gain;
            groupStarted[g] = true;
        }
    }
    bool finite = true;
    for (int g = 0; g < kGroups; ++g)
        finite &= AllFinite(groupBlocks[static_cast<size_t>(g)].data());
    std::memcpy(master, groupBlocks[0].data(), sizeof(float) * kBlockSamples);
    for (size_t g = 1; g < kGroups; ++g)
    {
        const float* __restrict group = groupBlocks[g].data();
        for (size_t i = 0; i < kBlockSamples; ++i)
            master[i] += group[i];
    }
    finite &= AllFinite(master);
    if (finite)
        std::memcpy(out, master, sizeof(float) * kBlockSamples);
    else
        std::memset(out, 0, sizeof(float) * kBlockSamples);
}

void BM_PlainVoiceBlockGainSum(benchmark::State& state)
{
    std::vector<Voice> voices = MakeVoices(static_cast<int>(state.range(0)));
    std::vector<float> voiceBlock(kBlockSamples);
    std::vector<std::vector<float>> groupBlocks(kGroups, std::vector<float>(kBlockSamples));
    std::vector<float> silentInput(kBlockSamples);
    std::vector<float> master(kBlockSamples);
    std::vector<float> out(kBlockSamples);
    {
        // The floor mixes what the kit mixes, sample for sample.
        AudioKit::System* system = MakeMixingSystem(voices, false);
        std::vector<float> mixed(kBlockSamples);
        system->mixManual(mixed.data(), kBlockFrames);
        system->release();
        MixVoicesPlainly(voices, voiceBlock.data(), silentInput.data(), groupBlocks, master.data(), out.data());
        if (std::memcmp(mixed.data(), out.data(), sizeof(float) * kBlockSamples) != 0)
        {
            state.SkipWithError("the floor's block differs from the kit's");
            return;
        }
    }
    for (auto _ : state)
    {
        MixVoicesPlainly(voices, voiceBlock.data(), silentInput.data(), groupBlocks, master.data(), out.data());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0) * static_cast<int64_t>(kBlockFrames));
}
BENCHMARK(BM_PlainVoiceBlockGainSum)->Arg(64)->Arg(256);

// The timed output's mixer thread: per block of wall time it spends mixing, over half a second of
// output. Reported as the mixing share of each 1024-frame block (21.3 ms at 48 kHz).
void BM_TimedOutputMixerThread(benchmark::State& state)
{
    std::vector<Voice> voices = MakeVoices(64);
    for (auto _ : state)
    {
        AudioKit::System* system = MakeMixingSystem(voices, true);
        const auto start = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        unsigned low = 0;
        system->getDSPClock(nullptr, &low);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const double blocks = static_cast<double>(low / kBlockFrames);
        state.counters["blocks"] = blocks;
        state.counters["output_rate"] = low / seconds;
        state.counters["us_per_block"] = blocks > 0 ? static_cast<double>(system->getMixNanoseconds()) / 1000.0 / blocks : 0.0;
        system->release();
    }
}
BENCHMARK(BM_TimedOutputMixerThread)->Iterations(1)->Unit(benchmark::kMillisecond);
} // namespace
