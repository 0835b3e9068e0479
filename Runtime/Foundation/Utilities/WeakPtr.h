#pragma once

#include <atomic>
#include <cstdint>

#include "Runtime/Foundation/Memory/MemoryManager.h"

// A reference-counted object shared between threads. It starts with one reference (its creator's);
// the last Release destroys it and frees it under its label, so it must be created with
// TAVIX_NEW under that same label.
class ThreadSharedObject
{
public:
    explicit ThreadSharedObject(MemoryLabel label) : m_RefCount(1), m_Label(label) {}
    virtual ~ThreadSharedObject() = default;
    ThreadSharedObject(const ThreadSharedObject&) = delete;
    ThreadSharedObject& operator=(const ThreadSharedObject&) = delete;

    void Retain() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    // count references at once, for a holder that already owns one (SharedReferenceBatch).
    void Retain(int32_t count) { m_RefCount.fetch_add(count, std::memory_order_relaxed); }
    void Release()
    {
        if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
            TAVIX_DELETE(this, m_Label);
    }

    int32_t GetRefCount() const { return m_RefCount.load(std::memory_order_relaxed); }
    MemoryLabel GetLabel() const { return m_Label; }

private:
    std::atomic<int32_t> m_RefCount;
    MemoryLabel m_Label;
};

// The control block between an object and the weak pointers to it.
class WeakPtrSharedData : public ThreadSharedObject
{
public:
    explicit WeakPtrSharedData(MemoryLabel label) : ThreadSharedObject(label) {}
    // The object, or null once it is gone.
    virtual void* GetTarget() const = 0;
};

// A pointer that reads null once its target is gone. The target owns a SharedData (made by
// SharedData::Create in its constructor), calls ClearTarget and Release when it dies; every
// WeakPtr holds one reference of its own.
template <class T>
class WeakPtr
{
public:
    class SharedData : public WeakPtrSharedData
    {
    public:
        SharedData(T* target, MemoryLabel label) : WeakPtrSharedData(label), m_Target(target) {}

        // Returns the block with the caller's (the target's) reference.
        static SharedData* Create(T* target, MemoryLabel label) { return TAVIX_NEW(SharedData, label, target, label); }

        void* GetTarget() const override { return m_Target.load(std::memory_order_acquire); }
        void ClearTarget() { m_Target.store(nullptr, std::memory_order_release); }

    private:
        std::atomic<T*> m_Target;
    };

    WeakPtr() = default;
    explicit WeakPtr(SharedData* data) : m_Data(data)
    {
        if (m_Data != nullptr)
            m_Data->Retain();
    }
    WeakPtr(const WeakPtr& other) : WeakPtr(other.m_Data) {}
    WeakPtr(WeakPtr&& other) noexcept : m_Data(other.m_Data) { other.m_Data = nullptr; }
    WeakPtr& operator=(const WeakPtr& other)
    {
        // Retain before releasing so that self-assignment keeps the block alive.
        SharedData* data = other.m_Data;
        if (data != nullptr)
            data->Retain();
        Reset();
        m_Data = data;
        return *this;
    }
    WeakPtr& operator=(WeakPtr&& other) noexcept
    {
        if (this != &other)
        {
            Reset();
            m_Data = other.m_Data;
            other.m_Data = nullptr;
        }
        return *this;
    }
    ~WeakPtr() { Reset(); }

    T* Get() const { return m_Data != nullptr ? static_cast<T*>(m_Data->GetTarget()) : nullptr; }
    void Reset()
    {
        if (m_Data != nullptr)
            m_Data->Release();
        m_Data = nullptr;
    }

private:
    SharedData* m_Data = nullptr;
};
