#include "Runtime/Vortan/ScriptingThreadAttach.h"

#include <mutex>

#include "Runtime/Foundation/Threads/ThreadId.h"
#include "Runtime/Vortan/ScriptingApi.h"

namespace
{
struct AttachSlot
{
    ThreadId thread;
    bool used;
    ScriptingThread* managedThread;
    int32_t count;
};

std::mutex g_AttachMutex;
AttachSlot g_AttachSlots[kScriptingAttachSlotCount] = {};

thread_local void* t_ScriptingSlot = nullptr;

AttachSlot* FindSlotOfCurrentThread(ThreadId self)
{
    for (AttachSlot& slot : g_AttachSlots)
    {
        if (slot.used && pthread_equal(slot.thread, self))
            return &slot;
    }
    return nullptr;
}
} // namespace

ScriptingThread* ScriptingAttachCurrentThread(ScriptingDomain* domain)
{
    const ThreadId self = GetCurrentThreadID();
    std::lock_guard<std::mutex> lock(g_AttachMutex);
    // The caller's own slot first, wherever it lies: a nested attach must never take a second slot
    // (whose last detach would detach the runtime while the first slot's user still runs).
    if (AttachSlot* own = FindSlotOfCurrentThread(self))
    {
        ++own->count;
        return own->managedThread;
    }
    for (AttachSlot& slot : g_AttachSlots)
    {
        if (slot.used)
            continue;
        ScriptingThread* managedThread = ScriptingThreadAttach(domain);
        if (managedThread == nullptr)
            return nullptr;
        slot = {self, true, managedThread, 1};
        return managedThread;
    }
    return nullptr;
}

bool ScriptingDetachCurrentThread()
{
    std::lock_guard<std::mutex> lock(g_AttachMutex);
    AttachSlot* slot = FindSlotOfCurrentThread(GetCurrentThreadID());
    if (slot == nullptr)
        return false;
    if (--slot->count == 0)
    {
        ScriptingThreadDetach(slot->managedThread);
        *slot = AttachSlot{};
    }
    return true;
}

ScriptingThreadAttachScope::ScriptingThreadAttachScope()
{
    if (CurrentThreadIsMainThread())
    {
        m_Attached = true; // the main thread is known to the runtime from the start
        return;
    }
    m_Counted = ScriptingAttachCurrentThread(ScriptingDomainGet()) != nullptr;
    m_Attached = m_Counted;
}

ScriptingThreadAttachScope::~ScriptingThreadAttachScope()
{
    if (m_Counted)
        ScriptingDetachCurrentThread();
}

void* GetThreadLocalScriptingSlot()
{
    return t_ScriptingSlot;
}

void SetThreadLocalScriptingSlot(void* value)
{
    t_ScriptingSlot = value;
}
