#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <new>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Startup/InitCleanup.h"
#include "Runtime/Foundation/Threads/Mutex.h"

// When a StaticInstanceHolder makes its object.
enum StaticInstanceCreation : int
{
    kStaticInstanceCreateAtOnce = 0,     // when the holder is constructed
    kStaticInstanceCreateInInit = 1,     // in the engine's init callbacks
    kStaticInstanceCreateOnFirstUse = 2, // in the first Get
};

// The process-wide holder of one service object. Declared as a static; it registers its
// callbacks (order 0) with the engine's init/cleanup registry, and the cleanup callbacks destroy
// the object and clear the pointer in every mode. Get from any thread; creation is serialised.
template <class T>
class StaticInstanceHolder
{
public:
    static constexpr size_t kMaxNameLength = 31;

    StaticInstanceHolder(MemoryLabel label, int alignment, const char* areaName, const char* objectName, StaticInstanceCreation mode)
        : m_Label(label), m_Alignment(alignment), m_Mode(mode)
    {
        CopyName(m_AreaName, areaName);
        CopyName(m_ObjectName, objectName);
        AddInitCleanupCallbacks(mode == kStaticInstanceCreateInInit ? &InitCallback : nullptr, &CleanupCallback, 0, this);
        if (mode == kStaticInstanceCreateAtOnce)
            Create();
    }
    StaticInstanceHolder(const StaticInstanceHolder&) = delete;
    StaticInstanceHolder& operator=(const StaticInstanceHolder&) = delete;

    // The object; made here in the on-first-use mode, else null until it exists.
    T* Get()
    {
        T* instance = m_Instance.load(std::memory_order_acquire);
        if (instance == nullptr && m_Mode == kStaticInstanceCreateOnFirstUse)
            instance = Create();
        return instance;
    }
    // Null when it does not exist; never creates.
    T* Peek() const { return m_Instance.load(std::memory_order_acquire); }
    void Destroy()
    {
        Mutex::AutoLock lock(m_Mutex);
        T* instance = m_Instance.exchange(nullptr, std::memory_order_acq_rel);
        if (instance != nullptr)
        {
            instance->~T();
            MemFree(instance, m_Label);
        }
    }
    const char* GetAreaName() const { return m_AreaName; }
    const char* GetObjectName() const { return m_ObjectName; }

private:
    T* Create()
    {
        Mutex::AutoLock lock(m_Mutex);
        T* instance = m_Instance.load(std::memory_order_acquire);
        if (instance != nullptr)
            return instance;
        void* memory = MemAlloc(sizeof(T), m_Alignment, m_Label, kAllocateOptionNone, m_ObjectName, __LINE__);
        if (memory == nullptr)
            return nullptr;
        instance = new (memory) T();
        m_Instance.store(instance, std::memory_order_release);
        return instance;
    }
    static void CopyName(char (&out)[kMaxNameLength + 1], const char* name)
    {
        const size_t length = name != nullptr ? std::min(std::strlen(name), kMaxNameLength) : 0;
        if (length > 0)
            std::memcpy(out, name, length);
        out[length] = '\0';
    }
    static void InitCallback(void* holder) { static_cast<StaticInstanceHolder*>(holder)->Create(); }
    static void CleanupCallback(void* holder) { static_cast<StaticInstanceHolder*>(holder)->Destroy(); }

    std::atomic<T*> m_Instance{nullptr};
    MemoryLabel m_Label;
    int m_Alignment;
    char m_AreaName[kMaxNameLength + 1];
    char m_ObjectName[kMaxNameLength + 1];
    StaticInstanceCreation m_Mode;
    Mutex m_Mutex;
};
