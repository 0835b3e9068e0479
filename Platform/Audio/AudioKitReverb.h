#pragma once

#include <cstdint>

#include "Platform/Audio/AudioKitSoundTypes.h"
#include "Platform/Audio/AudioKitTypes.h"

// 3D reverbs: each is a sphere (position, minimum and maximum distance) with a set of reverb
// properties. One "SFX Reverb" unit serves them all: it is made with the first reverb as an input of
// the root unit, every channel feeds it through a send whose level follows the channel's reverb Room
// value, and each System::update gives it the properties of the reverb that weighs most at listener
// 0 (1 inside the minimum distance, falling linearly to 0 at the maximum), its Room lowered by that
// weight.
namespace AudioKit
{
// The kit's reverb property record (80 bytes). Levels in millibels, times in seconds.
struct ReverbProperties
{
    int instance;
    int environment;
    float envDiffusion;
    int room;
    int roomHF;
    int roomLF;
    float decayTime;
    float decayHFRatio;
    float decayLFRatio;
    int reflections;
    float reflectionsDelay;
    int reverb;
    float reverbDelay;
    float modulationTime;
    float modulationDepth;
    float hfReference;
    float lfReference;
    float diffusion;
    float density;
    unsigned flags;
};
static_assert(sizeof(ReverbProperties) == 80, "the reverb property record is 80 bytes");

// The SFX Reverb unit's parameters: the reverb property fields the unit runs on.
enum SFXReverbParameter : int
{
    kSFXReverbRoom = 0,
    kSFXReverbRoomHF,
    kSFXReverbDecayTime,
    kSFXReverbDecayHFRatio,
    kSFXReverbReflections,
    kSFXReverbReflectionsDelay,
    kSFXReverbReverb,
    kSFXReverbReverbDelay,
    kSFXReverbHFReference,
    kSFXReverbDiffusion,
    kSFXReverbDensity,
    kSFXReverbParameterCount
};

// A level in millibels as an amplitude: 0 at -10000 and below.
float MillibelsToAmplitude(float millibels);

class Reverb
{
public:
    int release();
    int set3DAttributes(const Vector* position, float minDistance, float maxDistance);
    int get3DAttributes(Vector* position, float* minDistance, float* maxDistance) const;
    // Values outside the unit's ranges are clamped; NaN and infinities refused (kErrInvalidFloat).
    int setProperties(const ReverbProperties* properties);
    int getProperties(ReverbProperties* properties) const;
    int setActive(bool active);
    int getActive(bool* active) const;

    // Listener 0's weight of this reverb: 0 when inactive.
    float WeightAt(const Vector& listener) const;

private:
    friend class System;
    template <class T, class... Args>
    friend T* KitNew(Args&&... arguments);
    template <class T>
    friend void KitDelete(T* object);
    explicit Reverb(System* system);
    ~Reverb() = default;

    System* m_System;
    ReverbProperties m_Properties;
    Vector m_Position = {};
    float m_MinDistance = 0.0f;
    float m_MaxDistance = 0.0f;
    bool m_Active = false;
};

// The SFX Reverb unit type (DSP type kDSPTypeSFXReverb).
const DSPDescription& SFXReverbDescription();
// The silent set of properties a reverb starts with (Room -10000).
const ReverbProperties& SilentReverbProperties();
} // namespace AudioKit
