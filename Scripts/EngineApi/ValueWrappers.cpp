/*
 * Registers the two wrapper classes with the script runtime and forwards their methods to the
 * engine through internal calls. Each object keeps the engine's record in nativePtr: Init fills
 * it, the other calls reach it through the object they are given, and Finalize calls Cleanup to
 * release it. Keys cross the boundary by reinterpretation, not by conversion, so the script and
 * engine key types must match.
 */
#include "Scripts/EngineApi/ValueWrappers.h"

#include "Platform/ScriptRuntime/VortanInternalCalls.h"
#include "Platform/ScriptRuntime/VortanMarshal.h"
#include "Runtime/Vortan/InternalCalls/ValueWrapperBindings.h"
#include "Scripts/EngineApi/EngineApi.h"

// INTERNAL_CALL_GetKey_Internal hands a script key to the engine as one of its own; with a
// different size the engine would write past the key or leave part of it unset.
static_assert(sizeof(TavixEngine::Keyframe) == sizeof(::Keyframe), "script keys are the engine's keys");
// The record's address is the first field, right after the 16-byte header.
static_assert(sizeof(TavixEngine::AnimationCurve) == 16 + sizeof(void*) && sizeof(TavixEngine::Gradient) == 16 + sizeof(void*),
              "wrapper layouts");

VORTAN_CLASS_BEGIN(TavixEngine::AnimationCurve, TavixEngine::kImage, "TavixEngine", "AnimationCurve",
                   kVortanTypeAttrPublic | kVortanTypeAttrSealed)
    VORTAN_FIELD(nativePtr, kVortanFieldAttrPrivate);
    // Fields of this class are marshalled through nativePtr, so what is moved is the engine's
    // record and not the wrapper object.
    VORTAN_MARSHALLING(kVortanMarshalField<&ThisClass::nativePtr>);
    VORTAN_METHOD(New, kVortanMethodAttrPublic);
    VORTAN_METHOD(Init, kVortanMethodAttrPrivate);
    VORTAN_METHOD(Cleanup, kVortanMethodAttrPrivate);
    VORTAN_METHOD(Evaluate, kVortanMethodAttrPublic);
    VORTAN_METHOD(get_keys, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(GetKeys, kVortanMethodAttrPrivate);
    VORTAN_METHOD(get_Item, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(GetKey_Internal, kVortanMethodAttrPrivate);
    VORTAN_METHOD(INTERNAL_CALL_GetKey_Internal, kVortanMethodAttrPrivate);
    VORTAN_METHOD(get_length, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    // Without this entry the runtime would not know of Finalize, which is the path that releases
    // the record when a script drops the object.
    VORTAN_FINALIZER();
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(TavixEngine::Gradient, TavixEngine::kImage, "TavixEngine", "Gradient",
                   kVortanTypeAttrPublic | kVortanTypeAttrSealed)
    VORTAN_FIELD(nativePtr, kVortanFieldAttrPrivate);
    VORTAN_MARSHALLING(kVortanMarshalField<&ThisClass::nativePtr>);
    VORTAN_METHOD(Init, kVortanMethodAttrPrivate);
    VORTAN_METHOD(Cleanup, kVortanMethodAttrPrivate);
    VORTAN_FINALIZER();
VORTAN_CLASS_END()

namespace TavixEngine
{
// --- AnimationCurve ---------------------------------------------------------------------------------
AnimationCurve* AnimationCurve::New(System::ArrayOf<Keyframe>* keys)
{
    // The constructor has already run Init(nullptr) here, so the curve holds a record before the
    // keys are applied.
    AnimationCurve* curve = VortanNew<AnimationCurve>();
    curve->Init(keys); // replaces the empty curve the constructor made
    return curve;
}

void AnimationCurve::Init(System::ArrayOf<Keyframe>* keys)
{
    VortanCallInternal<AnimationCurve_Init>(this, keys);
}

void AnimationCurve::Cleanup()
{
    VortanCallInternal<AnimationCurve_Cleanup>(this);
}

float AnimationCurve::Evaluate(float time)
{
    return VortanCallInternal<AnimationCurve_Evaluate>(this, time);
}

System::ArrayOf<Keyframe>* AnimationCurve::GetKeys()
{
    // The internal call returns a general type; the cast only renames it and checks nothing, so
    // the binding has to return an array of Keyframe.
    return static_cast<System::ArrayOf<Keyframe>*>(VortanCallInternal<AnimationCurve_GetKeys>(this));
}

Keyframe AnimationCurve::GetKey_Internal(int32_t index)
{
    // Zeroed first, so the key has defined contents even if the call writes nothing to it.
    Keyframe key{};
    INTERNAL_CALL_GetKey_Internal(this, index, key);
    return key;
}

void AnimationCurve::INTERNAL_CALL_GetKey_Internal(AnimationCurve* self, int32_t index, Keyframe& key)
{
    // The engine writes straight into the caller's key, with no copy between the two types.
    VortanCallInternal<AnimationCurve_INTERNAL_CALL_GetKey_Internal>(self, index, reinterpret_cast<::Keyframe&>(key));
}

int32_t AnimationCurve::get_length()
{
    return VortanCallInternal<AnimationCurve_get_length>(this);
}

// --- Gradient ---------------------------------------------------------------------------------------
void Gradient::Init()
{
    VortanCallInternal<Gradient_Init>(this);
}

void Gradient::Cleanup()
{
    VortanCallInternal<Gradient_Cleanup>(this);
}
} // namespace TavixEngine
