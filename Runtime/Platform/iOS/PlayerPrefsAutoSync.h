#pragma once

#include <memory>
#include <string>

#include "Platform/Shell/RunLoop.h"

class CloudKeyValueStore;
class UserDefaults;

// Mirrors the whole user defaults dictionary to the cloud key-value store under "PlayerPrefs" and
// takes the cloud's copy back when another device changes it. A local change replaces the whole
// cloud entry after a quiet period of kUploadDelaySeconds (a burst of changes makes one upload); an
// external change replaces the whole local set, with the defaults' observation suspended meanwhile.
// No per-key merge, no comparison of times. Runs on the run loop of the main thread.
class PlayerPrefsAutoSync
{
public:
    static constexpr double kUploadDelaySeconds = 1.0;
    // How often the store's file is checked for another device's change.
    static constexpr double kExternalCheckSeconds = 1.0;
    static constexpr const char* kCloudKey = "PlayerPrefs";

    enum class State
    {
        kNotStarted,
        kUnsupported, // no store configured
        kDisabled,    // a store, but none usable for this application
        kSyncing,
        kReceiving, // observation suspended while the cloud copy is written
    };

    PlayerPrefsAutoSync(UserDefaults& defaults, ShellRunLoop& runLoop);
    ~PlayerPrefsAutoSync();
    PlayerPrefsAutoSync(const PlayerPrefsAutoSync&) = delete;
    PlayerPrefsAutoSync& operator=(const PlayerPrefsAutoSync&) = delete;

    // Logs that the sync is loaded (before launching).
    static void Load();
    // Starts on launch, taking a cloud copy newer than the local preferences. storeFolder: the folder shared by the store's devices (empty: no store, logged
    // as not supported); the store file is "<storeFolder>/<bundleIdentifier>.json". A folder that
    // cannot be made, or no bundle identifier, is a disabled store (logged).
    void Start(const std::string& storeFolder, const std::string& bundleIdentifier);

    void StartSyncing();
    void StopSyncing();
    // A change of the defaults: restarts the quiet period of the upload.
    void PlayerPrefsChanged();
    // Sends the whole defaults dictionary now.
    void SyncToCloud();
    // Looks for another device's change and takes it when there is one.
    void CheckCloud();
    // The store was changed from outside: the local set becomes the cloud's copy.
    void CloudChanged();

    State GetState() const { return m_State; }
    bool HasPendingUpload() const { return m_UploadTimer != 0; }
    CloudKeyValueStore* GetStore() const { return m_Store.get(); }

    // The folder the player's store lives in: "$XDG_DATA_HOME/tavix3d/cloud" (else
    // "$HOME/.local/share/tavix3d/cloud"); empty when neither is set.
    static std::string DefaultStoreFolder();

private:
    void ScheduleCheck();
    // The store holds a copy written after the local preferences were last saved (or none are).
    bool CloudCopyIsNewer() const;

    UserDefaults& m_Defaults;
    ShellRunLoop& m_RunLoop;
    std::unique_ptr<CloudKeyValueStore> m_Store;
    State m_State = State::kNotStarted;
    int m_Observer = 0;
    ShellRunLoop::TimerId m_UploadTimer = 0;
    ShellRunLoop::TimerId m_CheckTimer = 0;
};
