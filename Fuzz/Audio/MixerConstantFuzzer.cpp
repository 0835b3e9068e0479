// Arbitrary bytes as a mixer constant: the validation must refuse every constant that would be read
// outside its bytes; an accepted one is made into a runtime on the manual no-sound output, updated and
// mixed ten times and destroyed. Mixers larger than the bounds below are skipped: each effect may own
// a kit unit with its own buffers, and the point here is the reading, not the memory of a huge mixer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Fuzz/Common/FuzzEngine.h"
#include "Platform/Audio/AudioKitDSPTypes.h"
#include "Platform/Audio/AudioKitDrivers.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/mixer/AudioMixerRuntime.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/ObjectLifetime.h"

namespace
{
constexpr uint32_t kMaxGroups = 32;
constexpr uint32_t kMaxEffects = 32;
constexpr unsigned kBlock = 64;
constexpr int kUpdates = 10;

void* Allocate(void*, size_t size, size_t alignment)
{
    return TAVIX_MALLOC_ALIGNED(MemoryLabel::Test, size, static_cast<int>(alignment));
}
void Free(void*, void* pointer)
{
    TAVIX_FREE(MemoryLabel::Test, pointer);
}

MixerDescription::Group Group(const char* name, int32_t parent, uint32_t index)
{
    MixerDescription::Group group;
    group.name = name;
    group.parent = parent;
    group.guid[0] = index + 1;
    group.volumeParameter = 2 * index;
    group.pitchParameter = 2 * index + 1;
    return group;
}

// Three groups with a duck fed by a send, a receive fed by a second send, an embedded fader, a kit
// filter with a wet level and parameters, a missing native effect, two snapshots with overrides and
// an exposed parameter.
void WriteSeeds(const char* folder)
{
    MixerDescription description;
    description.groups.push_back(Group("Master", -1, 0));
    description.groups.push_back(Group("Music", 0, 1));
    description.groups.push_back(Group("Effects", 0, 2));
    MixerDescription::Effect duck;
    duck.type = -5;
    duck.group = 1;
    for (uint32_t j = 0; j < 7; ++j)
        duck.parameters.push_back(6 + j);
    description.effects.push_back(duck);
    MixerDescription::Effect send;
    send.type = -3;
    send.group = 2;
    send.sendTarget = 0;
    send.wetParameter = 13;
    description.effects.push_back(send);
    MixerDescription::Effect receive;
    receive.type = -4;
    receive.group = 0;
    description.effects.push_back(receive);
    send.sendTarget = 2;
    description.effects.push_back(send);
    MixerDescription::Effect fader;
    fader.type = -2;
    fader.group = 2;
    description.effects.push_back(fader);
    MixerDescription::Effect filter;
    filter.type = AudioKit::kDSPTypeLowPass;
    filter.group = 1;
    filter.wetParameter = 14;
    filter.parameters.push_back(15);
    description.effects.push_back(filter);
    MixerDescription::Snapshot snapshot;
    for (float value : {0.0f, 1.0f, -6.0f, 1.0f, 0.0f, 1.0f, -20.0f, 3.0f, 0.01f, 0.2f, 0.0f, 10.0f, 1.0f, 0.0f, -3.0f, 2000.0f})
        snapshot.values.push_back(value);
    description.snapshots.push_back(snapshot);
    snapshot.values[2] = -30.0f;
    snapshot.transitionType = 1;
    snapshot.overrideTypes.push_back(3);
    snapshot.overrideParameters.push_back(2);
    description.snapshots.push_back(snapshot);
    description.exposedParameters.push_back(4);
    dynamic_array<uint8_t> bytes = BuildMixerConstant(description);
    WriteFuzzSeed(folder, "three-groups", bytes.data(), bytes.size());
    MixerDescription::Effect native;
    native.type = 1000;
    native.group = 0;
    description.effects.push_back(native);
    description.effectNames.push_back("Not Registered");
    bytes = BuildMixerConstant(description);
    WriteFuzzSeed(folder, "native-effect", bytes.data(), bytes.size());
}

AudioManager* Manager()
{
    static AudioManager* s_Manager = nullptr;
    if (s_Manager == nullptr)
    {
        AudioKit::SetDeviceOutputEnabled(false);
        AudioKit::SetNoSoundOutputMode(AudioKit::NoSoundOutputMode::kManual);
        s_Manager = NewObject<AudioManager>();
        s_Manager->Reset();
        s_Manager->SetDSPBufferSize(static_cast<int>(kBlock));
        SetManagerBySlot(kAudioManagerSlot, s_Manager);
        s_Manager->OnAfterLoad(0);
    }
    return s_Manager;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzEngineInitialize();
    FuzzWriteSeedsIfAsked(WriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Exactly size bytes in 8-byte aligned storage: a read past them is a heap overflow.
    void* blob = std::aligned_alloc(8, size == 0 ? 8 : (size + 7) / 8 * 8);
    std::memcpy(blob, data, size);
    if (ValidateMixerConstant(blob, size) == nullptr)
    {
        const MixerConstant& constant = *static_cast<const MixerConstant*>(blob);
        AudioManager* manager = Manager();
        AudioKit::System* system = manager->GetFMODSystem();
        if (system != nullptr && constant.groupCount <= kMaxGroups && constant.effectCount <= kMaxEffects)
        {
            const MixerAllocator allocator{&Allocate, &Free, nullptr};
            MixerRuntime* runtime = MixerRuntime::Create(constant, system, allocator, static_cast<int>(size % 3), (size & 1) != 0);
            if (runtime != nullptr)
            {
                MixerRuntime::SetOutput(constant, *runtime, manager->GetChannelGroup_FX_UseVolume());
                std::vector<float> out(kBlock * 8);
                for (int i = 0; i < kUpdates; ++i)
                {
                    MixerRuntime::SetGroupSilenced(constant, *runtime, static_cast<uint32_t>(i) % constant.groupCount, (i & 1) != 0);
                    MixerRuntime::Update(constant, *runtime, system, 0.02f, 1e-8f);
                    system->mixManual(out.data(), kBlock);
                }
                MixerRuntime::Destroy(runtime, constant, system, allocator);
            }
        }
    }
    std::free(blob);
    return 0;
}
