/*
 * Holds one completion callback with its user data and clean-up, and uses the registration up
 * through either the invoke or the cancel path, whichever comes first.
 */
#include "Runtime/Objects/AsyncOperation.h"

#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Objects/Object.h"

void AsyncOperation::SetCompletionCallback(CompletionCallback callback, Object* owner, void* userData, CleanupCallback cleanup)
{
    // Overwrites the previous registration without running its clean-up, which lets both paths
    // below reset the fields through this call.
    m_Callback = callback;
    m_Cleanup = cleanup;
    m_UserData = userData;
    m_OwnerInstanceID = owner != nullptr ? owner->GetInstanceID() : 0;
}

void AsyncOperation::InvokeCompletionCallback()
{
    if (m_Callback == nullptr)
        return;
    // Cleared first: the callback may release the operation's last outside reference or queue work
    // that completes it again.
    const CompletionCallback callback = m_Callback;
    const CleanupCallback cleanup = m_Cleanup;
    void* const userData = m_UserData;
    const int32_t ownerID = m_OwnerInstanceID;
    SetCompletionCallback(nullptr, nullptr, nullptr, nullptr);

    Object* owner = ownerID != 0 ? InstanceIDToObject(ownerID) : nullptr;
    if (ownerID == 0 || owner != nullptr)
        callback(owner, userData);
    // Also reached when the callback was skipped because its owner is gone, so userData still gets
    // its clean-up.
    if (cleanup != nullptr)
        cleanup(userData);
}

void AsyncOperation::CancelCompletionCallback()
{
    if (m_Callback == nullptr)
        return;
    const CleanupCallback cleanup = m_Cleanup;
    void* const userData = m_UserData;
    SetCompletionCallback(nullptr, nullptr, nullptr, nullptr);
    if (cleanup != nullptr)
        cleanup(userData);
}
