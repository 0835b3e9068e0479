/*
 * Keeps the user defaults and one cloud entry in step, using two run loop timers. A local change
 * arrives through the observer and restarts the upload delay, after which the whole dictionary is
 * sent. A check that schedules itself again looks for outside changes, and CloudChanged then
 * replaces the local set with the observer removed, so the replacement is not taken for a local
 * change. Start creates the store; before that, the sync steps return without doing anything.
 */
#include "Runtime/Platform/iOS/PlayerPrefsAutoSync.h"

#include <unistd.h>

#include <cstdlib>

#include "Platform/Shell/CloudKeyValueStore.h"
#include "Platform/Shell/DefaultsDocument.h"
#include "Platform/Shell/UserDefaults.h"
#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Text/Format.h"

namespace
{
constexpr const char* kStoreSubfolder = "/tavix3d/cloud";

bool IsFileName(const std::string& name)
{
    // The name becomes part of the store's path: "a/b" would place the file in a subfolder, and an
    // empty name would leave only ".json".
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}
}

PlayerPrefsAutoSync::PlayerPrefsAutoSync(UserDefaults& defaults, ShellRunLoop& runLoop)
    : m_Defaults(defaults), m_RunLoop(runLoop)
{
}

PlayerPrefsAutoSync::~PlayerPrefsAutoSync()
{
    // The observer and both timers capture this, so none may outlive the object. StopSyncing
    // leaves the upload timer alone, hence the separate call; an upload still waiting is
    // cancelled, not sent.
    StopSyncing();
    m_RunLoop.InvalidateTimer(m_UploadTimer);
}

void PlayerPrefsAutoSync::Load()
{
    LogString("PlayerPrefsAutoSync: Loaded.");
}

std::string PlayerPrefsAutoSync::DefaultStoreFolder()
{
    const char* data = std::getenv("XDG_DATA_HOME");
    // Only an absolute path counts. With XDG_DATA_HOME=data and HOME=/home/u the result is
    // /home/u/.local/share/tavix3d/cloud.
    if (data != nullptr && data[0] == '/')
        return std::string(data) + kStoreSubfolder;
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] != '\0')
        return std::string(home) + "/.local/share" + kStoreSubfolder;
    return std::string();
}

void PlayerPrefsAutoSync::Start(const std::string& storeFolder, const std::string& bundleIdentifier)
{
    if (storeFolder.empty())
    {
        LogString("PlayerPrefsAutoSync: iCloud is not supported on this device/OS version.");
        m_State = State::kUnsupported;
        return;
    }
    // The order matters: no folder is made for an unusable identifier, and write access is tested
    // once the folder exists, since one that was already there may be read-only.
    if (!IsFileName(bundleIdentifier) || !MakeFolders(storeFolder) || access(storeFolder.c_str(), W_OK) != 0)
    {
        LogString("PlayerPrefsAutoSync: iCloud is not enabled.");
        m_State = State::kDisabled;
        return;
    }
    LogString("PlayerPrefsAutoSync: iCloud Supported. Initializing.");
    m_Store = std::make_unique<CloudKeyValueStore>(storeFolder + "/" + bundleIdentifier + ".json");
    StartSyncing();
    std::string error;
    // A failed read does not end the sync: the error is logged and the periodic check is still
    // scheduled below.
    if (!m_Store->Synchronize(error))
        ErrorString(Format("PlayerPrefsAutoSync: the cloud store cannot be read: %s", error.c_str()));
    else if (CloudCopyIsNewer())
    {
        // Written by another device while this one was not running: taken as a change seen now
        // would be, before a local change could send the older local set over it.
        CloudChanged();
        // CloudChanged has already scheduled the check.
        return;
    }
    ScheduleCheck();
}

bool PlayerPrefsAutoSync::CloudCopyIsNewer() const
{
    if (!m_Store->GetDictionary(kCloudKey).has_value())
        return false;
    const std::optional<int64_t> cloud = FileModifiedNs(m_Store->GetFile());
    const std::optional<int64_t> local = FileModifiedNs(m_Defaults.GetStorageFile());
    // With no local file any dated cloud copy wins. Otherwise it must be strictly newer: local 100
    // and cloud 101 takes the cloud's copy, while 100 and 100 keeps the local set.
    return cloud.has_value() && (!local.has_value() || *local < *cloud);
}

void PlayerPrefsAutoSync::StartSyncing()
{
    if (m_Store == nullptr)
        return;
    m_State = State::kSyncing;
    if (m_Observer == 0)
        m_Observer = m_Defaults.AddChangeObserver([this] { PlayerPrefsChanged(); });
}

void PlayerPrefsAutoSync::StopSyncing()
{
    if (m_Observer != 0)
        m_Defaults.RemoveChangeObserver(m_Observer);
    m_Observer = 0;
    m_RunLoop.InvalidateTimer(m_CheckTimer);
    m_CheckTimer = 0;
}

void PlayerPrefsAutoSync::PlayerPrefsChanged()
{
    // Changes at 0.0, 0.4 and 0.9 seconds give one upload at about 1.9 seconds, because each
    // change cancels the timer of the one before.
    if (m_UploadTimer != 0)
        m_RunLoop.InvalidateTimer(m_UploadTimer);
    m_UploadTimer = m_RunLoop.ScheduleTimer(kUploadDelaySeconds, [this] { SyncToCloud(); });
}

void PlayerPrefsAutoSync::SyncToCloud()
{
    m_UploadTimer = 0;
    if (m_Store == nullptr)
        return;
    LogString("PlayerPrefsAutoSync: Sending to iCloud");
    m_Store->SetDictionary(kCloudKey, m_Defaults.DictionaryRepresentation());
    std::string error;
    if (!m_Store->Synchronize(error))
        ErrorString(Format("PlayerPrefsAutoSync: the cloud store cannot be written: %s", error.c_str()));
}

void PlayerPrefsAutoSync::ScheduleCheck()
{
    m_RunLoop.InvalidateTimer(m_CheckTimer);
    m_CheckTimer = m_RunLoop.ScheduleTimer(kExternalCheckSeconds, [this] {
        // The fired timer's id is cleared first, because CheckCloud can reach CloudChanged, which
        // schedules a new check. The call below then replaces that timer, so just one check is
        // ever waiting.
        m_CheckTimer = 0;
        CheckCloud();
        if (m_State == State::kSyncing)
            ScheduleCheck();
    });
}

void PlayerPrefsAutoSync::CheckCloud()
{
    if (m_Store == nullptr)
        return;
    std::string error;
    switch (m_Store->CheckForExternalChange(error))
    {
        case CloudKeyValueStore::ExternalChange::kNone:
            break;
        case CloudKeyValueStore::ExternalChange::kChanged:
            CloudChanged();
            break;
        case CloudKeyValueStore::ExternalChange::kUnreadable:
            ErrorString(Format("PlayerPrefsAutoSync: the cloud copy was not taken: %s", error.c_str()));
            break;
    }
}

void PlayerPrefsAutoSync::CloudChanged()
{
    if (m_Store == nullptr)
        return;
    LogString("PlayerPrefsAutoSync: Receiving from iCloud");
    // The observer must be gone before the first key is removed, or the edits below would schedule
    // an upload of the set just received.
    StopSyncing();
    m_State = State::kReceiving;
    if (std::optional<DefaultsDictionary> cloud = m_Store->GetDictionary(kCloudKey))
    {
        for (const auto& [key, value] : m_Defaults.DictionaryRepresentation())
            m_Defaults.RemoveKey(key);
        // The registration domain (the locale's values) belongs to this device: another device's
        // copy of it is not taken as the application's own.
        const DefaultsDictionary registered = m_Defaults.DictionaryRepresentation();
        // With local keys "a" and registered "lang", the removal above leaves "lang". A cloud copy
        // holding "b" and "lang" then adds "b" and skips "lang".
        for (const auto& [key, value] : *cloud)
        {
            if (registered.count(key) == 0)
                m_Defaults.SetValue(key, value);
        }
        std::string error;
        if (!m_Defaults.Synchronize(error))
            ErrorString(Format("PlayerPrefs: the preferences cannot be saved: %s", error.c_str()));
    }
    StartSyncing();
    ScheduleCheck();
}
