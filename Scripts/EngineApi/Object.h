#pragma once

#include <cstdint>

#include "Platform/ScriptRuntime/CoreLibrary.h"
#include "Platform/ScriptRuntime/VortanApi.h"
#include "Platform/ScriptRuntime/VortanClassRegistration.h"
#include "Scripts/EngineApi/Quaternion.h"
#include "Scripts/EngineApi/Vector3.h"

namespace TavixEngine
{
// How an object shows and whether it is saved; the engine keeps 7 bits.
enum class HideFlags : int32_t
{
    None = 0,
    HideInHierarchy = 1,
    HideInInspector = 2,
    DontSaveInEditor = 4,
    NotEditable = 8,
    DontSaveInBuild = 16,
    DontUnloadUnusedAsset = 32,
    DontSave = 52,
    HideAndDontSave = 61,
};
} // namespace TavixEngine
VORTAN_DECLARE_ENUM(TavixEngine::HideFlags)

namespace TavixEngine
{
class Transform;

// The type object of a generic member's type argument: one per class, made on first use.
template <class T>
System::Type* TypeArgument()
{
    static System::Type* const s_Type = VortanApiClassGetSystemType(T::StaticClass());
    return s_Type;
}

// InvalidCastException "Unable to cast object of type '<object's class>' to type '<target>'.".
[[noreturn]] void RaiseTypeArgumentCast(System::Object* object, System::Type* target);

// The cast of every generic member's result: null stays null, anything but a T raises.
template <class T>
T* CastToTypeArgument(System::Object* object)
{
    if (object != nullptr && !VortanApiClassIsSubclassOf(object->m_VortanClass, T::StaticClass(), true))
        RaiseTypeArgumentCast(object, TypeArgument<T>());
    return static_cast<T*>(object);
}

// The root of every engine object that script code holds. Its only field is the bound engine object's
// pointer, written by the engine when it binds the wrapper and cleared when it destroys the object: a
// wrapper whose engine object is gone compares equal to null although the reference is still there.
class Object : public System::Object
{
    VORTAN_CLASS(Object, System::Object)

public:
    Object() {} // the engine object is made elsewhere; nativePtr is the engine's to write

    void* GetNativePointer() { return nativePtr; }
    // NullReferenceException for a null reference.
    static bool HasLiveEngineObject(Object* object);
    // Null tests never call the engine: a wrapper is alive while its pointer is set.
    static bool CompareObjects(Object* a, Object* b)
    {
        if (a == b)
            return true;
        if (b == nullptr)
            return a->nativePtr == nullptr;
        if (a == nullptr)
            return b->nativePtr == nullptr;
        return false; // one wrapper per engine object
    }
    static bool Equal(Object* a, Object* b) { return CompareObjects(a, b); }        // operator ==
    static bool NotEqual(Object* a, Object* b) { return !CompareObjects(a, b); }    // operator !=
    static bool IsAlive(Object* object) { return !CompareObjects(object, nullptr); } // truth conversion
    bool Equals(System::Object* other);
    int32_t GetHashCode() { return System::Object::GetHashCode(); } // identity, not the instance id
    // The instance id read from the engine object's memory; the offset is asked for once.
    int32_t ReadInstanceId();

    // ArgumentException with message when argument is a null reference.
    static void RequireArgument(Object* argument, const char* message);

    static Object* Instantiate(Object* original);
    static Object* Instantiate(Object* original, Vector3 position, Quaternion rotation);
    static Object* Instantiate(Object* original, Vector3 position, Quaternion rotation, Transform* parent);
    static Object* Instantiate(Object* original, Transform* parent);
    static Object* Instantiate(Object* original, Transform* parent, bool worldPositionStays);
    template <class T>
    static T* Instantiate(T* original)
    {
        RequireArgument(original, kNullSourceMessage);
        return CastToTypeArgument<T>(Internal_CloneSingle(original));
    }
    template <class T>
    static T* Instantiate(T* original, Transform* parent)
    {
        return Instantiate<T>(original, parent, true);
    }
    template <class T>
    static T* Instantiate(T* original, Transform* parent, bool worldPositionStays)
    {
        return CastToTypeArgument<T>(Instantiate(static_cast<Object*>(original), parent, worldPositionStays));
    }
    template <class T>
    static T* Instantiate(T* original, Vector3 position, Quaternion rotation)
    {
        return CastToTypeArgument<T>(Instantiate(static_cast<Object*>(original), position, rotation));
    }
    template <class T>
    static T* Instantiate(T* original, Vector3 position, Quaternion rotation, Transform* parent)
    {
        return CastToTypeArgument<T>(Instantiate(static_cast<Object*>(original), position, rotation, parent));
    }

    static Object* Internal_CloneSingle(Object* data);
    static Object* Internal_CloneSingleWithParent(Object* data, Transform* parent, bool worldPositionStays);
    static Object* Internal_InstantiateSingle(Object* data, Vector3 position, Quaternion rotation);
    static Object* Internal_InstantiateSingleWithParent(Object* data, Transform* parent, Vector3 position,
                                                        Quaternion rotation);

    static int32_t GetOffsetOfInstanceIDInCPlusPlusObject();
    static void EnsureRunningOnMainThread();
    static void Destroy(Object* object, float delay);
    static void DestroyZeroDelay(Object* object) { Destroy(object, 0.0f); }
    static void DestroyImmediate(Object* object, bool allowDestroyingAssets);
    static void DestroyImmediateNoAssets(Object* object) { DestroyImmediate(object, false); }
    static void DestroyObject(Object* object, float delay);
    static void DestroyObjectZeroDelay(Object* object) { DestroyObject(object, 0.0f); }
    static void DontDestroyOnLoad(Object* object);
    static bool DoesObjectWithInstanceIDExist(int32_t instanceID);

    static System::ArrayOf<Object*>* FindObjectsOfType(System::Type* type);
    static System::ArrayOf<Object*>* FindSceneObjectsOfType(System::Type* type);
    static System::ArrayOf<Object*>* FindObjectsOfTypeIncludingAssets(System::Type* type);
    // The first of FindObjectsOfType; null when there is none.
    static Object* FindFirstObjectOfType(System::Type* type);
    template <class T>
    static T* FindFirstObjectOfType()
    {
        return CastToTypeArgument<T>(FindFirstObjectOfType(TypeArgument<T>()));
    }
    template <class T>
    static System::ArrayOf<T*>* FindObjectsOfType();

    System::String* get_name();
    void set_name(System::String* name);
    HideFlags get_hideFlags();
    void set_hideFlags(HideFlags flags);
    // "name (TavixEngine.Class)", or "null" once the engine object is gone.
    System::String* ToString();

    static constexpr const char* kNullSourceMessage = "The Object you want to instantiate is null.";
    static constexpr const char* kPoseRefusedMessage =
        "Cannot instantiate a ScriptableObject with a position and rotation";

    void* nativePtr;                 // no initializer: written by the engine before any constructor
    static int32_t instanceIdOffset; // -1 until the first ReadInstanceId
};

// A new T array of the same length with each element cast to T; null stays null.
template <class T>
System::ArrayOf<T*>* CastObjectArray(System::ArrayOf<Object*>* objects)
{
    if (objects == nullptr)
        return nullptr;
    System::ArrayOf<T*>* result = System::ArrayOf<T*>::New(objects->Length());
    for (int32_t i = 0; i < objects->Length(); ++i)
        result->Data()[i] = CastToTypeArgument<T>(objects->Data()[i]);
    return result;
}

template <class T>
System::ArrayOf<T*>* Object::FindObjectsOfType()
{
    return CastObjectArray<T>(FindObjectsOfType(TypeArgument<T>()));
}
} // namespace TavixEngine
