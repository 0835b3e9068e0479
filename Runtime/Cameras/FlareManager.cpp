#include "Runtime/Cameras/FlareManager.h"

#include "Runtime/Foundation/Memory/MemoryManager.h"

namespace
{
FlareManager* s_FlareManager = nullptr;
}

FlareManager::FlareManager() : m_Slots(MemoryLabel::Renderer)
{
}

int32_t FlareManager::AddFlare()
{
    size_t index = 0;
    while (index < m_Slots.size() && m_Slots[index].active)
        ++index;
    if (index == m_Slots.size())
        m_Slots.push_back(FlareSlot{});
    m_Slots[index] = FlareSlot{};
    m_Slots[index].active = true;
    return static_cast<int32_t>(index);
}

void FlareManager::SetActive(int32_t index, bool active)
{
    if (IsValidSlot(index))
        m_Slots[static_cast<size_t>(index)].active = active;
}

FlareManager& GetFlareManager()
{
    if (s_FlareManager == nullptr)
        s_FlareManager = TAVIX_NEW(FlareManager, MemoryLabel::Renderer);
    return *s_FlareManager;
}

void DestroyFlareManager()
{
    TAVIX_DELETE(s_FlareManager, MemoryLabel::Renderer);
    s_FlareManager = nullptr;
}
