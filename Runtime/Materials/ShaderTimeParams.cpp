/*
 * Turns one time value and a set of clocks into the five time vectors that shaders read as
 * built-ins. The short overload collects the clocks and forwards to the long one, which does the
 * arithmetic and writes to the device. The vector indices are looked up by name on the first write
 * and kept, so later calls cost only maths and five stores.
 */
#include "Runtime/Materials/ShaderTimeParams.h"

#include <cmath>

#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Objects/TimeManager.h"

namespace
{
constexpr float kPi = 3.1415927f;
constexpr float kMinDelta = 0.005f;
constexpr float kMaxDelta = 0.2f;

// The lower bound keeps the reciprocals written later finite: a delta of 0 becomes 0.005, whose
// inverse is 200, and a stall of 0.5 becomes 0.2, whose inverse is 5.
float ClampDelta(float delta)
{
    // NaN lands on the lower bound too.
    return !(delta >= kMinDelta) ? kMinDelta : std::min(delta, kMaxDelta);
}

int VectorIndex(const char* name)
{
    int index = -1;
    FindBuiltinVector(name, &index);
    return index;
}
} // namespace

void SetShaderTimeParams(GfxDevice& device, float t, const ShaderTimeInputs& inputs)
{
    static const int kTime = VectorIndex("_Time");
    static const int kSinTime = VectorIndex("_SinTime");
    static const int kCosTime = VectorIndex("_CosTime");
    static const int kPiTime = VectorIndex("_PiTime");
    static const int kDeltaTime = VectorIndex("tavix_DeltaTime");

    // 1. Negative: game time since the last scene load.
    if (t < 0.0f)
        t = static_cast<float>(inputs.currentTime + inputs.levelLoadOffset);
    // 2. Deltas kept away from zero and from long stalls.
    const float dt = ClampDelta(inputs.deltaTime);
    const float sdt = ClampDelta(inputs.smoothDeltaTime);

    // 3. The vectors; one sine-and-cosine pair per angle.
    const float angles[4] = {t * 0.125f, t * 0.25f, t * 0.5f, t};
    float sines[4];
    float cosines[4];
    for (int i = 0; i < 4; ++i)
        sincosf(angles[i], &sines[i], &cosines[i]);
    device.SetBuiltinVector(kTime, Vector4f(t * 0.05f, t, 2.0f * t, 3.0f * t));
    device.SetBuiltinVector(kSinTime, Vector4f(sines[0], sines[1], sines[2], sines[3]));
    device.SetBuiltinVector(kCosTime, Vector4f(cosines[0], cosines[1], cosines[2], cosines[3]));
    // Wrapping by pi keeps the values small as t grows: t = 4 gives about 0.858, 1.717, 2.575 and
    // 0.292.
    device.SetBuiltinVector(kPiTime, Vector4f(std::fmod(t, kPi), std::fmod(2.0f * t, kPi), std::fmod(3.0f * t, kPi),
                                              std::fmod(4.0f * t, kPi)));
    device.SetBuiltinVector(kDeltaTime, Vector4f(dt, 1.0f / dt, sdt, 1.0f / sdt));
}

void SetShaderTimeParams(float t)
{
    if (!IsGfxDevicePresent())
        return;
    ShaderTimeInputs inputs;
    // Without a time manager the clocks stay zero, so a negative t becomes 0 and both deltas
    // 0.005.
    if (const TimeManager* time = GetTimeManager())
    {
        inputs.currentTime = time->GetCurrentTime();
        inputs.levelLoadOffset = time->GetLevelLoadOffset();
        inputs.deltaTime = time->GetDeltaTime();
        inputs.smoothDeltaTime = time->GetSmoothDeltaTime();
    }
    SetShaderTimeParams(GetGfxDevice(), t, inputs);
}
