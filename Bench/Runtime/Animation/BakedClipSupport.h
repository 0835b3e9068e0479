#pragma once

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

#include "Runtime/Animation/AnimationClip.h"
#include "Tools/ContentBuilder/ContentClipBaker.h"

// The clips the animation benchmarks sample, baked by the content builder as a real clip is.
constexpr int kBakedClipKeys = 21;
constexpr float kBakedClipLength = 2.0f;

// count float curves on distinct attributes, keyed every 0.1 s with varying slopes, baked streamed;
// phase shifts the values so that clips over the same attributes differ.
inline std::unique_ptr<AnimationClip> MakeBakedClip(uint32_t count, uint32_t attributeOffset, int phase = 0)
{
    auto clip = std::make_unique<AnimationClip>(MemoryLabel::BaseObject, kCreateObjectUnregistered);
    for (uint32_t c = 0; c < count; ++c)
    {
        FloatCurve curve;
        curve.path = "Root";
        curve.attribute = ("m_Value" + std::to_string(c + attributeOffset)).c_str();
        curve.classID = 23;
        for (int k = 0; k < kBakedClipKeys; ++k)
        {
            Keyframe key(float(k) * kBakedClipLength / float(kBakedClipKeys - 1), std::sin(float(int(c) + k + phase)));
            key.inSlope = key.outSlope = std::cos(float(int(c) * k + phase));
            curve.curve.GetKeyArray().push_back(key);
        }
        clip->GetFloatCurves().push_back(curve);
    }
    BakeMuscleClip(*clip, ClipBakeOptions());
    return clip;
}
