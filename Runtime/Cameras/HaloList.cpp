/*
 * Keeps one process-wide list of halo entries, found by a linear search on their handles, and
 * creates or destroys that list on request.
 */
#include "Runtime/Cameras/HaloList.h"

#include "Runtime/Foundation/Memory/MemoryManager.h"

namespace
{
HaloList* s_HaloList = nullptr;
}

HaloList::HaloList() : m_Entries(MemoryLabel::Renderer)
{
}

int32_t HaloList::AddHalo()
{
    // After handles 1, 2 and 3, removing 2 still makes the next one 4; an emptied list starts
    // again at 1.
    const int32_t handle = m_Entries.empty() ? 1 : m_Entries.back().handle + 1;
    HaloEntry entry{};
    entry.color = ColorRGBA32(0, 0, 0, 255);
    entry.radius = 1.0f;
    entry.handle = handle;
    entry.layerMask = 1;
    m_Entries.push_back(entry);
    return handle;
}

void HaloList::RemoveHalo(int32_t handle)
{
    for (size_t i = 0; i < m_Entries.size(); ++i)
    {
        if (m_Entries[i].handle == handle)
        {
            m_Entries.erase(i, i + 1);
            return;
        }
    }
}

// The pointer leads into the array itself, so adding or removing a halo can invalidate it.
HaloEntry* HaloList::Find(int32_t handle)
{
    for (HaloEntry& entry : m_Entries)
    {
        if (entry.handle == handle)
            return &entry;
    }
    return nullptr;
}

void CreateHaloList()
{
    if (s_HaloList == nullptr)
        s_HaloList = TAVIX_NEW(HaloList, MemoryLabel::Renderer);
}

void DestroyHaloList()
{
    TAVIX_DELETE(s_HaloList, MemoryLabel::Renderer);
    s_HaloList = nullptr;
}

HaloList* GetHaloList()
{
    return s_HaloList;
}
