// A mixer of 8 groups (an embedded fader, a duck fed by a send, a send and receive pair) with a
// constant voice in each of its 7 child groups, mixing 1,024-frame stereo blocks on the manual output,
// against a plain loop that fills the same 7 voice buffers, does the sends', receive's and duck's
// arithmetic and applies the same gains into the master buffer; and one MixerRuntime::Update in
// which 200 parameters change.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Platform/Audio/AudioKitDSPTypes.h"
#include "Platform/Audio/AudioKitDrivers.h"
#include "Platform/Audio/AudioKitSystem.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/mixer/AudioMixerRuntime.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Player/Startup/ClassRegistrationList.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/TransformChangeDispatch.h"
#include "Runtime/Objects/TypeRegistry.h"

namespace
{
constexpr int kGroups = 8;
constexpr int kRate = 48000;
constexpr unsigned kBlockFrames = 1024;
constexpr int kChannels = 2;
constexpr uint32_t kChangingParameters = 200;

// The presence of TransformChangeDispatch serves as the marker that the types are already
// registered, so a second scene skips all three steps. They run in this order because the types
// must be registered before they can be initialised, and initialised before their callbacks run.
void EnsureObjectModel()
{
    if (TransformChangeDispatch::Get() == nullptr)
    {
        RegisterAllNativeClasses();
        GetTypeRegistry().InitializeAllTypes();
        GetTypeRegistry().CallInitializeCallbacks();
    }
}

// Allocate and Free form a pair for kAllocator and must use the same memory label. The first
// argument is the allocator's context, which both ignore, so kAllocator passes null for it.
void* Allocate(void*, size_t size, size_t alignment)
{
    return TAVIX_MALLOC_ALIGNED(MemoryLabel::Audio, size, static_cast<int>(alignment));
}
void Free(void*, void* pointer)
{
    TAVIX_FREE(MemoryLabel::Audio, pointer);
}
const MixerAllocator kAllocator{&Allocate, &Free, nullptr};

MixerDescription::Effect Effect(int32_t type, uint32_t group)
{
    MixerDescription::Effect effect;
    effect.type = type;
    effect.group = group;
    return effect;
}

// Builds group 0 as the root and groups 1 to 7 as its direct children. Group g takes parameter 2g
// for volume and 2g + 1 for pitch, so group 3 uses 6 and 7. The two pushes per group into the
// snapshot must keep that order, because a value's position is its parameter index.
MixerDescription EightGroups(uint32_t parameterCount)
{
    MixerDescription description;
    MixerDescription::Snapshot snapshot;
    for (int g = 0; g < kGroups; ++g)
    {
        MixerDescription::Group group;
        group.name = g == 0 ? "Master" : "Group";
        group.parent = g == 0 ? -1 : 0;
        group.guid[0] = static_cast<uint32_t>(g + 1);
        group.volumeParameter = 2 * static_cast<uint32_t>(g);
        group.pitchParameter = 2 * static_cast<uint32_t>(g) + 1;
        description.groups.push_back(group);
        snapshot.values.push_back(-3.0f);
        snapshot.values.push_back(1.0f);
    }
    // Pads the snapshot with zeros up to parameterCount. With 16 the loop does nothing, as the
    // groups already filled 16 values; with 200 it adds indices 16 to 199, which callers may then
    // overwrite by index.
    while (snapshot.values.size() < parameterCount)
        snapshot.values.push_back(0.0f);
    description.snapshots.push_back(snapshot);
    return description;
}

// Owns the manager, the mixer constant's bytes and the runtime built from them through raw
// pointers, so a scene must not be copied. The constant has to stay in place while the runtime
// exists, since each call on the runtime is given it again.
struct MixerScene
{
    AudioManager* manager = nullptr;
    std::vector<uint64_t> storage;
    MixerRuntime* runtime = nullptr;
    float level = 0.25f;

    explicit MixerScene(const MixerDescription& description)
    {
        EnsureObjectModel();
        // Both output settings are made before the manager loads. With the device off and the
        // output manual, a block is mixed when mixManual asks for it, so timings do not depend on
        // a sound card's clock.
        AudioKit::SetDeviceOutputEnabled(false);
        AudioKit::SetNoSoundOutputMode(AudioKit::NoSoundOutputMode::kManual);
        manager = NewObject<AudioManager>();
        manager->Reset();
        manager->SetSampleRate(kRate);
        manager->SetDSPBufferSize(static_cast<int>(kBlockFrames));
        SetManagerBySlot(kAudioManagerSlot, manager);
        manager->OnAfterLoad(0);
        const dynamic_array<uint8_t> bytes = BuildMixerConstant(description);
        // The bytes are held in 64-bit words so that Constant() can view them as a MixerConstant
        // with 8-byte alignment. The extra word covers the remainder of the division: 17 bytes
        // give 17 / 8 + 1 = 3 words, or 24 bytes.
        storage.resize(bytes.size() / 8 + 1);
        std::memcpy(storage.data(), bytes.data(), bytes.size());
        runtime = MixerRuntime::Create(Constant(), manager->GetFMODSystem(), kAllocator, 0, false);
        MixerRuntime::SetOutput(Constant(), *runtime, manager->GetChannelGroup_FX_UseVolume());
    }
    ~MixerScene()
    {
        // The runtime goes first because its destruction needs the manager's sound system and the
        // constant, both of which still exist here. Members such as storage and level are released
        // after this body ends.
        MixerRuntime::Destroy(runtime, Constant(), manager->GetFMODSystem(), kAllocator);
        DestroyAndFreeObject(manager);
        SetManagerBySlot(kAudioManagerSlot, nullptr);
    }
    const MixerConstant& Constant() const { return *reinterpret_cast<const MixerConstant*>(storage.data()); }
};

// Fills the whole interleaved block with the float that pluginData points to and ignores the
// input. The value is read once per block, so a voice costs little more than the fill that the
// plain loop also does.
int ConstantRead(AudioKit::DSPState* state, float*, float* out, unsigned length, int, int outChannels)
{
    const float value = *static_cast<const float*>(state->pluginData);
    for (unsigned i = 0; i < length * static_cast<unsigned>(outChannels); ++i)
        out[i] = value;
    return AudioKit::kOK;
}
int ConstantCreate(AudioKit::DSPState* state)
{
    void* userData = nullptr;
    // Moves the description's user pointer into pluginData, where ConstantRead finds it without a
    // lookup per block. The pointer is to the scene's level field, so the scene must outlive its
    // voices.
    state->instance->getUserData(&userData);
    state->pluginData = userData;
    return AudioKit::kOK;
}

void BM_MixerBlock(benchmark::State& state)
{
    MixerDescription description = EightGroups(2 * kGroups);
    description.effects.push_back(Effect(kMixerEffectEmbeddedFader, 1));
    description.effects.push_back(Effect(kMixerEffectDuckVolume, 2));
    MixerDescription::Effect send = Effect(kMixerEffectSend, 3);
    // A send names its target by position in description.effects: 0 is the fader, 1 the duck, 2
    // this send, 3 the receive and 4 the second send. Adding an effect ahead of these shifts the
    // positions, and both sendTarget values must follow.
    send.sendTarget = 1;
    description.effects.push_back(send);
    description.effects.push_back(Effect(kMixerEffectReceive, 5));
    send.group = 4;
    send.sendTarget = 3;
    description.effects.push_back(send);
    MixerScene scene(description);
    AudioKit::System* system = scene.manager->GetFMODSystem();
    AudioKit::DSPDescription voice = {};
    std::strcpy(voice.name, "constant");
    voice.create = &ConstantCreate;
    voice.read = &ConstantRead;
    voice.userData = &scene.level;
    // Starts at 1 because group 0 is the master, which gets sound from its children alone. Each
    // voice is played first and then moved to its group; the output is manual, so no block is
    // mixed in between.
    for (int g = 1; g < kGroups; ++g)
    {
        AudioKit::DSP* dsp = nullptr;
        AudioKit::Channel* channel = nullptr;
        system->createDSP(&voice, &dsp);
        system->playDSP(-1, dsp, false, &channel);
        channel->setChannelGroup(scene.runtime->groups[g]);
    }
    // One update runs before timing starts, so the loop measures mixing without any parameter
    // work.
    MixerRuntime::Update(scene.Constant(), *scene.runtime, system, 0.02f, 0.0f);
    std::vector<float> out(kBlockFrames * kChannels);
    for (auto _ : state)
    {
        system->mixManual(out.data(), kBlockFrames);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kBlockFrames);
}
BENCHMARK(BM_MixerBlock);

// The same work on plain buffers: 7 voices filled; the two sends add their group's block into the
// duck's and the receive's side-chain, the receive adds its side-chain in, the duck runs its detector
// and gain curve on every sample (the default settings, the knee's power per sample as the level
// lands inside the knee), each group is scaled into the master and the master scaled.
void BM_MixerBlockPlainLoop(benchmark::State& state)
{
    const size_t n = kBlockFrames * kChannels;
    std::vector<std::vector<float>> voices(kGroups - 1, std::vector<float>(n));
    std::vector<float> duckSideChain(n);
    std::vector<float> receiveSideChain(n);
    std::vector<float> master(n);
    const float gain = 0.70794576f; // -3 dB
    // The duck's defaults: threshold -10 dB, ratio 2, attack 0.1 s, release 0.3 s, no make-up, a 10 dB
    // knee, all of the level from the side-chain.
    const float attack = 1.0f - std::pow(0.00999999f, 1.0f / (kChannels * 0.1f * kRate));
    const float release = 1.0f - std::pow(0.00999999f, 1.0f / (kChannels * 0.3f * kRate));
    // The reciprocal of the threshold as a power ratio, here 10, so that threshold * level equals
    // 1 exactly at -10 dB. The knee then runs from kneeFactor, 0.1, to its reciprocal, 10.
    const float threshold = std::pow(10.0f, -10.0f * -0.1f);
    const float knee = 10.0f;
    const float kneeFactor = std::pow(10.0f, knee * -0.1f);
    // The halving turns a gain on squared level into a gain on amplitude. With ratio 2 the slope
    // is -0.25, so a level 20 dB over the threshold (power 100) gives 100^-0.25 = 0.316, which is
    // -10 dB.
    const float slope = (1.0f / 2.0f - 1.0f) * 0.5f;
    const float mix = 1.0f;
    // The detector's level and gain are kept across iterations, as a running effect would keep
    // them, so the level settles near 0.25 * 0.25 = 0.0625 instead of restarting at each block.
    float level = 0.0f;
    float duckGain = 1.0f;
    for (auto _ : state)
    {
        for (std::vector<float>& voice : voices)
            std::fill(voice.begin(), voice.end(), 0.25f);
        std::fill(duckSideChain.begin(), duckSideChain.end(), 0.0f);
        std::fill(receiveSideChain.begin(), receiveSideChain.end(), 0.0f);
        for (size_t i = 0; i < n; ++i)
        {
            // Group g sits at index g - 1, because the master has no voice buffer. So voices[2] is
            // group 3 feeding the duck, voices[3] is group 4 feeding the receive, and the receive
            // and the duck work on voices[4] and voices[1].
            duckSideChain[i] += voices[2][i];
            receiveSideChain[i] += voices[3][i];
        }
        for (size_t i = 0; i < n; ++i)
            voices[4][i] += receiveSideChain[i];
        std::vector<float>& ducked = voices[1];
        for (size_t i = 0; i < n; ++i)
        {
            const float x = ducked[i];
            const float mixed = x + (duckSideChain[i] - x) * mix;
            const float u = mixed * mixed + 1e-11f;
            level += (u - level) * (u > level ? attack : release) + 1e-16f;
            const float power = threshold * level;
            if (power < kneeFactor)
                duckGain = 1.0f;
            else if (power < 1.0f / kneeFactor)
            {
                // At the settled level the power is 0.625, so w is about 7.96 and the gain about
                // 0.913. The curve meets its neighbours at both ends: w = 0 gives gain 1, and w =
                // 20 gives 10^-0.25, the same as the power law below.
                const float w = 10.0f * std::log10(power) + knee;
                duckGain = std::pow(10.0f, w * w * slope * 0.025f / knee);
            }
            else
                duckGain = std::pow(power, slope);
            ducked[i] = x * duckGain;
        }
        std::fill(master.begin(), master.end(), 0.0f);
        for (const std::vector<float>& voice : voices)
        {
            for (size_t i = 0; i < n; ++i)
                master[i] += voice[i] * gain;
        }
        for (float& sample : master)
            sample *= gain;
        benchmark::DoNotOptimize(master.data());
    }
    state.SetItemsProcessed(state.iterations() * kBlockFrames);
}
BENCHMARK(BM_MixerBlockPlainLoop);

void BM_MixerUpdate200Parameters(benchmark::State& state)
{
    MixerDescription description = EightGroups(kChangingParameters);
    // Parameters 0 to 15 belong to the groups, so effects start at 16 and take four per group:
    // wet, gain, cutoff and resonance at 16 + 4g to 19 + 4g. Each snapshot value is written at
    // next before next is advanced, which ties the value to the index the filter then takes.
    uint32_t next = 2 * kGroups;
    for (uint32_t g = 0; g < static_cast<uint32_t>(kGroups); ++g)
    {
        MixerDescription::Effect gain = Effect(AudioKit::kDSPTypeGain, g);
        gain.wetParameter = static_cast<int32_t>(next++);
        gain.parameters.push_back(next++);
        description.effects.push_back(gain);
        MixerDescription::Effect filter = Effect(AudioKit::kDSPTypeLowPass, g);
        description.snapshots[0].values[next] = 5000.0f; // cutoff (Hz)
        filter.parameters.push_back(next++);
        description.snapshots[0].values[next] = 1.0f; // resonance
        filter.parameters.push_back(next++);
        description.effects.push_back(filter);
    }
    // Exposes parameter i as entry i, so an index into exposedOverrides below is also the
    // parameter's index. The eight groups and their effects use 48 parameters; the other 152 are
    // exposed without an effect of their own.
    for (uint32_t i = 0; i < kChangingParameters; ++i)
        description.exposedParameters.push_back(i);
    MixerScene scene(description);
    AudioKit::System* system = scene.manager->GetFMODSystem();
    // Every exposed value flips between two valid settings, so all 200 change on every update.
    bool flip = false;
    for (auto _ : state)
    {
        flip = !flip;
        // Even parameters alternate between 2.0 and 1.5 and odd ones between 1.0 and 1.5. These
        // writes are part of the timed work.
        for (uint32_t i = 0; i < kChangingParameters; ++i)
            scene.runtime->exposedOverrides[i] = flip ? 2.0f - static_cast<float>(i % 2) : 1.5f;
        for (uint32_t g = 0; g < static_cast<uint32_t>(kGroups); ++g)
        {
            const uint32_t base = 2 * kGroups + 4 * g;
            // Must come after the loop above, which has just written a small number into the
            // cutoff slots too. For group 1 the base is 20 and the cutoff is parameter 22.
            scene.runtime->exposedOverrides[base + 2] = flip ? 1000.0f : 2000.0f; // cutoff
        }
        MixerRuntime::Update(scene.Constant(), *scene.runtime, system, 0.02f, 0.0f);
    }
    state.SetItemsProcessed(state.iterations() * kChangingParameters);
}
BENCHMARK(BM_MixerUpdate200Parameters);
} // namespace
