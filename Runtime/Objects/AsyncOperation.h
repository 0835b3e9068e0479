#pragma once

#include <cstdint>

#include "Runtime/Foundation/Utilities/WeakPtr.h"

class Object;

// A long-running operation (scene and asset loads, unloading unused assets, shell requests) shared
// between the thread that runs it, the main thread and waiting scripts. Its completion callback
// resumes whoever waits on it; the owner is held by instance id, so a destroyed owner is skipped.
class AsyncOperation : public ThreadSharedObject
{
public:
    using CompletionCallback = void (*)(Object* owner, void* userData);
    using CleanupCallback = void (*)(void* userData);

    explicit AsyncOperation(MemoryLabel label) : ThreadSharedObject(label) {}

    virtual bool IsDone() = 0;
    virtual float GetProgress() = 0;
    virtual int GetPriority() { return 0; }
    virtual void SetPriority(int /*priority*/) {}
    virtual bool GetAllowSceneActivation() { return true; }
    virtual void SetAllowSceneActivation(bool /*allow*/) {}

    // Nulls clear the registration.
    void SetCompletionCallback(CompletionCallback callback, Object* owner, void* userData, CleanupCallback cleanup);
    // Calls the callback when its owner still exists (or there is none), then the clean-up; once.
    void InvokeCompletionCallback();
    // Runs the clean-up without the callback; once.
    void CancelCompletionCallback();
    bool HasCompletionCallback() const { return m_Callback != nullptr; }

private:
    CompletionCallback m_Callback = nullptr;
    CleanupCallback m_Cleanup = nullptr;
    void* m_UserData = nullptr;
    int32_t m_OwnerInstanceID = 0;
};
