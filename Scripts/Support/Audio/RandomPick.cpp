/*
 * Supplies the random choices behind the layered music: a normally distributed number, a pick
 * weighted to the front of a list, and a start position within a clip. The functions keep no state
 * of their own; PickWeighted leaves the choice to WeightedIndex, which depends only on its
 * arguments.
 */
#include "Scripts/Support/Audio/RandomPick.h"

#include <cmath>

#include "Scripts/EngineApi/Mathf.h"
#include "Scripts/Support/ScriptImage.h"

VORTAN_CLASS_BEGIN(Support::RandomPick, Support::kImage, Support::kNamespace, "RandomPick", kVortanTypeAttrPublic)
    VORTAN_METHOD(BellRange, kVortanMethodAttrPublic);
    VORTAN_METHOD(PickWeighted, kVortanMethodAttrPublic);
    VORTAN_METHOD(WeightedIndex, kVortanMethodAttrPublic);
    VORTAN_METHOD(ClipStartTime, kVortanMethodAttrPublic);
VORTAN_CLASS_END()

using TavixEngine::Random;

namespace
{
constexpr float kStartEndMargin = 1.0f; // seconds kept before a clip's end
} // namespace

// For -2 and 2 the mean is 0 and sigma 2/3. A point u = v = 0.5 has s = 0.5, which gives 0.5 ×
// 1.665 × 2/3, about 0.56.
float Support::RandomPick::BellRange(float min, float max)
{
    float u = 0.0f;
    float s = 0.0f;
    do
    {
        u = 2.0f * Random::get_value() - 1.0f;
        const float v = 2.0f * Random::get_value() - 1.0f;
        s = u * u + v * v;
    } while (s >= 1.0f || s == 0.0f); // s = 0 would divide by zero below
    const float mean = (min + max) / 2.0f;
    const float sigma = (max - mean) / kSigmasPerHalfRange;
    return mean + sigma * u * std::sqrt(-2.0f * std::log(s) / s);
}

int32_t Support::RandomPick::WeightedIndex(int32_t count, float r)
{
    // The shares are 40, 35 and 25 percent, and elements from the fourth on are not picked: r =
    // 0.5 takes index 1 whether count is 3 or 10.
    if (count >= 3)
        return r < kFirstOfThree ? 0 : (r < kSecondOfThree ? 1 : 2);
    if (count == 2)
        return r < kFirstOfTwo ? 0 : 1;
    return count == 1 ? 0 : -1;
}

TavixEngine::AudioSource* Support::RandomPick::PickWeighted(System::Collections::Generic::List<TavixEngine::AudioSource*>* list)
{
    const int32_t count = VortanNotNull(list)->get_Count();
    // Returns before WeightedIndex could yield -1 as an index.
    if (count == 0)
        return nullptr;
    const int32_t index = WeightedIndex(count, Random::get_value());
    return list->get_Item(index);
}

float Support::RandomPick::ClipStartTime(TavixEngine::AudioClip* clip)
{
    const float latest = VortanNotNull(clip)->get_length() - kStartEndMargin;
    return latest > 0.0f ? Random::Range(0.0f, latest) : 0.0f;
}
