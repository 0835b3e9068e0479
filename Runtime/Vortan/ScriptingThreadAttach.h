#pragma once

#include "Runtime/Objects/ScriptingTypes.h"

// Native threads that call managed code (audio callbacks, game-service completion handlers) attach for
// the duration of the call. Attachments are counted per thread in a table of four slots: a thread
// attached again (nested) raises its own slot's count, and the runtime is attached once per slot and
// detached when the count returns to 0. Any thread; the table has its own mutex.

constexpr int kScriptingAttachSlotCount = 4;

// Counted attach of the calling thread; null when four other threads hold the slots (the thread is then
// not attached and must not run managed code).
ScriptingThread* ScriptingAttachCurrentThread(ScriptingDomain* domain);
// Counted detach; false when the calling thread holds no slot.
bool ScriptingDetachCurrentThread();

// What callers use: attaches a thread other than the main thread for the scope. Run the managed call
// only when IsAttached().
//   ScriptingThreadAttachScope attached;
//   if (attached.IsAttached()) invocation.Invoke(&exception);
class ScriptingThreadAttachScope
{
public:
    ScriptingThreadAttachScope();
    ~ScriptingThreadAttachScope();
    ScriptingThreadAttachScope(const ScriptingThreadAttachScope&) = delete;
    ScriptingThreadAttachScope& operator=(const ScriptingThreadAttachScope&) = delete;

    bool IsAttached() const { return m_Attached; }

private:
    bool m_Attached = false;
    bool m_Counted = false; // this scope took a table attachment and releases it
};

// A per-thread pointer of the persistence layer (null unless set on this thread).
void* GetThreadLocalScriptingSlot();
void SetThreadLocalScriptingSlot(void* value);
