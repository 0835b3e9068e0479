#pragma once

#include <cstdint>

#include "Platform/ScriptRuntime/CoreLibrary.h"
#include "Platform/ScriptRuntime/VortanClassRegistration.h"
#include "Scripts/EngineApi/GUIStyle.h"
#include "Scripts/EngineApi/Keyframe.h"

// Managed classes that own a small native record through their first field: made by the constructor
// (an internal call), freed by the finaliser. Script fields of these classes are stored as the record.
namespace TavixEngine
{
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
} // namespace TavixEngine
