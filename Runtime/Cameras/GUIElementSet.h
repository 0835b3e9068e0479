#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <set>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Utilities/BlockPool.h"

// Tree nodes of the element set come from one block pool; requests that are not one small node
// (none are, for a set of ids) go to the heap.
template <class T>
class GUIElementNodeAllocator
{
public:
    using value_type = T;
    explicit GUIElementNodeAllocator(BlockPool* pool) : m_Pool(pool) {}
    template <class U>
    GUIElementNodeAllocator(const GUIElementNodeAllocator<U>& other) : m_Pool(other.GetPool())
    {
    }

    T* allocate(size_t n)
    {
        if (n == 1 && sizeof(T) <= size_t(m_Pool->GetBlockSize()))
        {
            if (void* block = m_Pool->AllocateBlock())
                return static_cast<T*>(block);
            throw std::bad_alloc();
        }
        return std::allocator<T>().allocate(n);
    }
    void deallocate(T* p, size_t n)
    {
        if (n == 1 && sizeof(T) <= size_t(m_Pool->GetBlockSize()))
            m_Pool->Deallocate(p);
        else
            std::allocator<T>().deallocate(p, n);
    }
    BlockPool* GetPool() const { return m_Pool; }
    template <class U>
    bool operator==(const GUIElementNodeAllocator<U>& other) const
    {
        return m_Pool == other.GetPool();
    }

private:
    BlockPool* m_Pool;
};

// Every enabled GUI element, by instance id, and the registrations and removals queued since the last
// GUI layer draw. The set exists between the GUILayer class's initialise and clean-up. Main thread.
class GUIElementSet
{
public:
    using IDSet = std::set<int32_t, std::less<int32_t>, GUIElementNodeAllocator<int32_t>>;

    GUIElementSet();
    GUIElementSet(const GUIElementSet&) = delete;
    GUIElementSet& operator=(const GUIElementSet&) = delete;

    void QueueChange(bool add, int32_t instanceID) { m_Pending.push_back(PendingChange{add, instanceID}); }
    // Applies the queued changes in order (an add and a later remove of one id cancel out) and clears them.
    void ApplyPendingChanges();

    const IDSet& GetElements() const { return m_Elements; }
    size_t GetPendingCount() const { return m_Pending.size(); }

private:
    struct PendingChange
    {
        bool add;
        int32_t instanceID;
    };

    BlockPool m_NodePool;
    IDSet m_Elements;
    dynamic_array<PendingChange> m_Pending;
};

// Null outside the GUILayer class's lifetime.
GUIElementSet* GetGUIElementSet();
void CreateGUIElementSet();
void DestroyGUIElementSet();
