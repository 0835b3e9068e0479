#pragma once

#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "Runtime/Foundation/Containers/String.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Hash/EngineStringHash.h"
#include "Runtime/Foundation/Threads/ReadWriteLock.h"

class AssetBundle;

// Pending asset requests, as far as the registry needs them (AssetBundleLoadAssetOperation).
class AssetBundleRequestRecord
{
public:
    virtual ~AssetBundleRequestRecord() = default;
    virtual bool IsRequestDone() const = 0;
    virtual const dynamic_array<int32_t>& GetObjectsToLoad() const = 0;
    virtual const dynamic_array<int32_t>& GetNeededObjects() const = 0;
};

// The registry of loaded asset bundles: non-scene bundles by bundle name, scenes of scene bundles by
// path and by name. Answers which bundle holds a scene, what must load with a list of assets, and
// which objects unfinished requests still need. Guarded by one reader-writer lock; the preload
// expansion takes it for reading once per expansion, never nested on one thread.
class AssetBundleManager
{
public:
    AssetBundleManager();
    ~AssetBundleManager();

    void RegisterBundle(AssetBundle* bundle);
    // Removes only entries that hold this bundle: a refused or replaced bundle leaves the live
    // bundle of the same name registered. Null is ignored.
    void UnregisterBundle(AssetBundle* bundle);
    // Null when no registered non-scene bundle has the name.
    AssetBundle* FindBundleByName(const char* name);
    bool GetSceneFilePath(const core::string& sceneName, core::string& scenePath, core::string& filePath);
    // Under the caller's read lock.
    AssetBundle* FindSceneBundle(const core::string& sceneName, core::string& scenePath);

    void ExpandPreloadList(AssetBundle* bundle, const std::vector<core::string>& dependencies, dynamic_array<int32_t>& ids);
    void ExpandRequestList(int32_t bundleInstanceID, dynamic_array<int32_t>& ids);
    void CollectPendingRequestObjects(dynamic_array<int32_t>& out);
    void AddPendingRequest(AssetBundleRequestRecord* request);
    void RemovePendingRequest(AssetBundleRequestRecord* request);

    ReadWriteLock& GetLock() { return m_Lock; }

private:
    using SceneMap = std::unordered_map<core::string, AssetBundle*, EngineStringHash>;

    // Sorted by strcmp of the names.
    std::vector<std::pair<core::string, AssetBundle*>> m_BundlesByName;
    std::unordered_set<AssetBundleRequestRecord*> m_PendingRequests;
    SceneMap m_ScenesByPath;
    SceneMap m_ScenesByName;
    ReadWriteLock m_Lock;
};

AssetBundleManager* GetAssetBundleManager();

// The scene name of a scene path: its last component without the extension.
core::string SceneNameFromPath(const core::string& path);
