#pragma once

#include "Platform/ScriptRuntime/CoreLibrary.h"
#include "Scripts/EngineApi/Color.h"
#include "Scripts/EngineApi/GameObject.h"
#include "Scripts/EngineApi/Transform.h"
#include "Scripts/EngineApi/Vector3.h"
#include "Scripts/Support/Tween/TweenTexts.h"
#include "Scripts/Support/Tween/Tweener.h"

#include <initializer_list>
#include <utility>

// Reading a normalised argument table under the texts of TweenTexts.h. Values are read with the type
// the key holds: another type raises InvalidCastException, a null box NullReferenceException, as a
// managed unboxing does.
namespace Support::TweenTable
{
using System::Collections::Hashtable;

// The kept key strings are never null, so one search of the keys answers both presence and value.
inline bool Has(Hashtable* table, const char* key)
{
    return VortanNotNull(table)->IndexOf(TweenKey(key)) >= 0;
}

inline System::Object* Get(Hashtable* table, const char* key)
{
    const int32_t index = VortanNotNull(table)->IndexOf(TweenKey(key));
    return index >= 0 ? table->_values->Data()[index] : nullptr;
}

inline void Set(Hashtable* table, const char* key, System::Object* value)
{
    VortanNotNull(table)->set_Item(TweenKey(key), value);
}

template <class T>
void SetValue(Hashtable* table, const char* key, const T& value)
{
    Set(table, key, VortanBoxValue(value));
}

// Entries of a table in insertion order.
template <class Visit>
void ForEachEntry(Hashtable* table, Visit visit)
{
    for (int32_t i = 0; i < VortanNotNull(table)->get_Count(); ++i)
        visit(table->_keys->Data()[i], table->_values->Data()[i]);
}

// The value under a key when the key is present.
inline bool TryGet(Hashtable* table, const char* key, System::Object*& value)
{
    const int32_t index = VortanNotNull(table)->IndexOf(TweenKey(key));
    if (index < 0)
        return false;
    value = table->_values->Data()[index];
    return true;
}

template <class T>
T Value(Hashtable* table, const char* key)
{
    return VortanUnbox<T>(Get(table, key));
}

template <class T>
T ValueOr(Hashtable* table, const char* key, T fallback)
{
    System::Object* value = nullptr;
    return TryGet(table, key, value) ? VortanUnbox<T>(value) : fallback;
}

inline float FloatOr(Hashtable* table, const char* key, float fallback)
{
    return ValueOr<float>(table, key, fallback);
}

inline bool BoolOr(Hashtable* table, const char* key, bool fallback)
{
    return ValueOr<bool>(table, key, fallback);
}

// True only when the key is present and holds true.
inline bool IsTrue(Hashtable* table, const char* key)
{
    return BoolOr(table, key, false);
}

inline System::String* StringOrNull(Hashtable* table, const char* key)
{
    System::Object* value = nullptr;
    return TryGet(table, key, value) ? VortanCast<System::String>(value) : nullptr;
}

// The exact run-time type tests (a derived class does not match).
template <class T>
bool IsExactly(System::Object* value)
{
    return VortanNotNull(value)->m_VortanClass == T::StaticClass();
}

inline bool IsTransform(System::Object* value)
{
    return IsExactly<TavixEngine::Transform>(value);
}

inline bool IsVector3(System::Object* value)
{
    return VortanIsBoxOf<TavixEngine::Vector3>(VortanNotNull(value));
}

// A present key's text equals one of the texts (ordinal, case included).
inline bool TextIs(System::String* text, const char* expected)
{
    return text != nullptr && text->ContentEquals(TweenKey(expected));
}

// Each per-axis key present changes its own component, in the order x, y, z.
template <class Change>
void ForEachAxisKey(Hashtable* table, TavixEngine::Vector3& target, Change change)
{
    System::Object* value = nullptr;
    if (TryGet(table, KeyX, value))
        target.x = change(target.x, VortanUnbox<float>(value));
    if (TryGet(table, KeyY, value))
        target.y = change(target.y, VortanUnbox<float>(value));
    if (TryGet(table, KeyZ, value))
        target.z = change(target.z, VortanUnbox<float>(value));
}

// The four colour-part keys replace their channels of the colour.
inline void ApplyColourParts(Hashtable* table, TavixEngine::Color& colour)
{
    System::Object* value = nullptr;
    if (TryGet(table, KeyRedPart, value))
        colour.r = VortanUnbox<float>(value);
    if (TryGet(table, KeyGreenPart, value))
        colour.g = VortanUnbox<float>(value);
    if (TryGet(table, KeyBluePart, value))
        colour.b = VortanUnbox<float>(value);
    if (TryGet(table, KeyAlphaPart, value))
        colour.a = VortanUnbox<float>(value);
}

// The colour under KeyColour when present, else the colour-part keys change their channels.
inline void ReadColourOrParts(Hashtable* table, TavixEngine::Color& colour)
{
    System::Object* value = nullptr;
    if (TryGet(table, KeyColour, value))
        colour = VortanUnbox<TavixEngine::Color>(value);
    else
        ApplyColourParts(table, colour);
}

// The single-axis rule: the named axis keeps `turned`'s angle, the other two take `kept`'s.
inline TavixEngine::Vector3 RestrictToAxis(System::String* axis, TavixEngine::Vector3 turned, TavixEngine::Vector3 kept)
{
    if (TextIs(axis, KeyX))
        return TavixEngine::Vector3(turned.x, kept.y, kept.z);
    if (TextIs(axis, KeyY))
        return TavixEngine::Vector3(kept.x, turned.y, kept.z);
    if (TextIs(axis, KeyZ))
        return TavixEngine::Vector3(kept.x, kept.y, turned.z);
    return turned;
}
// A Transform under the key gives what `fromTransform` reads, a Vector3 itself, any other type leaves
// the value; false when the key is absent.
template <class FromTransform>
bool ReadTransformOrVector(Hashtable* table, const char* key, TavixEngine::Vector3& value, FromTransform fromTransform)
{
    System::Object* given = nullptr;
    if (!TryGet(table, key, given))
        return false;
    if (IsTransform(given))
        value = fromTransform(static_cast<TavixEngine::Transform*>(given));
    else if (IsVector3(given))
        value = VortanUnbox<TavixEngine::Vector3>(given);
    return true;
}

// As ReadTransformOrVector; without the key the per-axis keys change components by `change`.
template <class FromTransform, class Change>
void ReadVectorOrAxes(Hashtable* table, const char* key, TavixEngine::Vector3& value, FromTransform fromTransform, Change change)
{
    if (!ReadTransformOrVector(table, key, value, fromTransform))
        ForEachAxisKey(table, value, change);
}

// The game objects of the parent's child transforms, in the engine's child order.
template <class Visit>
void ForEachChildObject(TavixEngine::GameObject* parent, Visit visit)
{
    auto* children = VortanNotNull(parent)->get_transform()->GetChildEnumerator();
    while (children->MoveNext())
        visit(VortanCast<TavixEngine::Transform>(children->get_Current())->get_gameObject());
}

// Turns the transform to look at a face target (a Transform or a point; another type turns nothing),
// with the table's up vector when it holds a Vector3, else the default up.
inline void TurnToFaceTarget(TavixEngine::Transform* transform, Hashtable* table, System::Object* target)
{
    System::Object* upValue = nullptr;
    TavixEngine::Vector3 up = TweenDefaults::up;
    if (TryGet(table, KeyUpVector, upValue) && VortanIsBoxOf<TavixEngine::Vector3>(upValue))
        up = VortanUnbox<TavixEngine::Vector3>(upValue);
    if (IsTransform(target))
        transform->LookAtTarget(static_cast<TavixEngine::Transform*>(target), up);
    else if (IsVector3(target))
        transform->LookAt(VortanUnbox<TavixEngine::Vector3>(target), up);
}

// The sound kinds' source: the AudioSource under KeySoundSource (another type raises
// InvalidCastException), else the host's own; null when the host has none.
inline TavixEngine::AudioSource* SoundSourceOf(Hashtable* table, TavixEngine::GameObject* host)
{
    System::Object* given = nullptr;
    if (TryGet(table, KeySoundSource, given))
        return VortanCast<TavixEngine::AudioSource>(given);
    TavixEngine::AudioSource* own = VortanNotNull(host)->GetComponentOfType<TavixEngine::AudioSource>();
    return TavixEngine::Object::IsAlive(own) ? own : nullptr;
}

// The short forms' table: keys and boxed values in pairs, through MakeArguments.
inline Hashtable* ShortForm(std::initializer_list<std::pair<const char*, System::Object*>> pairs)
{
    auto* items = System::ArrayOf<System::Object*>::New(static_cast<int64_t>(pairs.size() * 2));
    int32_t at = 0;
    for (const auto& [key, value] : pairs)
    {
        items->Data()[at++] = TweenText(key);
        items->Data()[at++] = value;
    }
    return Tweener::MakeArguments(items);
}
} // namespace Support::TweenTable
