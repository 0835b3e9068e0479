#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Audio/mixer/AudioMixerEffects.h"
#include "Runtime/Audio/mixer/MixerConstant.h"

namespace AudioKit
{
class System;
class ChannelGroup;
} // namespace AudioKit

// What the mixer asset hands the runtime to allocate with.
struct MixerAllocator
{
    void* (*allocate)(void* user, size_t size, size_t alignment);
    void (*free)(void* user, void* pointer);
    void* user;
};

// A mixer constant made into kit objects: a channel group per mixer group under the muted
// "MuteGroup", a unit per effect, the side-chain buffers, the faders and the parameter arrays through
// which snapshot values reach volumes, pitches, wet levels and effect parameters. Main thread only;
// the effects' callbacks share the fader states, the effect levels and the side-chain buffers.
struct MixerRuntime
{
    AudioKit::ChannelGroup** groups;
    AudioKit::DSP** vuFaderUnits;
    FaderState* embeddedFaders;
    FaderState* vuFaders;
    MixerEffectRecord* effects;
    uint32_t parameterCount;
    float* startValues;
    float* currentValues;
    float* lastAppliedValues;
    float* blendTargets;
    uint8_t* changed;
    float* exposedOverrides; // negative infinity: not set
    float transitionProgress;
    float transitionDuration; // seconds
    bool blendMode;
    int32_t targetSnapshot;
    uint8_t* silenced;
    AudioKit::ChannelGroup* muteGroup;
    float* sideChainBlock;
    const MixerConstant* constant;

    // The constant must have passed ValidateMixerConstant. Null when the record cannot be made.
    static MixerRuntime* Create(const MixerConstant& constant, AudioKit::System* system, const MixerAllocator& allocator,
                                int startSnapshot, bool autoSuspend);
    // threshold: the suspend threshold as a power ratio.
    static void Update(const MixerConstant& constant, MixerRuntime& runtime, AudioKit::System* system, float deltaTime,
                       float threshold);
    static void Destroy(MixerRuntime* runtime, const MixerConstant& constant, AudioKit::System* system,
                        const MixerAllocator& allocator);
    static void SetOutput(const MixerConstant& constant, MixerRuntime& runtime, AudioKit::ChannelGroup* output);
    // The channel group a source routed to the group with this GUID plays into: null when there is
    // none, "MuteGroup" while the group is silenced.
    static AudioKit::ChannelGroup* GetGroupOutput(const MixerConstant& constant, const MixerRuntime& runtime,
                                                  const uint32_t guid[4]);
    static void SetGroupSilenced(const MixerConstant& constant, MixerRuntime& runtime, uint32_t group, bool silenced);
    static void RefreshBypass(const MixerConstant& constant, MixerRuntime& runtime);
    static void SetSuspended(MixerRuntime& runtime, bool suspend);
};

// The power threshold the update starts with at creation (nothing is that loud: no suspension then
// depends on the level, only on the hold-off).
constexpr float kMixerCreationThreshold = 10000.0f;
// Decibel values at or below this are silence.
constexpr float kMixerSilentDecibels = -80.0f;
// The source path the runtime's kit failures are printed with.
constexpr const char* kMixerRuntimeSourcePath = "Runtime/Audio/mixer/audiomixerruntime";
