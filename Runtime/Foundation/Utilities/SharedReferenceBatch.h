#pragma once

#include <cstdint>

#include "Runtime/Foundation/Utilities/WeakPtr.h"


// References one job takes on a few shared objects, many times each (the render nodes of a job
// holding one reference apiece on the same material and mesh data). The first reference on an
// object is taken at once, so the object stays alive; the later ones are counted and added in one
// step by Flush, so the workers do not all write the object's count once per node. Every reference
// counted belongs to its holder as if Retain had been called: the counts are complete once Flush
// has run, which must happen before anything that releases them. Not thread-safe: one per job.
class SharedReferenceBatch
{
public:
    SharedReferenceBatch() = default;
    SharedReferenceBatch(const SharedReferenceBatch&) = delete;
    SharedReferenceBatch& operator=(const SharedReferenceBatch&) = delete;
    ~SharedReferenceBatch() { Flush(); }

    // One reference on object (null does nothing).
    void Retain(ThreadSharedObject* object)
    {
        if (object == nullptr)
            return;
        for (int i = 0; i < m_Count; ++i)
        {
            if (m_Entries[i].object == object)
            {
                ++m_Entries[i].owed;
                return;
            }
        }
        object->Retain();
        if (m_Count < kCapacity)
            m_Entries[m_Count++] = {object, 0};
    }

    // Adds the counted references; the batch is empty afterwards.
    void Flush()
    {
        for (int i = 0; i < m_Count; ++i)
        {
            if (m_Entries[i].owed != 0)
                m_Entries[i].object->Retain(m_Entries[i].owed);
        }
        m_Count = 0;
    }

    int GetObjectCount() const { return m_Count; }

private:
    // A job's nodes share few materials and meshes; objects beyond these take their references one
    // by one.
    static constexpr int kCapacity = 8;

    struct Entry
    {
        ThreadSharedObject* object;
        int32_t owed;
    };
    Entry m_Entries[kCapacity] = {};
    int m_Count = 0;
};
