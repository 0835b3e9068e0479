#pragma once

#include <cstdint>

#include "Platform/ScriptRuntime/CoreLibrary.h"
#include "Platform/ScriptRuntime/VortanClassRegistration.h"
#include "Scripts/EngineApi/Keyframe.h"

// Managed classes that own a small native record through their first field: made by the constructor
// (an internal call), freed by the finaliser. Script fields of these classes are stored as the record.
namespace TavixEngine
{
class GUIStyle;

class AnimationCurve : public System::Object
{
    VORTAN_CLASS(AnimationCurve, System::Object)

public:
    AnimationCurve() { Init(nullptr); }
    // A curve of the keys (sorted by time, keys with a time or value that is not finite dropped).
    static AnimationCurve* New(System::ArrayOf<Keyframe>* keys);

    void Init(System::ArrayOf<Keyframe>* keys);
    void Cleanup();
    void Finalize() { Cleanup(); }
    float Evaluate(float time);
    System::ArrayOf<Keyframe>* get_keys() { return GetKeys(); }
    System::ArrayOf<Keyframe>* GetKeys();
    Keyframe get_Item(int32_t index) { return GetKey_Internal(index); }
    Keyframe GetKey_Internal(int32_t index);
    static void INTERNAL_CALL_GetKey_Internal(AnimationCurve* self, int32_t index, Keyframe& key);
    int32_t get_length();

    void* nativePtr; // the engine's curve; no initializer, the constructor's Init fills it
};

class Gradient : public System::Object
{
    VORTAN_CLASS(Gradient, System::Object)

public:
    Gradient() { Init(); }
    void Init();
    void Cleanup();
    void Finalize() { Cleanup(); }

    void* nativePtr;
};

// Four ints: left, right, top, bottom. One made by its constructor owns its record; one taken from a
// style (m_SourceStyle set) points into the style's record and never frees it.
class RectOffset : public System::Object
{
    VORTAN_CLASS(RectOffset, System::Object)

public:
    RectOffset() { Init(); }
    void Init();
    void Cleanup();
    void Finalize();

    int32_t get_left();
    void set_left(int32_t value);
    int32_t get_right();
    void set_right(int32_t value);
    int32_t get_top();
    void set_top(int32_t value);
    int32_t get_bottom();
    void set_bottom(int32_t value);
    int32_t get_horizontal();
    int32_t get_vertical();

    void* m_NativePtr;
    GUIStyle* m_SourceStyle;
};

// The immediate-mode GUI's style, as far as script fields need it: it owns its native style record.
class GUIStyle : public System::Object
{
    VORTAN_CLASS(GUIStyle, System::Object)

public:
    GUIStyle() { Init(); }
    static GUIStyle* NewCopy(GUIStyle* other);
    void Init();
    void InitCopy(GUIStyle* other);
    void Cleanup();
    void Finalize() { Cleanup(); }

    void* m_NativePtr;
};
} // namespace TavixEngine
