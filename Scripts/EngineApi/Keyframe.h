#pragma once

#include "Platform/ScriptRuntime/VortanClassRegistration.h"

namespace TavixEngine
{
// One key of an animation curve, laid out as the engine's key: time, value, in-slope, out-slope.
struct Keyframe
{
    VORTAN_STRUCT(Keyframe)

    void ctor(float inTime, float inValue);
    void ctorFull(float inTime, float inValue, float inInSlope, float inOutSlope);
    float GetTime() { return time; }
    void SetTime(float v) { time = v; }
    float GetValue() { return value; }
    void SetValue(float v) { value = v; }
    float GetInSlope() { return inSlope; }
    void SetInSlope(float v) { inSlope = v; }
    float GetOutSlope() { return outSlope; }
    void SetOutSlope(float v) { outSlope = v; }
    // Keys keep no tangent mode: it reads 0 and setting it changes nothing.
    int32_t GetTangentMode() { return 0; }
    void SetTangentMode(int32_t) {}

    float time;
    float value;
    float inSlope;
    float outSlope;
};
static_assert(sizeof(Keyframe) == 16, "Keyframe is stored as 16 bytes");
} // namespace TavixEngine
