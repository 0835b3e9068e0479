#pragma once

#include <cstdint>

#include "Platform/ScriptRuntime/VortanCollections.h"
#include "Scripts/EngineApi/Audio.h"

namespace Support
{
// Random helpers of the layered music: a bell-shaped number and a pick that favours a list's front.
// Both draw from the engine's global generator.
class RandomPick : public System::Object
{
    VORTAN_CLASS(RandomPick, System::Object)

public:
    // Shares of the front-weighted pick: below the first, element 0; below the second, element 1.
    static constexpr float kFirstOfThree = 0.4f;
    static constexpr float kSecondOfThree = 0.75f;
    static constexpr float kFirstOfTwo = 0.65f;
    // min and max lie three standard deviations from the middle.
    static constexpr float kSigmasPerHalfRange = 3.0f;

    // Normally distributed about (min + max) / 2 by the polar method; not clamped to the range.
    static float BellRange(float min, float max);
    // Element 0, 1 or 2 of a list of three or more, 0 or 1 of two, 0 of one; null for none.
    static TavixEngine::AudioSource* PickWeighted(System::Collections::Generic::List<TavixEngine::AudioSource*>* list);
    // The index PickWeighted takes from a list of count elements for the uniform draw r; -1 for none.
    static int32_t WeightedIndex(int32_t count, float r);
    // A uniform playback position in [0, clip length - 1] seconds; 0 for a clip under a second (the
    // range would end below its start).
    static float ClipStartTime(TavixEngine::AudioClip* clip);
};
} // namespace Support
