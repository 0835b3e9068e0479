#include "Runtime/FileSystem/AssetBundles/AssetBundleLoadAssetOperation.h"

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Text/StringCompare.h"
#include "Runtime/Objects/InstanceIDMap.h"

AssetBundleLoadAssetOperation::AssetBundleLoadAssetOperation(const AssetBundle& bundle, ScriptingClass* requestedClass)
    : m_BundleInstanceID(bundle.GetInstanceID()), m_RequestedClass(requestedClass)
{
    SetDebugName(core::string("AssetBundle request ") + bundle.GetName());
}

AssetBundleLoadAssetOperation::~AssetBundleLoadAssetOperation()
{
    if (AssetBundleManager* manager = GetAssetBundleManager())
        manager->RemovePendingRequest(this);
}

void AssetBundleLoadAssetOperation::AddSelectedEntry(const core::string& path, const AssetInfo& info)
{
    m_Selected.emplace_back(path, info);
    m_ObjectsToLoad.push_back(info.asset.GetInstanceID());
}

void AssetBundleLoadAssetOperation::Perform()
{
    dynamic_array<int32_t> ids(m_ObjectsToLoad);
    if (AssetBundleManager* manager = GetAssetBundleManager())
        manager->ExpandRequestList(m_BundleInstanceID, ids);
    m_NeededObjects = ids;
    SetInstanceIDs(ids.data(), ids.size());
    LoadOperation::Perform();
}

void AssetBundleLoadAssetOperation::CompleteRequestNow()
{
    // A copy: the loading thread may be expanding the same request at this moment.
    dynamic_array<int32_t> ids(m_ObjectsToLoad);
    if (AssetBundleManager* manager = GetAssetBundleManager())
        manager->ExpandRequestList(m_BundleInstanceID, ids);
    for (int32_t id : ids)
        FindOrLoadPersistentObject(id);
}

AssetBundleLoadAssetOperation* CreateAssetBundleRequest(const AssetBundle& bundle, const core::string& path, ScriptingClass* requestedClass)
{
    AssetBundleLoadAssetOperation* request =
        TAVIX_NEW(AssetBundleLoadAssetOperation, MemoryLabel::Serialization, bundle, requestedClass);
    for (const auto& entry : bundle.GetContainer())
    {
        if (path.empty() || CompareIgnoringCase(entry.first.c_str(), path.c_str()) == 0)
            request->AddSelectedEntry(entry.first, entry.second);
    }
    if (AssetBundleManager* manager = GetAssetBundleManager())
        manager->AddPendingRequest(request);
    GetPreloadManager().AddToQueue(request);
    return request;
}
