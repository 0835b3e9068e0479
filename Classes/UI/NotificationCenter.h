#pragma once

#include <string>
#include <vector>

// The shell's notification centre: observers register a handler for a notification name, from any
// sender; a post calls every handler registered for the name, in registration order, over the list as
// it was when the post started. Observers are not retained: one that goes away removes itself. Main
// thread.
struct Notification
{
    const char* name = nullptr;
    void* object = nullptr; // the sender
};

class NotificationCenter
{
public:
    using Handler = void (*)(void* observer, const Notification& notification);

    static NotificationCenter& Default();

    void AddObserver(void* observer, const char* name, Handler handler);
    // Every registration of the observer.
    void RemoveObserver(void* observer);
    // The observer's registrations for one name.
    void RemoveObserver(void* observer, const char* name);
    void Post(const char* name, void* object = nullptr);
    size_t ObserverCount(const char* name) const;

private:
    struct Entry
    {
        void* observer;
        std::string name;
        Handler handler;
    };
    std::vector<Entry> m_Entries;
};

// The application's life-cycle notifications, posted by the controller's life-cycle steps.
extern const char* const kApplicationDidFinishLaunchingNotification;
extern const char* const kApplicationDidBecomeActiveNotification;
extern const char* const kApplicationWillResignActiveNotification;
extern const char* const kApplicationDidEnterBackgroundNotification;
extern const char* const kApplicationWillEnterForegroundNotification;
extern const char* const kApplicationWillTerminateNotification;
