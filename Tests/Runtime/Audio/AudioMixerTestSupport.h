#pragma once

#include <cstdlib>
#include <cstring>

#include "Platform/Audio/AudioKitDSPTypes.h"
#include "Platform/Audio/AudioKitSystem.h"
#include "Runtime/Audio/mixer/AudioMixerRuntime.h"
#include "Tests/Runtime/Audio/AudioTestSupport.h"

// Mixers described in tests, a constant DC source played as a channel, and an allocator over the heap.
namespace MixerTestSupport
{
inline void* Allocate(void*, size_t size, size_t alignment)
{
    return std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
}
inline void Free(void*, void* pointer)
{
    std::free(pointer);
}
inline MixerAllocator HeapAllocator()
{
    return {&Allocate, &Free, nullptr};
}

// Every group gets a volume and a pitch parameter (2g and 2g + 1), 0 dB and pitch 1.
inline MixerDescription::Group Group(const char* name, int parent, uint32_t index)
{
    MixerDescription::Group group;
    group.name = name;
    group.parent = parent;
    group.guid[0] = 0x1000 + index;
    group.guid[3] = 0xABCD;
    group.volumeParameter = 2 * index;
    group.pitchParameter = 2 * index + 1;
    return group;
}

// One snapshot with volume 0 dB and pitch 1 for every group, then extra parameters.
inline MixerDescription::Snapshot Snapshot(size_t groups, std::initializer_list<float> extra = {})
{
    MixerDescription::Snapshot snapshot;
    for (size_t g = 0; g < groups; ++g)
    {
        snapshot.values.push_back(0.0f);
        snapshot.values.push_back(1.0f);
    }
    for (float value : extra)
        snapshot.values.push_back(value);
    return snapshot;
}

inline MixerDescription::Effect Effect(int32_t type, uint32_t group)
{
    MixerDescription::Effect effect;
    effect.type = type;
    effect.group = group;
    return effect;
}

// The blob in 8-byte aligned storage.
struct ConstantBlob
{
    explicit ConstantBlob(const MixerDescription& description)
    {
        const dynamic_array<uint8_t> bytes = BuildMixerConstant(description);
        size = bytes.size();
        storage.resize(size / sizeof(uint64_t) + 1);
        std::memcpy(storage.data(), bytes.data(), size);
    }
    const MixerConstant& Constant() const { return *reinterpret_cast<const MixerConstant*>(storage.data()); }
    uint8_t* Bytes() { return reinterpret_cast<uint8_t*>(storage.data()); }
    std::vector<uint64_t> storage;
    size_t size = 0;
};

// A unit that writes a constant into every sample.
inline int ConstantRead(AudioKit::DSPState* state, float*, float* out, unsigned length, int, int outChannels)
{
    const float value = *static_cast<const float*>(state->pluginData);
    for (unsigned i = 0; i < length * static_cast<unsigned>(outChannels); ++i)
        out[i] = value;
    return AudioKit::kOK;
}
inline int ConstantCreate(AudioKit::DSPState* state)
{
    void* userData = nullptr;
    state->instance->getUserData(&userData);
    state->pluginData = userData;
    return AudioKit::kOK;
}

// Plays *value (which must outlive the channel) into group.
inline AudioKit::Channel* PlayConstant(AudioKit::System* system, AudioKit::ChannelGroup* group, const float* value)
{
    AudioKit::DSPDescription description = {};
    std::strcpy(description.name, "constant");
    description.create = &ConstantCreate;
    description.read = &ConstantRead;
    description.userData = const_cast<float*>(value);
    AudioKit::DSP* dsp = nullptr;
    if (system->createDSP(&description, &dsp) != AudioKit::kOK)
        return nullptr;
    AudioKit::Channel* channel = nullptr;
    if (system->playDSP(-1, dsp, false, &channel) != AudioKit::kOK)
        return nullptr;
    channel->setChannelGroup(group);
    return channel;
}
} // namespace MixerTestSupport
