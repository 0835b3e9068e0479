#pragma once

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Vortan/VortanScript.h"
#include "Runtime/Vortan/ScriptingTypes.h"

// The global manager that knows the script classes. It sits in manager slot 5 from construction on
// (the slot is emptied when it is destroyed). Main thread, except the class table, which is filled
// once when the manager loads and read from any thread afterwards.
class ScriptingManager : public GlobalGameManager
{
public:
    ScriptingManager(MemoryLabel label, ObjectCreationMode mode);

    // The engine-API class for exactly the native type with that runtime type index; null when the
    // type has no managed class or lies beyond the table.
    ScriptingClass* GetClassForRuntimeTypeIndex(uint32_t runtimeTypeIndex) const;
    // Sets the entry of the type's runtime type index, growing the table with null entries.
    void SetClassForNativeType(const TypeRecord* type, ScriptingClass* klass);
    void ClearNativeTypeClasses() { m_NativeTypeClasses.clear_dealloc(); }

    // Answers false in this engine.
    virtual bool IsScriptingManagerHookSet() const { return false; }

protected:
    dynamic_array<PPtr<VortanScript>> m_Scripts{MemoryLabel::Vortan};
    dynamic_array<ScriptingClass*> m_NativeTypeClasses{MemoryLabel::Vortan}; // by runtime type index
};

ScriptingManager* GetScriptingManager(); // manager slot 5; null before it is loaded
