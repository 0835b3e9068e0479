#pragma once

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Curves/AnimationCurve.h"
#include "Runtime/Foundation/Curves/Gradient.h"
#include "Runtime/Foundation/Math/AABB.h"
#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/ColorRGBA32.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Math/Vector4.h"
#include "Runtime/Foundation/Utilities/BitField.h"
#include "Runtime/ImmediateGui/GUIStyle.h"
#include "Runtime/Serialization/Json/JsonTypeName.h"

TAVIX_JSON_TYPE_NAME(bool, "bool")
TAVIX_JSON_TYPE_NAME(float, "float")
TAVIX_JSON_TYPE_NAME(double, "double")
TAVIX_JSON_TYPE_NAME(Vector2f, "Vector2f")
TAVIX_JSON_TYPE_NAME(Vector3f, "Vector3f")
TAVIX_JSON_TYPE_NAME(Vector4f, "Vector4f")
TAVIX_JSON_TYPE_NAME(Quaternionf, "Quaternionf")
TAVIX_JSON_TYPE_NAME(Rectf, "Rectf")
TAVIX_JSON_TYPE_NAME(ColorRGBAf, "ColorRGBA")
TAVIX_JSON_TYPE_NAME(ColorRGBA32, "ColorRGBA")
TAVIX_JSON_TYPE_NAME(Matrix4x4f, "Matrix4x4f")
TAVIX_JSON_TYPE_NAME(AABB, "AABB")
TAVIX_JSON_TYPE_NAME(BitField, "BitField")
TAVIX_JSON_TYPE_NAME(Keyframe, "Keyframe")
TAVIX_JSON_TYPE_NAME(AnimationCurve, "AnimationCurve")
TAVIX_JSON_TYPE_NAME(Gradient, "Gradient")
TAVIX_JSON_TYPE_NAME(RectOffset, "RectOffset")
TAVIX_JSON_TYPE_NAME(GUIStyleState, "GUIStyleState")
TAVIX_JSON_TYPE_NAME(GUIStyle, "GUIStyle")

template <class Traits, class Allocator>
struct JsonTypeName<std::basic_string<char, Traits, Allocator>>
{
    static constexpr const char* value = "string";
};

template <class T>
struct JsonTypeName<dynamic_array<T>>
{
    static constexpr const char* value = "vector";
};

template <class T, class Allocator>
struct JsonTypeName<std::vector<T, Allocator>>
{
    static constexpr const char* value = "vector";
};

// Integers are named by width and signedness, whatever their spelling (long, long long, char).
template <class T>
constexpr const char* JsonIntegerTypeName()
{
    if constexpr (sizeof(T) == 1)
        return std::is_signed_v<T> ? "SInt8" : "UInt8";
    else if constexpr (sizeof(T) == 2)
        return std::is_signed_v<T> ? "SInt16" : "UInt16";
    else if constexpr (sizeof(T) == 4)
        return std::is_signed_v<T> ? "int" : "unsigned int";
    else
        return std::is_signed_v<T> ? "SInt64" : "UInt64";
}

// The names above win over a type's own GetTypeString (object references read as "PPtr<$>" here,
// whatever class they name).
template <class T>
const char* JsonTypeNameOf()
{
    if constexpr (JsonTypeName<T>::value != nullptr)
        return JsonTypeName<T>::value;
    else if constexpr (std::is_integral_v<T>)
        return JsonIntegerTypeName<T>();
    else if constexpr (requires { T::GetTypeString(); })
        return T::GetTypeString();
    else
        return nullptr;
}
