/*
 * Takes a loaded bundle apart in dependency order: objects first, then file streams, the bundle
 * object, the mounted archive and last the data on disk. The serialized files among the archive's
 * nodes are turned into mounted paths, and those paths drive the calls to the persistence layer.
 * Whatever is needed after the bundle object dies is fetched beforehand.
 */
#include "Runtime/Player/AssetBundleUnload.h"

#include <vector>

#include "Runtime/FileSystem/Archive/ArchiveStorageReader.h"
#include "Runtime/FileSystem/Archive/AssetBundleFileSystem.h"
#include "Runtime/FileSystem/AssetBundles/AssetBundle.h"
#include "Runtime/FileSystem/AssetBundles/AssetBundleLoadOperation.h"
#include "Runtime/FileSystem/AssetBundles/AssetBundleManager.h"
#include "Runtime/FileSystem/FileSystem.h"
#include "Runtime/FileSystem/Files/PathOperations.h"
#include "Runtime/FileSystem/Files/PathText.h"
#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Player/CachingManager.h"
#include "Runtime/Serialization/Persistence/PersistentManagerImpl.h"

void UnloadAssetBundle(AssetBundle* bundle, bool unloadAllLoadedObjects)
{
    if (bundle == nullptr)
        return;
    if (AssetBundleManager* bundles = GetAssetBundleManager())
        bundles->UnregisterBundle(bundle);
    ArchiveStorageReader* reader = bundle->GetArchiveReader();
    if (reader == nullptr)
    {
        LogMessage("Resource file has already been unloaded.", 0, TAVIX_LOG_FILE, __LINE__, kLogModeError, 0, 0, 0);
        return;
    }
    // Copied now because the bundle is destroyed before its data location is given back.
    const core::string dataLocation = bundle->GetDataLocation();
    const bool cached = bundle->IsDataLocationCached();
    const ArchiveNodeList& nodes = reader->GetNodes();
    const core::string mountPoint = core::string("archive:/") + (nodes.empty() ? core::string() : GetBundleDirectory(nodes[0].path));
    std::vector<core::string> paths;
    for (const ArchiveNode& node : nodes)
        if ((node.flags & kArchiveNodeSerializedFile) != 0)
            paths.push_back(JoinPath(mountPoint, node.path));

    PathNamePersistentManager* manager = GetPathNamePersistentManager();
    const int32_t bundleID = bundle->GetInstanceID();
    for (const core::string& path : paths)
    {
        if (unloadAllLoadedObjects)
        {
            dynamic_array<int32_t> ids(MemoryLabel::TempAlloc);
            manager->CollectLoadedInstanceIDsOfFile(path.c_str(), ids);
            LockObjectCreation();
            for (int32_t id : ids)
            {
                if (id == bundleID)
                    continue; // destroyed below, after its files
                // Looked up afresh for each id, since destroying an earlier object may already
                // have removed this one.
                if (Object* object = FindRegisteredObject(id))
                    DestroyWithoutLocking(object);
            }
            UnlockObjectCreation();
        }
        // Closed while the archive is still mounted, because the stream's path lies inside it.
        manager->UnloadStream(path.c_str());
    }
    // From here only the local pointer leads to the reader, which still has to be unmounted and
    // released.
    bundle->SetArchiveReader(nullptr);
    DestroyObjectByInstanceID(bundleID);
    for (const core::string& path : paths)
        manager->ForgetFileMappings(path.c_str());

    GetAssetBundleFileSystem()->RemoveArchive(reader);
    reader->Release();

    if (!dataLocation.empty())
    {
        if (cached)
        {
            // The cached files stay on disk; Cache::EvictOne may delete the folder once it has
            // left the in-use set.
            GetCachingManager().RemoveInUse(dataLocation);
        }
        else
        {
            RemovePath(dataLocation);
            if (GetFileSystem() != nullptr)
                GetFileSystem()->ReleaseMemoryFileSystem();
        }
    }
}
