#pragma once

#include <new>

#include "Runtime/Foundation/Memory/MemoryManager.h"

// A process-wide object created at a chosen moment and destroyed by the init/cleanup registry's
// cleanup. Names are kept for diagnostics (at most 31 characters each). Main thread.
enum StaticObjectCreationMode
{
    kStaticObjectCreateNow = 0,          // during SetUp
    kStaticObjectCreateAtInit = 1,       // when the registry's initialisations run
    kStaticObjectCreateOnFirstAccess = 2 // by the getter
};

class StaticObjectHolder
{
public:
    using CreateFunction = void* (*)(MemoryLabel label, int alignment);
    using DestroyFunction = void (*)(void* object, MemoryLabel label);

    static constexpr int kNameCapacity = 32;

    // Copies the names, creates the object now for kStaticObjectCreateNow, and registers with the
    // init/cleanup registry under order: the creation for kStaticObjectCreateAtInit, the destruction
    // always.
    void SetUp(const char* areaName, const char* objectName, StaticObjectCreationMode mode, int order);

    // The object; created here when it does not exist yet.
    void* GetOrCreate();
    void* Get() const { return m_Object; }
    const char* GetAreaName() const { return m_AreaName; }
    const char* GetObjectName() const { return m_ObjectName; }

    constexpr StaticObjectHolder(CreateFunction create, DestroyFunction destroy, MemoryLabel label)
        : m_Create(create), m_Destroy(destroy), m_Label(label)
    {
    }

private:
    static void InitCallback(void* holder);
    static void DestroyCallback(void* holder);

    void* m_Object = nullptr;
    CreateFunction m_Create;
    DestroyFunction m_Destroy;
    MemoryLabel m_Label;
    int m_Alignment = 16;
    char m_AreaName[kNameCapacity] = {};
    char m_ObjectName[kNameCapacity] = {};
};

// The holder of a T made with its default constructor under label.
template <class T>
constexpr StaticObjectHolder MakeStaticObjectHolder(MemoryLabel label)
{
    return StaticObjectHolder(
        [](MemoryLabel memoryLabel, int alignment) -> void*
        {
            void* memory = MemAlloc(sizeof(T), alignment, memoryLabel, kAllocateOptionNone, "", __LINE__);
            return memory != nullptr ? new (memory) T() : nullptr;
        },
        [](void* object, MemoryLabel memoryLabel)
        {
            static_cast<T*>(object)->~T();
            MemFree(object, memoryLabel);
        },
        label);
}
