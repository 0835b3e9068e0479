/*
 * Keeps one flat list of registrations and calls the matching handlers directly, before the post
 * returns. Adding and removing change the live list, while a post walks a copy and checks each
 * match against the live list.
 */
#include "Classes/UI/NotificationCenter.h"

#include <algorithm>

const char* const kApplicationDidFinishLaunchingNotification = "ApplicationDidFinishLaunchingNotification";
const char* const kApplicationDidBecomeActiveNotification = "ApplicationDidBecomeActiveNotification";
const char* const kApplicationWillResignActiveNotification = "ApplicationWillResignActiveNotification";
const char* const kApplicationDidEnterBackgroundNotification = "ApplicationDidEnterBackgroundNotification";
const char* const kApplicationWillEnterForegroundNotification = "ApplicationWillEnterForegroundNotification";
const char* const kApplicationWillTerminateNotification = "ApplicationWillTerminateNotification";

NotificationCenter& NotificationCenter::Default()
{
    static NotificationCenter center;
    return center;
}

void NotificationCenter::AddObserver(void* observer, const char* name, Handler handler)
{
    if (observer == nullptr || name == nullptr || handler == nullptr)
        return;
    // Duplicates are kept: the same handler added twice for a name is called twice and counts as
    // two.
    m_Entries.push_back(Entry{observer, name, handler});
}

void NotificationCenter::RemoveObserver(void* observer)
{
    m_Entries.erase(std::remove_if(m_Entries.begin(), m_Entries.end(), [&](const Entry& entry) { return entry.observer == observer; }),
                    m_Entries.end());
}

void NotificationCenter::RemoveObserver(void* observer, const char* name)
{
    if (name == nullptr)
        return;
    m_Entries.erase(std::remove_if(m_Entries.begin(), m_Entries.end(),
                                   [&](const Entry& entry) { return entry.observer == observer && entry.name == name; }),
                    m_Entries.end());
}

void NotificationCenter::Post(const char* name, void* object)
{
    if (name == nullptr)
        return;
    // The notification lives only for this call and carries the caller's name pointer, so a
    // handler that wants to keep the name must copy its text.
    const Notification notification{name, object};
    // A handler may add or remove observers: the walk is over the list as the post found it, and an
    // observer removed meanwhile is skipped.
    const std::vector<Entry> entries = m_Entries;
    for (const Entry& entry : entries)
    {
        // The stored name is a string, so names match by their text, not by address.
        if (entry.name != name)
            continue;
        // An earlier handler may have destroyed this observer, so the live list is searched right
        // before each call.
        const bool stillRegistered = std::any_of(m_Entries.begin(), m_Entries.end(), [&](const Entry& current) {
            return current.observer == entry.observer && current.handler == entry.handler && current.name == entry.name;
        });
        if (stillRegistered)
            entry.handler(entry.observer, notification);
    }
}

size_t NotificationCenter::ObserverCount(const char* name) const
{
    return static_cast<size_t>(std::count_if(m_Entries.begin(), m_Entries.end(), [&](const Entry& entry) { return entry.name == name; }));
}
