#pragma once

#include <cstdint>

#include "Platform/ScriptRuntime/ManagedObjects.h"
#include "Platform/ScriptRuntime/VortanClassRegistration.h"

// The 32 easing curves of the tween library and their numbers. A curve maps a start, an end and a
// progress t to a value; all arithmetic is single precision, and the curves keep no state and never
// allocate. Linear and SpringSettle clamp t to 0..1; the others extrapolate outside it.
namespace Support
{
// name, number. The member names are the texts a table may give for the easing key.
#define TAVIX_EASE_CURVES(X)                                                                                   \
    X(QuadraticIn, 0)                                                                                          \
    X(QuadraticOut, 1)                                                                                         \
    X(QuadraticInOut, 2)                                                                                       \
    X(CubicIn, 3)                                                                                              \
    X(CubicOut, 4)                                                                                             \
    X(CubicInOut, 5)                                                                                           \
    X(QuarticIn, 6)                                                                                            \
    X(QuarticOut, 7)                                                                                           \
    X(QuarticInOut, 8)                                                                                         \
    X(QuinticIn, 9)                                                                                            \
    X(QuinticOut, 10)                                                                                          \
    X(QuinticInOut, 11)                                                                                        \
    X(SineIn, 12)                                                                                              \
    X(SineOut, 13)                                                                                             \
    X(SineInOut, 14)                                                                                           \
    X(ExponentialIn, 15)                                                                                       \
    X(ExponentialOut, 16)                                                                                      \
    X(ExponentialInOut, 17)                                                                                    \
    X(CircularIn, 18)                                                                                          \
    X(CircularOut, 19)                                                                                         \
    X(CircularInOut, 20)                                                                                       \
    X(Linear, 21)                                                                                              \
    X(SpringSettle, 22)                                                                                        \
    X(BounceIn, 23)                                                                                            \
    X(BounceOut, 24)                                                                                           \
    X(BounceInOut, 25)                                                                                         \
    X(OvershootIn, 26)                                                                                         \
    X(OvershootOut, 27)                                                                                        \
    X(OvershootInOut, 28)                                                                                      \
    X(ElasticIn, 29)                                                                                           \
    X(ElasticOut, 30)                                                                                          \
    X(ElasticInOut, 31)

enum class EaseCurve : int32_t
{
#define TAVIX_EASE_CURVE_MEMBER(name, number) name = number,
    TAVIX_EASE_CURVES(TAVIX_EASE_CURVE_MEMBER)
#undef TAVIX_EASE_CURVE_MEMBER
    None = 32, // selects no curve: the impulse kinds ease with their own
};

constexpr int32_t kEaseCurveCount = 32;
constexpr EaseCurve kDefaultEaseCurve = EaseCurve::ExponentialOut;  // 16: what a table without a curve gets
constexpr EaseCurve kColourEaseCurve = EaseCurve::Linear;           // 21: colour, fade, value and sound tweens
static_assert(static_cast<int32_t>(kDefaultEaseCurve) == 16 && static_cast<int32_t>(kColourEaseCurve) == 21);

// (start, end, t) -> value.
using CurveFunction = float (*)(float start, float end, float t);

namespace EaseCurves
{
#define TAVIX_EASE_CURVE_DECLARATION(name, number) float name(float start, float end, float t);
TAVIX_EASE_CURVES(TAVIX_EASE_CURVE_DECLARATION)
#undef TAVIX_EASE_CURVE_DECLARATION

// B(d, x): the bounce-out shape with start 0, shared by the three bounce curves.
float BounceShape(float distance, float x);

// The curve of a number from 0 to 31; null for any other number (compared unsigned).
CurveFunction ForNumber(int32_t number);
} // namespace EaseCurves

// A curve bound to the component that eases with it: made once when the table is read, then called
// per animated component and step without allocating. Unset, a call raises NullReferenceException,
// as calling an unset function does in script code.
struct BoundCurve
{
    System::Object* owner = nullptr;
    CurveFunction curve = nullptr;

    bool IsSet() const { return curve != nullptr; }
    float operator()(float start, float end, float t) const
    {
        if (curve == nullptr)
            VortanRaiseNullReference();
        return curve(start, end, t);
    }
};
} // namespace Support
VORTAN_DECLARE_ENUM(Support::EaseCurve)
