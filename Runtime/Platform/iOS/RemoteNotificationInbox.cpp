/*
 * Turns files found in a folder into remote notifications. A poll lists the matching names, closes
 * the folder, sorts and trims the list, then reads and parses the files one at a time, so a bad
 * payload does not hold up those after it.
 */
#include "Runtime/Platform/iOS/RemoteNotificationInbox.h"

#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "Platform/Shell/PropertyList.h"
#include "Platform/Shell/ShellInfoDictionary.h"
#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Text/Format.h"
#include "Runtime/Platform/iOS/Notifications.h"
#include "Platform/Shell/ShellFolders.h"

namespace
{
constexpr const char* kPayloadSuffix = ".json";
constexpr const char* kRejectedSuffix = ".rejected";
constexpr const char* kInboxSubfolder = "/Notifications/Inbox";

bool IsPayloadName(const std::string& name)
{
    const std::string suffix = kPayloadSuffix;
    // The strict size test refuses a bare ".json". A renamed "a.json.rejected" no longer ends in
    // the suffix, so later polls pass over it.
    return name.size() > suffix.size() && name[0] != '.' && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
}
}

std::string RemoteNotificationInbox::DefaultFolder()
{
    const std::string library = ShellLibraryDirectory();
    return library.empty() ? std::string() : library + kInboxSubfolder;
}

int RemoteNotificationInbox::Poll()
{
    if (m_Folder.empty())
        return 0;
    DIR* folder = opendir(m_Folder.c_str());
    if (folder == nullptr)
        return 0;
    std::vector<std::string> names;
    while (const dirent* entry = readdir(folder))
    {
        if (IsPayloadName(entry->d_name))
            names.emplace_back(entry->d_name);
    }
    closedir(folder);
    // readdir promises no order, so the sort must come before the cut: of 20 files, the first 16
    // by name go now. Names compare as text, which puts "10.json" before "9.json".
    std::sort(names.begin(), names.end());
    if (names.size() > static_cast<size_t>(kMaxPayloadsPerPoll))
        names.resize(kMaxPayloadsPerPoll);

    int delivered = 0;
    for (const std::string& name : names)
    {
        const std::string path = m_Folder + "/" + name;
        std::vector<uint8_t> bytes;
        std::string error;
        PropertyListValue payload;
        // The tests stop at the first failure, so error describes the step that failed; the comma
        // expression supplies the text for a non-object and yields false.
        if (ReadBoundedFile(path, kMaxRemotePayloadSize, bytes, error) &&
            ParsePropertyListJson(reinterpret_cast<const char*>(bytes.data()), bytes.size(), payload, error) &&
            (payload.IsDictionary() || (error = "not a JSON object", false)))
        {
            std::remove(path.c_str());
            PlayerSendRemoteNotification(payload);
            ++delivered;
            continue;
        }
        ErrorString(Format("Remote notification %s was not delivered: %s", path.c_str(), error.c_str()));
        std::rename(path.c_str(), (path + kRejectedSuffix).c_str());
    }
    return delivered;
}
