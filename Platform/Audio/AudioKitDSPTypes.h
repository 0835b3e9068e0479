#pragma once

#include "Platform/Audio/AudioKitTypes.h"

// The kit's own unit types, made by number with System::createDSPByType. Each keeps its state in kit
// memory made by its create callback; parameters are floats in the ranges of its table.
namespace AudioKit
{
enum DSPType : int
{
    kDSPTypeMixer = 1,    // passes its input on (the type of an unknown negative mixer effect)
    kDSPTypeLowPass = 2,  // 0 cutoff (Hz), 1 resonance (Q)
    kDSPTypeHighPass = 3, // 0 cutoff (Hz), 1 resonance (Q)
    kDSPTypeEcho = 4,     // 0 delay (ms), 1 decay (feedback), 2 dry mix, 3 wet mix
    kDSPTypeGain = 5,     // 0 gain (dB)
    kDSPTypeSFXReverb = 6, // the unit behind the 3D reverbs; parameters follow the reverb property record
};

// Parameter indices of the built-in types.
enum DSPFilterParameter : int
{
    kDSPFilterCutoff = 0,
    kDSPFilterResonance = 1,
};
enum DSPEchoParameter : int
{
    kDSPEchoDelay = 0,
    kDSPEchoDecay = 1,
    kDSPEchoDryMix = 2,
    kDSPEchoWetMix = 3,
};
constexpr int kDSPGainParameter = 0;

// The description of a built-in type (parameters included), or null for a number the kit has no unit for.
const DSPDescription* BuiltinDSPDescription(int type);
} // namespace AudioKit
