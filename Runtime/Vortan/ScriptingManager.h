#pragma once

#include <map>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Memory/LabelAllocator.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Vortan/VortanScript.h"
#include "Runtime/Objects/ScriptingTypes.h"

class VortanScriptCache;

// The core library classes and methods the engine uses, filled when VortanManager loads (all required:
// a miss logs "Unable to find type [mscorlib.dll]..."). Null until then.
struct CommonScriptingClasses
{
    ScriptingImage* engineImage = nullptr; // the image of the engine's Object class
    ScriptingClass* enumType = nullptr;
    ScriptingClass* iEnumerator = nullptr;
    ScriptingClass* object = nullptr;
    ScriptingClass* intPtr = nullptr;
    ScriptingClass* uInt16 = nullptr;
    ScriptingClass* uInt32 = nullptr;
    ScriptingClass* uInt64 = nullptr;
    ScriptingClass* int16 = nullptr;
    ScriptingClass* int32 = nullptr;
    ScriptingClass* int64 = nullptr;
    ScriptingClass* boolean = nullptr;
    ScriptingClass* multicastDelegate = nullptr;
    ScriptingClass* hashtable = nullptr;
    ScriptingClass* arrayList = nullptr;
    ScriptingClass* dateTime = nullptr;
    ScriptingClass* iDictionary = nullptr;
    ScriptingClass* iList = nullptr;
    ScriptingClass* sByte = nullptr;
    ScriptingClass* byteType = nullptr;
    ScriptingClass* charType = nullptr;
    ScriptingClass* string = nullptr;
    ScriptingClass* floatSingle = nullptr;
    ScriptingClass* floatSingleArray = nullptr; // System.Single[]
    ScriptingClass* doubleType = nullptr;
    ScriptingMethod* iEnumeratorMoveNext = nullptr;
    ScriptingMethod* iEnumeratorGetCurrent = nullptr;
    ScriptingMethod* iDisposableDispose = nullptr;
};

// The global manager that knows the script classes. It sits in manager slot 5 from construction on
// (the slot is emptied when it is destroyed). Main thread, except the class table and the common
// classes, which are filled when the manager loads and read from any thread afterwards.
class ScriptingManager : public GlobalGameManager
{
public:
    ScriptingManager(MemoryLabel label, ObjectCreationMode mode);

    // The engine-API class for the native type with that runtime type index (the type's own class or
    // its nearest ancestor's); null when none or beyond the table.
    ScriptingClass* GetClassForRuntimeTypeIndex(uint32_t runtimeTypeIndex) const;
    // Sets the entry of the type's runtime type index, growing the table with null entries.
    void SetClassForNativeType(const TypeRecord* type, ScriptingClass* klass);
    void ClearNativeTypeClasses() { m_NativeTypeClasses.clear_dealloc(); }

    // The native type whose own engine-API class is exactly klass (or the message-argument type of a
    // managed value class); null when none. Bisection of the sorted class-to-native-type map.
    const TypeRecord* NativeTypeForScriptingClass(ScriptingClass* klass) const;
    // Changes whenever the class-to-native-type table is rebuilt (unique across managers).
    uint32_t GetClassTableGeneration() const { return m_ClassTableGeneration; }

    const CommonScriptingClasses& GetCommonClasses() const { return m_CommonClasses; }

    // The shared script cache of a class; null when none is registered.
    VortanScriptCache* FindScriptCache(ScriptingClass* klass) const;
    // Registers the cache under klass unless a non-null cache is registered for it already (that one
    // stays).
    void RegisterScriptCache(ScriptingClass* klass, VortanScriptCache* cache);
    // Drops the map's entry of klass (the cache itself is its holders' to free).
    void ForgetScriptCache(ScriptingClass* klass) { m_ScriptCaches.erase(klass); }
    // The script assets in ascending instance-id order.
    const dynamic_array<PPtr<VortanScript>>& GetScriptList() const { return m_Scripts; }

    // Answers false in this engine.
    virtual bool IsScriptingManagerHookSet() const { return false; }

protected:
    // Fills the common classes from the core library.
    void FillCommonClasses();
    // Rebuilds the per-native-type class table and the class-to-native-type map from the engine
    // assembly's classes (VortanManager's load).
    void CacheEngineClasses();

    struct ClassToNativeType
    {
        ScriptingClass* klass;
        const TypeRecord* type;
    };

    dynamic_array<PPtr<VortanScript>> m_Scripts{MemoryLabel::Vortan};
    CommonScriptingClasses m_CommonClasses;
    dynamic_array<ScriptingClass*> m_NativeTypeClasses{MemoryLabel::Vortan}; // by runtime type index
    std::map<ScriptingClass*, VortanScriptCache*, std::less<ScriptingClass*>,
             LabelAllocator<std::pair<ScriptingClass* const, VortanScriptCache*>>>
        m_ScriptCaches{LabelAllocator<std::pair<ScriptingClass* const, VortanScriptCache*>>(MemoryLabel::ScriptManager)};
    dynamic_array<ClassToNativeType> m_ClassToNativeType{MemoryLabel::Vortan}; // sorted by class, no duplicates
    uint32_t m_ClassTableGeneration = 0; // changes whenever m_ClassToNativeType is rebuilt
};

// Manager slot 5; null before it is loaded. Inline: script lookups ask for it on every call.
inline ScriptingManager* GetScriptingManager()
{
    return static_cast<ScriptingManager*>(GetManagerBySlot(kVortanManagerSlot));
}

// The engine-API class named like the native type, kept only when it derives from objectClass.
ScriptingClass* GetEngineClassForNativeType(const TypeRecord* type, ScriptingClass* objectClass);
