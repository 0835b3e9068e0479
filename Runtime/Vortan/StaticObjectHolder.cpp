/*
 * Creates a process-wide object at the moment its mode asks for and destroys it through the
 * init/cleanup registry, which gets the holder itself as the callbacks' argument.
 */
#include "Runtime/Vortan/StaticObjectHolder.h"

#include <cstring>

#include "Runtime/Foundation/Startup/InitCleanup.h"

namespace
{
// At most capacity - 1 characters, always terminated.
void CopyName(char* target, const char* source, int capacity)
{
    // strncpy writes no terminator when the source fills the count: with capacity 32 it copies up
    // to 31 characters, and index 31 is set below.
    std::strncpy(target, source != nullptr ? source : "", static_cast<size_t>(capacity - 1));
    target[capacity - 1] = '\0';
}
} // namespace

void StaticObjectHolder::SetUp(const char* areaName, const char* objectName, StaticObjectCreationMode mode, int order)
{
    CopyName(m_AreaName, areaName, kNameCapacity);
    CopyName(m_ObjectName, objectName, kNameCapacity);
    if (mode == kStaticObjectCreateNow)
        GetOrCreate();
    AddInitCleanupCallbacks(mode == kStaticObjectCreateAtInit ? &InitCallback : nullptr, &DestroyCallback, order, this);
}

void* StaticObjectHolder::GetOrCreate()
{
    if (m_Object == nullptr)
        m_Object = m_Create(m_Label, m_Alignment);
    return m_Object;
}

void StaticObjectHolder::InitCallback(void* holder)
{
    static_cast<StaticObjectHolder*>(holder)->GetOrCreate();
}

void StaticObjectHolder::DestroyCallback(void* holder)
{
    StaticObjectHolder* self = static_cast<StaticObjectHolder*>(holder);
    if (self->m_Object == nullptr)
        return;
    self->m_Destroy(self->m_Object, self->m_Label);
    // Cleared so that a later GetOrCreate makes a new object instead of returning the destroyed
    // one.
    self->m_Object = nullptr;
}
