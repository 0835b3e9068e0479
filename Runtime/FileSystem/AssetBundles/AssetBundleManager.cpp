/*
 * Maps bundle names, scene paths and scene names to the loaded bundle that holds them, and builds
 * the object id lists that asset requests need. Registration fills a sorted name vector and two
 * scene maps under the write lock, and lookups search them under the read lock. The constructor
 * hooks the manager into preload expansion and root marking, whose free functions come back
 * through the global instance. Bundles and requests are held as raw pointers and not owned, so
 * they have to be taken out before they are destroyed.
 */
#include "Runtime/FileSystem/AssetBundles/AssetBundleManager.h"

#include <algorithm>
#include <cstring>

#include "Runtime/FileSystem/Archive/ArchiveStorageReader.h"
#include "Runtime/FileSystem/AssetBundles/AssetBundle.h"
#include "Runtime/FileSystem/AssetBundles/AssetBundleLoadOperation.h"
#include "Runtime/FileSystem/Files/PathText.h"
#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Startup/StaticInstanceHolder.h"
#include "Runtime/Foundation/Text/StringCompare.h"
#include "Runtime/Foundation/Text/Format.h"
#include "Runtime/Foundation/Containers/EngineCallbackTable.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Serialization/Persistence/BuildSettings.h"
#include "Runtime/Objects/ObjectReachability.h"
#include "Runtime/Serialization/Persistence/PreloadList.h"

namespace
{
StaticInstanceHolder<AssetBundleManager> g_AssetBundleManager(MemoryLabel::Manager, 16, "AssetBundle", "AssetBundleManager",
                                                              kStaticInstanceCreateInInit);

// Depth of this thread's read holds of the registry taken by the preload expansion, so the owner
// lookups inside an expansion never take the lock a second time (a waiting writer would block the
// nested read while it waits for the first).
thread_local int t_ExpansionReadDepth = 0;

// Counts holds per thread: the first takes the lock (0 to 1), an inner one only raises the count
// (1 to 2), and the lock is released when the count is back at 0. It has to be destroyed on the
// thread that made it.
class ExpansionReadLock
{
public:
    explicit ExpansionReadLock(AssetBundleManager& manager) : m_Manager(manager)
    {
        if (t_ExpansionReadDepth++ == 0)
            m_Manager.GetLock().ReadLock();
    }
    ~ExpansionReadLock()
    {
        if (--t_ExpansionReadDepth == 0)
            m_Manager.GetLock().ReadUnlock();
    }
    ExpansionReadLock(const ExpansionReadLock&) = delete;
    ExpansionReadLock& operator=(const ExpansionReadLock&) = delete;

private:
    AssetBundleManager& m_Manager;
};

// Installed as the preload source lookup, so an expansion reaches other bundles by name through
// here. Inside an expansion the outer hold keeps the registry unchanged after this returns.
const PreloadEntrySource* LookupBundleByName(const core::string& name)
{
    AssetBundleManager* manager = GetAssetBundleManager();
    if (manager == nullptr)
        return nullptr;
    ExpansionReadLock lock(*manager);
    return manager->FindBundleByName(name.c_str());
}

// Compares an entry with a plain C string, so the binary searches need no temporary entry.
// Insertion and lookup must share this order.
bool NameLess(const std::pair<core::string, AssetBundle*>& entry, const char* name)
{
    return std::strcmp(entry.first.c_str(), name) < 0;
}

// What finished asset requests loaded stays while scripts still hold the requests.
void MarkRequestObjectsReachable(ObjectReachabilityMarker* collector)
{
    AssetBundleManager* manager = GetAssetBundleManager();
    if (manager == nullptr)
        return;
    // The ids are copied out first, so the registry lock is already released when marking starts.
    dynamic_array<int32_t> ids(MemoryLabel::TempAlloc);
    manager->CollectPendingRequestObjects(ids);
    for (int32_t id : ids)
        collector->MarkReachable(id);
}

AssetBundle* ResolveBundle(int32_t instanceID)
{
    if (instanceID == 0)
        return nullptr;
    LockObjectCreation();
    Object* object = FindRegisteredObject(instanceID);
    UnlockObjectCreation();
    return DynamicObjectCast<AssetBundle>(object);
}
} // namespace

AssetBundleManager* GetAssetBundleManager()
{
    return g_AssetBundleManager.Get();
}

// "Assets/Levels/Intro.tavix" gives "Intro".
core::string SceneNameFromPath(const core::string& path)
{
    return RemovePathExtension(GetLastPathComponent(path));
}

AssetBundleManager::AssetBundleManager()
{
    SetPreloadSourceLookup(&LookupBundleByName);
    EngineCallbackTable::Instance().unloadRootsCallbacks().Register(&MarkRequestObjectsReachable, nullptr, nullptr);
}

AssetBundleManager::~AssetBundleManager()
{
    EngineCallbackTable::Instance().unloadRootsCallbacks().Unregister(&MarkRequestObjectsReachable, nullptr);
    // Cleared only if it is still this function, so a lookup installed later by other code
    // survives.
    if (GetPreloadSourceLookup() == &LookupBundleByName)
        SetPreloadSourceLookup(nullptr);
}

void AssetBundleManager::RegisterBundle(AssetBundle* bundle)
{
    if (bundle == nullptr)
        return;
    // Collected before locking, to keep the exclusive hold short.
    std::vector<core::string> scenePaths;
    bundle->CollectScenePaths(scenePaths);
    ReadWriteLock::AutoWriteLock lock(m_Lock);
    if (!bundle->IsStreamedSceneAssetBundle())
    {
        const char* name = bundle->GetAssetBundleName();
        auto position = std::lower_bound(m_BundlesByName.begin(), m_BundlesByName.end(), name, NameLess);
        // For a taken name the newest bundle wins, whereas a taken scene path below stays with its
        // first bundle. Otherwise the insert position keeps the vector sorted: "b" goes before "c"
        // in "a", "c".
        if (position != m_BundlesByName.end() && position->first == name)
            position->second = bundle;
        else
            m_BundlesByName.insert(position, std::make_pair(core::string(name), bundle));
    }
    for (const core::string& path : scenePaths)
    {
        auto inserted = m_ScenesByPath.emplace(path, bundle);
        if (inserted.second)
        {
            // emplace leaves an existing name alone. With Assets/A/Intro and Assets/B/Intro from
            // two bundles, the first keeps the name "Intro" and the second is reached by its path.
            m_ScenesByName.emplace(SceneNameFromPath(path), bundle);
            continue;
        }
        WarningString(Format("Scene '%s' from AssetBundle '%s' is already registered with another AssetBundle '%s'.", path.c_str(),
                             bundle->GetName(), inserted.first->second->GetName()));
    }
}

void AssetBundleManager::UnregisterBundle(AssetBundle* bundle)
{
    if (bundle == nullptr)
        return;
    // The entries are found again through the bundle's own name and paths, so these must be the
    // same as at registration and the bundle must still be alive.
    std::vector<core::string> scenePaths;
    bundle->CollectScenePaths(scenePaths);
    ReadWriteLock::AutoWriteLock lock(m_Lock);
    if (!bundle->IsStreamedSceneAssetBundle())
    {
        const char* name = bundle->GetAssetBundleName();
        auto position = std::lower_bound(m_BundlesByName.begin(), m_BundlesByName.end(), name, NameLess);
        // Only this bundle's own entry: a refused duplicate must not drop the live bundle.
        if (position != m_BundlesByName.end() && position->first == name && position->second == bundle)
            m_BundlesByName.erase(position);
    }
    for (const core::string& path : scenePaths)
    {
        auto byPath = m_ScenesByPath.find(path);
        if (byPath != m_ScenesByPath.end() && byPath->second == bundle)
            m_ScenesByPath.erase(byPath);
        // Checked separately from the path, because the short name may belong to another bundle
        // that has a scene of the same name.
        auto byName = m_ScenesByName.find(SceneNameFromPath(path));
        if (byName != m_ScenesByName.end() && byName->second == bundle)
            m_ScenesByName.erase(byName);
    }
}

// Takes no lock itself, so the caller must hold it. The name must not be null, since it goes to
// strcmp.
AssetBundle* AssetBundleManager::FindBundleByName(const char* name)
{
    auto position = std::lower_bound(m_BundlesByName.begin(), m_BundlesByName.end(), name, NameLess);
    // lower_bound gives the first name not less than the one sought: "b" in "a", "c" lands on "c",
    // so equality still has to be tested.
    if (position == m_BundlesByName.end() || position->first != name)
        return nullptr;
    return position->second;
}

// A name without a slash is looked up as a short scene name, anything else as a path. scenePath is
// written only when a matching path is found.
AssetBundle* AssetBundleManager::FindSceneBundle(const core::string& sceneName, core::string& scenePath)
{
    if (sceneName.find('/') == core::string::npos)
    {
        auto found = m_ScenesByName.find(sceneName);
        if (found == m_ScenesByName.end())
            return nullptr;
        // The name map stores just the bundle, so the full path is recovered from the bundle's
        // container by comparing scene names without regard to case.
        for (const auto& entry : found->second->GetContainer())
        {
            if (CompareIgnoringCase(SceneNameFromPath(entry.first).c_str(), sceneName.c_str()) == 0)
            {
                scenePath = entry.first;
                break;
            }
        }
        return found->second;
    }
    static const char kExtension[] = ".tavix";
    // The length passed is 6, as sizeof also counts the terminating zero. A path lacking the
    // prefix or the extension is completed before the lookup.
    const bool fullPath = StartsWithPathIgnoringCase(sceneName, "Assets/") &&
                          EndsWithIgnoringCase(sceneName.c_str(), sceneName.size(), kExtension, sizeof(kExtension) - 1);
    auto found = m_ScenesByPath.find(fullPath ? sceneName : ToFullScenePath(sceneName));
    if (found == m_ScenesByPath.end())
        return nullptr;
    scenePath = found->first;
    return found->second;
}

bool AssetBundleManager::GetSceneFilePath(const core::string& sceneName, core::string& scenePath, core::string& filePath)
{
    {
        // A plain read lock that ignores the expansion count, so this must not be called from
        // within an expansion.
        ReadWriteLock::AutoReadLock lock(m_Lock);
        AssetBundle* bundle = FindSceneBundle(sceneName, scenePath);
        if (bundle == nullptr)
            return false;
        ArchiveStorageReader* reader = bundle->GetArchiveReader();
        if (reader == nullptr || !reader->HasDirectory() || reader->GetNodes().empty())
            return false;
        // Copied while locked. The path is then built from the copy without touching the bundle
        // again.
        filePath = reader->GetNodes()[0].path;
    }
    filePath = core::string("archive:/") + GetBundleDirectory(filePath);
    // For the scene "Assets/Levels/Intro.tavix" the last component is "BuildPlayer-Intro".
    filePath = JoinPath(filePath, core::string("BuildPlayer-") + SceneNameFromPath(sceneName));
    return true;
}

void AssetBundleManager::ExpandPreloadList(AssetBundle* bundle, const std::vector<core::string>& dependencies, dynamic_array<int32_t>& ids)
{
    // One hold spans the whole walk, including the name lookups it makes. The leading :: below
    // selects the free function, as the bare name would find this method.
    ExpansionReadLock lock(*this);
    ::ExpandPreloadList(bundle, dependencies, ids);
}

void AssetBundleManager::ExpandRequestList(int32_t bundleInstanceID, dynamic_array<int32_t>& ids)
{
    // Taken before the id is resolved, so no bundle can be registered or unregistered between
    // resolving and expanding.
    ExpansionReadLock lock(*this);
    AssetBundle* bundle = ResolveBundle(bundleInstanceID);
    if (bundle == nullptr)
    {
        WarningString("Asset bundle was already unloaded.");
        return;
    }
    ::ExpandPreloadList(bundle, bundle->GetDependencies(), ids);
}

void AssetBundleManager::CollectPendingRequestObjects(dynamic_array<int32_t>& out)
{
    ReadWriteLock::AutoReadLock lock(m_Lock);
    if (m_PendingRequests.empty())
        return;
    std::vector<int32_t> ids;
    for (AssetBundleRequestRecord* request : m_PendingRequests)
    {
        // Requests still running contribute nothing.
        if (!request->IsRequestDone())
            continue;
        ids.insert(ids.end(), request->GetObjectsToLoad().begin(), request->GetObjectsToLoad().end());
        ids.insert(ids.end(), request->GetNeededObjects().begin(), request->GetNeededObjects().end());
    }
    // Sorting brings duplicates together for unique: 7, 3, 7 becomes 3, 7. Ids already in out are
    // neither compared nor removed.
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    for (int32_t id : ids)
        out.push_back(id);
}

// The pointer is dereferenced during later collections, so the request must be removed before it
// dies. Adding it twice keeps one entry.
void AssetBundleManager::AddPendingRequest(AssetBundleRequestRecord* request)
{
    ReadWriteLock::AutoWriteLock lock(m_Lock);
    m_PendingRequests.insert(request);
}

void AssetBundleManager::RemovePendingRequest(AssetBundleRequestRecord* request)
{
    ReadWriteLock::AutoWriteLock lock(m_Lock);
    m_PendingRequests.erase(request);
}

