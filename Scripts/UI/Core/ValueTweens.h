#pragma once

#include <cstdint>

#include "Scripts/EngineApi/Color.h"
#include "Scripts/EngineApi/Events/ScriptEventsGeneric.h"
#include "Scripts/EngineApi/Mathf.h"

namespace TavixEngine::UI
{
// Which channels of a colour tween move.
enum class TintChannels : int32_t
{
    ChannelsAll = 0,
    ChannelsRgb = 1,   // alpha stays at the start value
    ChannelsAlpha = 2, // red, green and blue stay at the start values
};
} // namespace TavixEngine::UI

VORTAN_DECLARE_ENUM(TavixEngine::UI::TintChannels)

namespace TavixEngine::UI
{
using ColorTargetEvent = TavixEngine::Events::ScriptEventOf<Color>;
using FloatTargetEvent = TavixEngine::Events::ScriptEventOf<float>;

// What the tween runner drives: the value at a fraction, the length and the clock to use.
class TweenedValue : public System::Object
{
    VORTAN_CLASS(TweenedValue, System::Object)
};

// The runner's own names for the same four questions (its coroutine asks these).
#define TAVIX_TWEEN_RUNNER_NAMES                                                                                   \
    float GetDuration() const { return GetLength(); }                                                             \
    bool GetIgnoreTimeScale() const { return UsesUnscaledTime(); }                                                \
    void ApplyProgress(float fraction) { ApplyAt(fraction); }

// A timed interpolation between two colours, pushed to its target event.
struct ColorTween
{
    VORTAN_STRUCT(ColorTween)

    void AddTargetListener(TavixEngine::Events::ScriptActionOf<Color>* listener);
    bool HasTarget() const { return m_Target != nullptr; }
    float GetLength() const { return lengthSeconds; }
    bool UsesUnscaledTime() const { return useUnscaledTime; }
    void ApplyAt(float fraction);
    TAVIX_TWEEN_RUNNER_NAMES

    Color get_fromColor() const { return fromColor; }
    void set_fromColor(Color value) { fromColor = value; }
    Color get_toColor() const { return toColor; }
    void set_toColor(Color value) { toColor = value; }
    TintChannels get_tintChannels() const { return tintChannels; }
    void set_tintChannels(TintChannels value) { tintChannels = value; }
    float get_lengthSeconds() const { return lengthSeconds; }
    void set_lengthSeconds(float value) { lengthSeconds = value; }
    bool get_useUnscaledTime() const { return useUnscaledTime; }
    void set_useUnscaledTime(bool value) { useUnscaledTime = value; }

    ColorTargetEvent* m_Target = nullptr;
    Color fromColor{0.0f, 0.0f, 0.0f, 0.0f};
    Color toColor{0.0f, 0.0f, 0.0f, 0.0f};
    TintChannels tintChannels = TintChannels::ChannelsAll;
    float lengthSeconds = 0.0f;
    bool useUnscaledTime = false;
};

// A timed interpolation between two floats, pushed to its target event.
struct FloatTween
{
    VORTAN_STRUCT(FloatTween)

    void AddTargetListener(TavixEngine::Events::ScriptActionOf<float>* listener);
    bool HasTarget() const { return m_Target != nullptr; }
    float GetLength() const { return lengthSeconds; }
    bool UsesUnscaledTime() const { return useUnscaledTime; }
    void ApplyAt(float fraction);
    TAVIX_TWEEN_RUNNER_NAMES

    float get_fromValue() const { return fromValue; }
    void set_fromValue(float value) { fromValue = value; }
    float get_toValue() const { return toValue; }
    void set_toValue(float value) { toValue = value; }
    float get_lengthSeconds() const { return lengthSeconds; }
    void set_lengthSeconds(float value) { lengthSeconds = value; }
    bool get_useUnscaledTime() const { return useUnscaledTime; }
    void set_useUnscaledTime(bool value) { useUnscaledTime = value; }

    FloatTargetEvent* m_Target = nullptr;
    float fromValue = 0.0f;
    float toValue = 0.0f;
    float lengthSeconds = 0.0f;
    bool useUnscaledTime = false;
};

#undef TAVIX_TWEEN_RUNNER_NAMES
} // namespace TavixEngine::UI
