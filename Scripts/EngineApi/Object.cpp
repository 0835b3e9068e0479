/*
 * Registers the script-visible members of the root engine object and implements those that are not
 * inline in the header. Most methods are thin: they convert their arguments to what an engine
 * internal call takes, make the call and cast the result back. Liveness is decided locally from
 * nativePtr, so Equals and the parent tests in Instantiate treat a destroyed wrapper like null
 * without entering the engine. ReadInstanceId reads engine memory directly, at an offset that all
 * wrappers share through instanceIdOffset.
 */
#include "Scripts/EngineApi/Object.h"

#include <atomic>
#include <cstring>
#include <string>

#include "Platform/ScriptRuntime/VortanExceptions.h"
#include "Platform/ScriptRuntime/VortanMarshal.h"
#include "Runtime/Vortan/InternalCalls/ObjectBindings.h"
#include "Runtime/Vortan/InternalCalls/ScriptObjectBindings.h"
#include "Scripts/EngineApi/EngineApi.h"
#include "Scripts/EngineApi/ScriptComponents.h"
#include "Scripts/EngineApi/Transform.h"

using namespace TavixEngine;

VORTAN_ENUM_BEGIN(TavixEngine::HideFlags, kImage, "TavixEngine", "HideFlags", kVortanTypeAttrPublic)
    VORTAN_ENUM_VALUE(None);
    VORTAN_ENUM_VALUE(HideInHierarchy);
    VORTAN_ENUM_VALUE(HideInInspector);
    VORTAN_ENUM_VALUE(DontSaveInEditor);
    VORTAN_ENUM_VALUE(NotEditable);
    VORTAN_ENUM_VALUE(DontSaveInBuild);
    VORTAN_ENUM_VALUE(DontUnloadUnusedAsset);
    // A combined mask rather than a bit of its own: 4 + 16 + 32 = 52, which is DontSaveInEditor,
    // DontSaveInBuild and DontUnloadUnusedAsset together.
    VORTAN_ENUM_VALUE(DontSave);
    // DontSave plus HideInHierarchy and NotEditable: 52 + 1 + 8 = 61. HideInInspector, 2, is not
    // part of it.
    VORTAN_ENUM_VALUE(HideAndDontSave);
VORTAN_ENUM_END()

VORTAN_CLASS_BEGIN(TavixEngine::Object, kImage, "TavixEngine", "Object",
                   kVortanTypeAttrPublic | kVortanTypeAttrSerializable)
    VORTAN_FIELD(nativePtr, kVortanFieldAttrPrivate);
    VORTAN_MARSHALLING(kVortanMarshalField<&ThisClass::nativePtr>);
    VORTAN_STATIC_FIELD(instanceIdOffset, kVortanFieldAttrPrivate);
    VORTAN_METHOD(HasLiveEngineObject, kVortanMethodAttrPrivate);
    VORTAN_METHOD(CompareObjects, kVortanMethodAttrPrivate);
    // These three are registered under operator names, so a script's ==, != and truth test all end
    // in CompareObjects. That is how a destroyed wrapper also equals null in script code.
    VORTAN_METHOD_NAMED(Equal, "op_Equality", kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD_NAMED(NotEqual, "op_Inequality", kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD_NAMED(IsAlive, "op_Implicit", kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(Equals, kVortanMethodSlot);
    VORTAN_METHOD(GetHashCode, kVortanMethodSlot);
    VORTAN_METHOD_NAMED(ReadInstanceId, "GetInstanceID", kVortanMethodAttrPublic);
    // Instantiate is an overloaded name, so the function pointer type spells out which overload
    // each entry registers. Changing a signature in the header means changing it here as well.
    VORTAN_METHOD_OVERLOAD(Instantiate, ThisClass* (*)(ThisClass*), kVortanMethodAttrPublic);
    VORTAN_METHOD_OVERLOAD(Instantiate, ThisClass* (*)(ThisClass*, Vector3, Quaternion), kVortanMethodAttrPublic);
    VORTAN_METHOD_OVERLOAD(Instantiate, ThisClass* (*)(ThisClass*, Vector3, Quaternion, Transform*), kVortanMethodAttrPublic);
    VORTAN_METHOD_OVERLOAD(Instantiate, ThisClass* (*)(ThisClass*, Transform*), kVortanMethodAttrPublic);
    VORTAN_METHOD_OVERLOAD(Instantiate, ThisClass* (*)(ThisClass*, Transform*, bool), kVortanMethodAttrPublic);
    VORTAN_METHOD(Internal_CloneSingle, kVortanMethodAttrPrivate);
    VORTAN_METHOD(Internal_CloneSingleWithParent, kVortanMethodAttrPrivate);
    VORTAN_METHOD(Internal_InstantiateSingle, kVortanMethodAttrPrivate);
    VORTAN_METHOD(Internal_InstantiateSingleWithParent, kVortanMethodAttrPrivate);
    VORTAN_METHOD(GetOffsetOfInstanceIDInCPlusPlusObject, kVortanMethodAttrPrivate);
    VORTAN_METHOD(EnsureRunningOnMainThread, kVortanMethodAttrPrivate);
    VORTAN_METHOD(Destroy, kVortanMethodAttrPublic);
    // Shares the script name "Destroy" with the entry above; the two are told apart by their
    // parameters, since this one takes no delay. DestroyImmediate and DestroyObject are paired in
    // the same way.
    VORTAN_METHOD_NAMED(DestroyZeroDelay, "Destroy", kVortanMethodAttrPublic);
    VORTAN_METHOD(DestroyImmediate, kVortanMethodAttrPublic);
    VORTAN_METHOD_NAMED(DestroyImmediateNoAssets, "DestroyImmediate", kVortanMethodAttrPublic);
    VORTAN_METHOD(DestroyObject, kVortanMethodAttrPublic);
    VORTAN_METHOD_NAMED(DestroyObjectZeroDelay, "DestroyObject", kVortanMethodAttrPublic);
    VORTAN_METHOD(DontDestroyOnLoad, kVortanMethodAttrPublic);
    VORTAN_METHOD(DoesObjectWithInstanceIDExist, kVortanMethodAttrPrivate);
    VORTAN_METHOD_OVERLOAD(FindObjectsOfType, System::ArrayOf<ThisClass*>* (*)(System::Type*), kVortanMethodAttrPublic);
    VORTAN_METHOD(FindSceneObjectsOfType, kVortanMethodAttrPublic);
    VORTAN_METHOD(FindObjectsOfTypeIncludingAssets, kVortanMethodAttrPublic);
    // The cast selects the overload that takes a System::Type over the template of the same name,
    // and the script name differs from the C++ one.
    members.template Method<static_cast<ThisClass* (*)(System::Type*)>(&ThisClass::FindFirstObjectOfType)>(
        "FindObjectOfType", kVortanMethodAttrPublic);
    VORTAN_METHOD(get_name, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(set_name, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_hideFlags, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(set_hideFlags, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(ToString, kVortanMethodSlot);
VORTAN_CLASS_END()

int32_t TavixEngine::Object::instanceIdOffset = -1;

void TavixEngine::RaiseTypeArgumentCast(System::Object* object, System::Type* target)
{
    // Both pointers are dereferenced, so neither may be null; CastToTypeArgument gets here only
    // with a non-null object. A TavixEngine.Object that fails to be a Transform gives "Unable to
    // cast object of type 'TavixEngine.Object' to type 'TavixEngine.Transform'."
    const std::string message = "Unable to cast object of type '" + object->GetType()->get_FullName()->ToUtf8() +
                                "' to type '" + target->get_FullName()->ToUtf8() + "'.";
    VortanThrow<System::InvalidCastException>(message.c_str());
}

bool TavixEngine::Object::HasLiveEngineObject(Object* object)
{
    // Unlike IsAlive, which answers false for a null reference, this raises for one; false here
    // means that the wrapper exists but its engine object is gone.
    return VortanNotNull(object)->nativePtr != nullptr;
}

bool TavixEngine::Object::Equals(System::Object* other)
{
    // The cast gives null both for a null argument and for an object of another class, so the test
    // below has to separate them. Without it, a destroyed wrapper compared with a string would
    // reach CompareObjects as a comparison with null and come out equal.
    Object* engineObject = VortanAs<Object>(other);
    // A managed object that is no engine object never equals one, even a destroyed one.
    if (other != nullptr && engineObject == nullptr)
        return false;
    return CompareObjects(this, engineObject);
}

int32_t TavixEngine::Object::ReadInstanceId()
{
    // Has to come first, because the read below goes through this pointer. A wrapper whose engine
    // object is gone therefore reports 0.
    if (nativePtr == nullptr)
        return 0;
    // Concurrent first reads all store the engine's one answer.
    std::atomic_ref<int32_t> offset(instanceIdOffset);
    // Relaxed ordering is enough because the offset is one integer that announces no other data: a
    // thread sees either -1 and asks the engine itself, or the finished value.
    int32_t at = offset.load(std::memory_order_relaxed);
    if (at == -1)
    {
        at = GetOffsetOfInstanceIDInCPlusPlusObject();
        offset.store(at, std::memory_order_relaxed);
    }
    int32_t id;
    // The offset counts bytes, hence the char pointer: with an offset of 8, bytes 8 to 11 of the
    // engine object are copied. memcpy avoids any assumption about aliasing or alignment.
    std::memcpy(&id, static_cast<const char*>(nativePtr) + at, sizeof(id));
    return id;
}

void TavixEngine::Object::RequireArgument(Object* argument, const char* message)
{
    // Tests the reference alone. A wrapper whose engine object was destroyed passes, although
    // Equal would call it null.
    if (argument == nullptr)
        VortanThrow<System::ArgumentException>(message);
}

// --- Cloning ------------------------------------------------------------------------------------------
TavixEngine::Object* TavixEngine::Object::Instantiate(Object* original)
{
    RequireArgument(original, kNullSourceMessage);
    return Internal_CloneSingle(original);
}

TavixEngine::Object* TavixEngine::Object::Instantiate(Object* original, Vector3 position, Quaternion rotation)
{
    // Checked before the class test, so a null original is reported as null and not as a refused
    // pose.
    RequireArgument(original, kNullSourceMessage);
    // An asset that lives in no hierarchy has no pose to take.
    if (VortanAs<ScriptableObject>(original) != nullptr)
        VortanThrow<System::ArgumentException>(kPoseRefusedMessage);
    return Internal_InstantiateSingle(original, position, rotation);
}

TavixEngine::Object* TavixEngine::Object::Instantiate(Object* original, Vector3 position, Quaternion rotation, Transform* parent)
{
    // Equal rather than a pointer comparison, so a parent whose engine object is gone counts as no
    // parent and the clone is placed by its pose alone.
    if (Equal(parent, nullptr))
        return Internal_InstantiateSingle(original, position, rotation);
    RequireArgument(original, kNullSourceMessage);
    return Internal_InstantiateSingleWithParent(original, parent, position, rotation);
}

TavixEngine::Object* TavixEngine::Object::Instantiate(Object* original, Transform* parent)
{
    // Passes false for worldPositionStays, while the templated overload with the same two
    // arguments passes true. A plain Object pointer selects this one; a pointer to a derived class
    // selects the template.
    return Instantiate(original, parent, false);
}

TavixEngine::Object* TavixEngine::Object::Instantiate(Object* original, Transform* parent, bool worldPositionStays)
{
    // With a null or destroyed parent there is nothing to attach to, and worldPositionStays has no
    // effect.
    if (Equal(parent, nullptr))
        return Internal_CloneSingle(original);
    RequireArgument(original, kNullSourceMessage);
    return Internal_CloneSingleWithParent(original, parent, worldPositionStays);
}

TavixEngine::Object* TavixEngine::Object::Internal_CloneSingle(Object* data)
{
    // The downcast is unchecked; the typed Instantiate templates verify the class afterwards
    // through CastToTypeArgument.
    return static_cast<Object*>(VortanCallInternal<Object_Internal_CloneSingle>(data));
}

TavixEngine::Object* TavixEngine::Object::Internal_CloneSingleWithParent(Object* data, Transform* parent, bool worldPositionStays)
{
    return static_cast<Object*>(VortanCallInternal<Object_Internal_CloneSingleWithParent>(data, parent, worldPositionStays));
}

TavixEngine::Object* TavixEngine::Object::Internal_InstantiateSingle(Object* data, Vector3 position, Quaternion rotation)
{
    Vector3f enginePosition = position.ToEngine();
    Quaternionf engineRotation = rotation.ToEngine();
    return static_cast<Object*>(VortanCallInternal<Object_Internal_InstantiateSingle>(data, enginePosition, engineRotation));
}

TavixEngine::Object* TavixEngine::Object::Internal_InstantiateSingleWithParent(Object* data, Transform* parent, Vector3 position,
                                                                  Quaternion rotation)
{
    // The pose is converted to the engine's own vector and quaternion types for the call. Note the
    // argument order: the parent comes second here, but last in the public Instantiate.
    Vector3f enginePosition = position.ToEngine();
    Quaternionf engineRotation = rotation.ToEngine();
    return static_cast<Object*>(
        VortanCallInternal<Object_Internal_InstantiateSingleWithParent>(data, parent, enginePosition, engineRotation));
}

// --- Engine queries -----------------------------------------------------------------------------------
int32_t TavixEngine::Object::GetOffsetOfInstanceIDInCPlusPlusObject()
{
    return VortanCallInternal<Object_GetOffsetOfInstanceIDInCPlusPlusObject>();
}

void TavixEngine::Object::EnsureRunningOnMainThread()
{
    VortanCallInternal<Object_EnsureRunningOnMainThread>();
}

void TavixEngine::Object::Destroy(Object* object, float delay)
{
    // nativePtr is not touched here. The wrapper goes on counting as alive until the engine
    // destroys the object and clears the pointer.
    VortanCallInternal<Object_Destroy>(object, delay);
}

void TavixEngine::Object::DestroyImmediate(Object* object, bool allowDestroyingAssets)
{
    VortanCallInternal<Object_DestroyImmediate>(object, allowDestroyingAssets);
}

void TavixEngine::Object::DestroyObject(Object* object, float delay)
{
    // Goes through an internal call of its own instead of forwarding to Destroy, so a change made
    // in Destroy does not reach it.
    VortanCallInternal<Object_DestroyObject>(object, delay);
}

void TavixEngine::Object::DontDestroyOnLoad(Object* object)
{
    VortanCallInternal<Object_DontDestroyOnLoad>(object);
}

bool TavixEngine::Object::DoesObjectWithInstanceIDExist(int32_t instanceID)
{
    return VortanCallInternal<Object_DoesObjectWithInstanceIDExist>(instanceID);
}

System::ArrayOf<TavixEngine::Object*>* TavixEngine::Object::FindObjectsOfType(System::Type* type)
{
    // The elements are not checked against type here; the typed FindObjectsOfType does that in
    // CastObjectArray, which copies them into a new array.
    return static_cast<System::ArrayOf<Object*>*>(VortanCallInternal<Object_FindObjectsOfType>(type));
}

System::ArrayOf<TavixEngine::Object*>* TavixEngine::Object::FindSceneObjectsOfType(System::Type* type)
{
    return static_cast<System::ArrayOf<Object*>*>(VortanCallInternal<Object_FindSceneObjectsOfType>(type));
}

System::ArrayOf<TavixEngine::Object*>* TavixEngine::Object::FindObjectsOfTypeIncludingAssets(System::Type* type)
{
    return static_cast<System::ArrayOf<Object*>*>(VortanCallInternal<Object_FindObjectsOfTypeIncludingAssets>(type));
}

TavixEngine::Object* TavixEngine::Object::FindFirstObjectOfType(System::Type* type)
{
    // Builds the whole array just to take its first element, so the cost is that of a full search.
    // A null array and an empty one both give null, and the null test has to precede Length().
    System::ArrayOf<Object*>* found = FindObjectsOfType(type);
    return found != nullptr && found->Length() > 0 ? found->Data()[0] : nullptr;
}

System::String* TavixEngine::Object::get_name()
{
    return VortanCallInternal<Object_get_name>(this);
}

void TavixEngine::Object::set_name(System::String* name)
{
    VortanCallInternal<Object_set_name>(this, name);
}

HideFlags TavixEngine::Object::get_hideFlags()
{
    return static_cast<HideFlags>(VortanCallInternal<Object_get_hideFlags>(this));
}

void TavixEngine::Object::set_hideFlags(HideFlags flags)
{
    // The flags cross to the engine as a plain 32-bit integer, so HideAndDontSave is passed as 61;
    // get_hideFlags casts the number back.
    VortanCallInternal<Object_set_hideFlags>(this, static_cast<int32_t>(flags));
}

System::String* TavixEngine::Object::ToString()
{
    return VortanCallInternal<Object_ToString>(this);
}
