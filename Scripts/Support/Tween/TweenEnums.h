#pragma once

#include <cstdint>

#include "Platform/ScriptRuntime/VortanClassRegistration.h"

// The enumerations a tween table names by value or by member name (any case): what happens at the
// end of a run, the axes of add and by steps, and the material colour a colour tween drives. The
// easing curves have their own header (EaseCurves.h).
namespace Support
{
enum class RepeatMode : int32_t
{
    None = 0,
    Restart = 1,
    PingPong = 2,
};

enum class CoordFrame : int32_t
{
    World = 0,
    Self = 1,
};

// Registered under the shader colour properties they drive ("_Color" ...), so a table may name one.
enum class ColorProperty : int32_t
{
    Color = 0,
    SpecColor = 1,
    Emission = 2,
    ReflectColor = 3,
};

// The shader colour property a member drives (and the name a table may give for it).
inline const char* ColourPropertyName(ColorProperty property)
{
    switch (property)
    {
    case ColorProperty::SpecColor:
        return "_SpecColor";
    case ColorProperty::Emission:
        return "_Emission";
    case ColorProperty::ReflectColor:
        return "_ReflectColor";
    case ColorProperty::Color:
    default:
        return "_Color";
    }
}
} // namespace Support
VORTAN_DECLARE_ENUM(Support::RepeatMode)
VORTAN_DECLARE_ENUM(Support::CoordFrame)
VORTAN_DECLARE_ENUM(Support::ColorProperty)
