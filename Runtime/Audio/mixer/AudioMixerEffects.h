#pragma once

#include <atomic>
#include <cstdint>

#include "Runtime/Audio/AudioEffectPlugins.h"

// The mixer's own effects, written against the native effect interface and made into kit units by
// the effect adapter: a side-chained ducking compressor ("Duck Volume"), a send into a side-chain
// buffer ("Send"), a receive that mixes one back in ("Receive") and the group faders ("EmbeddedFader"
// inside a group's chain, "VUFader" after it). The process callbacks run on the kit's mixer thread;
// what the main thread changes (target gains, levels, flags) is read once per block.

namespace AudioKit
{
class DSP;
class DSPConnection;
} // namespace AudioKit

// Effect type numbers of the mixer's own effects.
enum MixerEffectType : int32_t
{
    kMixerEffectDuckVolume = -5,
    kMixerEffectReceive = -4,
    kMixerEffectSend = -3,
    kMixerEffectEmbeddedFader = -2,
};

enum FaderFlags : uint32_t
{
    kFaderApplyGain = 1u << 0,
    kFaderMetering = 1u << 1,
    kFaderAutoSuspend = 1u << 2,
};
constexpr int kFaderMeterChannels = 8;

// A group's fader: nine 32-bit words, then the meter values.
struct FaderState
{
    std::atomic<float> targetGain;
    std::atomic<float> currentGain;
    float smoothing;    // level smoothing coefficient
    float meterDecay;   // meter decay factor
    float meterRelease; // meter release factor
    std::atomic<float> level; // smoothed output level (power)
    int32_t holdLength;       // meter hold in samples
    std::atomic<uint32_t> flags;
    std::atomic<int32_t> holdOff; // samples left before the mixer may suspend; -1 while suspended
    float meters[kFaderMeterChannels];
};
static_assert(sizeof(std::atomic<float>) == 4 && sizeof(std::atomic<uint32_t>) == 4, "fader words are 32 bits");

// Sets words 2, 3, 4 and 6 of a fader for a sample rate.
void InitializeFader(FaderState& fader, float sampleRate);

// A mixer effect's record in the runtime; the effect data of sends and receives.
struct MixerEffectRecord
{
    AudioKit::DSP* dsp;
    AudioKit::DSPConnection* wetConnection;
    AudioKit::DSPConnection* dryConnection;
    std::atomic<float> level; // linear wet level (a send's target level)
    float sendLevel;          // a send's current level (mixer thread)
    float* sideChainBuffer;
};

// Duck Volume parameters, in table order.
enum DuckVolumeParameter : int
{
    kDuckThreshold = 0,
    kDuckRatio,
    kDuckAttackTime,
    kDuckReleaseTime,
    kDuckMakeUpGain,
    kDuckKnee,
    kDuckSidechainMix,
    kDuckParameterCount
};

struct DuckVolumeData
{
    float detectorLevel; // power
    float currentGain;   // linear
    float parameters[kDuckParameterCount];
};

// The five definitions (names, parameters, flags and callbacks).
const AudioEffectDefinition& DuckVolumeDefinition();
const AudioEffectDefinition& ReceiveDefinition();
const AudioEffectDefinition& SendDefinition();
const AudioEffectDefinition& EmbeddedFaderDefinition();
const AudioEffectDefinition& VUFaderDefinition();

// A kit unit from one of the definitions above through the effect adapter; null on failure.
AudioKit::DSP* CreateMixerEffectDSP(AudioKit::System* system, const AudioEffectDefinition& definition, void* effectData,
                                    float* sideChainBuffer);
