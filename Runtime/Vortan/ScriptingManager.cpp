#include "Runtime/Vortan/ScriptingManager.h"

#include "Runtime/Objects/ManagerSlots.h"

ScriptingManager::ScriptingManager(MemoryLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode)
{
    SetManagerBySlot(kVortanManagerSlot, this);
}

ScriptingClass* ScriptingManager::GetClassForRuntimeTypeIndex(uint32_t runtimeTypeIndex) const
{
    return runtimeTypeIndex < m_NativeTypeClasses.size() ? m_NativeTypeClasses[runtimeTypeIndex] : nullptr;
}

void ScriptingManager::SetClassForNativeType(const TypeRecord* type, ScriptingClass* klass)
{
    if (type == nullptr || type->runtimeTypeIndex < 0)
        return;
    const size_t index = static_cast<size_t>(type->runtimeTypeIndex);
    if (index >= m_NativeTypeClasses.size())
        m_NativeTypeClasses.resize_initialized(index + 1, nullptr);
    m_NativeTypeClasses[index] = klass;
}

ScriptingManager* GetScriptingManager()
{
    return static_cast<ScriptingManager*>(GetManagerBySlot(kVortanManagerSlot));
}
