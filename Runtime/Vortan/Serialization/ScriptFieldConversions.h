#pragma once

#include <vector>

#include "Runtime/Foundation/Memory/LabelAllocator.h"
#include "Runtime/Serialization/EngineValueStoredForms.h"
#include "Runtime/Vortan/Serialization/ScriptFieldExecution.h"

// Script fields of the wrapper classes (AnimationCurve, Gradient, RectOffset, GUIStyle) cannot be moved
// in place: they are copied into native values (or a temporary vector of them), transferred, and copied
// back into the wrappers' records.

// A per-thread temporary vector of native values; new elements take the type's defaults.
template <class T>
using ScriptFieldTempVector = std::vector<T, LabelAllocator<T>>;
template <class T>
ScriptFieldTempVector<T> MakeScriptFieldTempVector()
{
    return ScriptFieldTempVector<T>(LabelAllocator<T>(MemoryLabel::TempAlloc));
}

// The native value and stream form of each wrapper kind.
template <ScriptFieldKind K>
struct ScriptWrapperKind;
template <>
struct ScriptWrapperKind<ScriptFieldKind::AnimationCurve>
{
    using Native = AnimationCurve;
    using Stored = StoredAnimationCurve;
    static constexpr size_t kLeastStoredBytes = kStoredAnimationCurveLeastBytes;
};
template <>
struct ScriptWrapperKind<ScriptFieldKind::Gradient>
{
    using Native = Gradient;
    using Stored = StoredGradient;
    static constexpr size_t kLeastStoredBytes = kStoredGradientLeastBytes;
};
template <>
struct ScriptWrapperKind<ScriptFieldKind::RectOffset>
{
    using Native = RectOffset;
    using Stored = StoredRectOffset;
    static constexpr size_t kLeastStoredBytes = kStoredRectOffsetBytes;
};
template <>
struct ScriptWrapperKind<ScriptFieldKind::GUIStyle>
{
    using Native = GUIStyle;
    using Stored = StoredGUIStyle;
    static constexpr size_t kLeastStoredBytes = kStoredGUIStyleLeastBytes;
};

constexpr bool IsScriptWrapperKind(ScriptFieldKind kind)
{
    return kind == ScriptFieldKind::AnimationCurve || kind == ScriptFieldKind::Gradient ||
           kind == ScriptFieldKind::RectOffset || kind == ScriptFieldKind::GUIStyle;
}

// Copies the record of the wrapper in slot into out. A null slot first receives a new wrapper of klass
// (constructor run): pass a copy of a field's slot to write a null field's default and keep it null.
template <class T>
void ManagedToNative(ScriptingClass* klass, ScriptingObject*& slot, T& out);
// Copies value into the record of the wrapper in slot, which receives a new wrapper when null.
template <class T>
void NativeToManaged(ScriptingClass* klass, const T& value, ScriptingObject*& slot);
// One native value per element; null elements keep the default value.
template <class T>
void ManagedArrayToNative(ScriptFieldTempVector<T>& out, const ScriptArrayRef& ref, ScriptingClass* elementClass);
// A new managed array when the length differs (old elements are not kept); then every element is set
// from its value, existing wrappers in place.
template <class T>
void NativeArrayToManaged(const ScriptFieldTempVector<T>& values, ScriptArrayRef& ref, ScriptingClass* elementClass);
