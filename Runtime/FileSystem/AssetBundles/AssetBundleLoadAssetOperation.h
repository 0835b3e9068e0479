#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "Runtime/FileSystem/AssetBundles/AssetBundle.h"
#include "Runtime/FileSystem/AssetBundles/AssetBundleManager.h"
#include "Runtime/Serialization/Persistence/LoadOperation.h"
#include "Runtime/Objects/ScriptingTypes.h"

// An asset request against a loaded bundle: the container entries asked for, loaded on the preload
// manager's thread together with what their preload ranges and the bundle's dependencies name. It is
// listed with the bundle registry from creation to destruction, so once done the unused-asset sweep
// keeps its objects while a script still holds the request.
class AssetBundleLoadAssetOperation : public LoadOperation, public AssetBundleRequestRecord
{
public:
    // requestedClass is a script class (classes are metadata, never collected).
    AssetBundleLoadAssetOperation(const AssetBundle& bundle, ScriptingClass* requestedClass);
    ~AssetBundleLoadAssetOperation() override;

    // Loading thread: expands the selected assets through the registry, then loads them.
    void Perform() override;

    // Main thread: expands and loads the selected assets at once, for results asked before the
    // queue got there. The queued load still runs later and finds them loaded.
    void CompleteRequestNow();

    void AddSelectedEntry(const core::string& path, const AssetInfo& info);
    const AssetBundle::Container& GetSelectedEntries() const { return m_Selected; }
    int32_t GetBundleInstanceID() const { return m_BundleInstanceID; }
    ScriptingClass* GetRequestedClass() const { return m_RequestedClass; }

    bool IsRequestDone() const override { return GetState() == kComplete; }
    // Set at creation and never changed.
    const dynamic_array<int32_t>& GetObjectsToLoad() const override { return m_ObjectsToLoad; }
    // Written by Perform; read only once the request is done.
    const dynamic_array<int32_t>& GetNeededObjects() const override { return m_NeededObjects; }

private:
    int32_t m_BundleInstanceID;
    ScriptingClass* m_RequestedClass;
    AssetBundle::Container m_Selected;
    dynamic_array<int32_t> m_ObjectsToLoad{MemoryLabel::DynamicArray};
    dynamic_array<int32_t> m_NeededObjects{MemoryLabel::DynamicArray};
};

// Selects the container entries whose path equals path ignoring ASCII case (every entry for an empty
// path), registers the request and queues it on the preload manager. Returned with the caller's
// one reference.
AssetBundleLoadAssetOperation* CreateAssetBundleRequest(const AssetBundle& bundle, const core::string& path, ScriptingClass* requestedClass);
