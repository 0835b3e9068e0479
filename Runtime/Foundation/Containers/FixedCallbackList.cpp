/*
 * Keeps callbacks packed at the front of a fixed array: Register appends at m_Count, and
 * Unregister closes the gap so that registration order survives.
 */
#include "Runtime/Foundation/Containers/FixedCallbackList.h"

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Text/Format.h"

bool FixedCallbackList::Register(GenericCallback callback, GenericCallback callbackWithUserData, void* userData)
{
    if (m_Count >= static_cast<uint32_t>(kMaxCallback))
    {
        const core::string message = Format("Callback registration failed. Increase kMaxCallback.");
        LogMessage(message.c_str(), 0, TAVIX_LOG_FILE, __LINE__, kLogModeErrorMessage, 0, 0, 0);
        return false;
    }
    Entry& entry = m_Entries[m_Count];
    if (callback != nullptr)
    {
        entry.callback = callback;
        entry.hasUserData = false;
    }
    else
    {
        entry.callback = callbackWithUserData;
        entry.hasUserData = true;
    }
    entry.userData = userData;
    ++m_Count;
    return true;
}

// Removes only the first match, so a callback registered twice needs two calls. userData counts
// only for entries registered with it; a plain entry matches on the callback alone.
void FixedCallbackList::Unregister(GenericCallback callback, void* userData)
{
    for (uint32_t i = 0; i < m_Count; ++i)
    {
        const Entry& entry = m_Entries[i];
        if (entry.callback != callback || (entry.hasUserData && entry.userData != userData))
            continue;
        for (uint32_t j = i + 1; j < m_Count; ++j)
            m_Entries[j - 1] = m_Entries[j];
        --m_Count;
        // The vacated last slot still holds a stale entry; reset it.
        m_Entries[m_Count] = Entry{};
        return;
    }
}

void FixedCallbackList::Clear()
{
    for (Entry& entry : m_Entries)
        entry = Entry{};
    m_Count = 0;
}
