#pragma once

#include <string>

// The local notification service's delivery of remote payloads: JSON files ("*.json") dropped into an
// inbox folder. Each poll reads them in name order, hands each payload (a JSON object) to
// PlayerSendRemoteNotification and removes the file. A file that is too large, not JSON or not an
// object is reported in the log and renamed with a ".rejected" suffix, so nothing is lost and it is
// not read again. Writers should write elsewhere and rename into the folder. Main thread.
class RemoteNotificationInbox
{
public:
    // Files handed over per poll at most; the rest wait for the next frame.
    static constexpr int kMaxPayloadsPerPoll = 16;

    explicit RemoteNotificationInbox(std::string folder) : m_Folder(std::move(folder)) {}

    // Answers the number of payloads handed over.
    int Poll();
    const std::string& GetFolder() const { return m_Folder; }

    // "Notifications/Inbox" in the library folder; empty without one.
    static std::string DefaultFolder();

private:
    std::string m_Folder;
};
