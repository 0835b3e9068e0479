#include "Runtime/Foundation/Startup/InitCleanup.h"

#include <cstdlib>

namespace
{
// constinit: static initialisers of other units register here in whatever order they run.
constinit InitCleanupRegistry g_InitCleanupRegistry;
}

InitCleanupRegistry& InitCleanupRegistry::Global()
{
    return g_InitCleanupRegistry;
}

void InitCleanupRegistry::Add(InitCleanupCallback init, InitCleanupCallback cleanup, int order, void* userData)
{
    if (m_Count >= kMaxInitCleanupEntries)
        std::_Exit(-1);
    m_Entries[m_Count] = InitCleanupEntry{order, userData, init, cleanup, false};
    ++m_Count;
}

// Insertion sort: a few hundred entries, and std::sort's fallback paths must not allocate here.
void InitCleanupRegistry::SortByOrder()
{
    for (int i = 1; i < m_Count; ++i)
    {
        const InitCleanupEntry entry = m_Entries[i];
        int j = i;
        for (; j > 0 && m_Entries[j - 1].order > entry.order; --j)
            m_Entries[j] = m_Entries[j - 1];
        m_Entries[j] = entry;
    }
}

void InitCleanupRegistry::RunInit()
{
    SortByOrder();
    // m_Count is re-read on every step: an init callback may register more entries.
    for (int i = 0; i < m_Count; ++i)
    {
        InitCleanupEntry& entry = m_Entries[i];
        if (entry.init == nullptr || entry.done)
            continue;
        // Marked first so that a callback that runs the pass again does not run itself twice.
        entry.done = true;
        entry.init(entry.userData);
    }
}

void InitCleanupRegistry::RunCleanup()
{
    for (int i = m_Count - 1; i >= 0; --i)
    {
        if (m_Entries[i].cleanup != nullptr)
            m_Entries[i].cleanup(m_Entries[i].userData);
    }
}

void AddInitCleanupCallbacks(InitCleanupCallback init, InitCleanupCallback cleanup, int order, void* userData)
{
    g_InitCleanupRegistry.Add(init, cleanup, order, userData);
}

void RunInitCallbacks()
{
    g_InitCleanupRegistry.RunInit();
}

void RunCleanupCallbacks()
{
    g_InitCleanupRegistry.RunCleanup();
}
