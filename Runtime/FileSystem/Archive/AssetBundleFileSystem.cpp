/*
 * Binds paths under one prefix to other handlers. ResolveEntry strips the prefix and looks in the
 * redirect table first, then turns to the archive file system, and to the local file system when
 * no archive file system exists. AddArchive and RemoveArchive drive the mount: adding mounts
 * before it tries the reader, and a failed add or a removal ends in UnmountIfEmpty. One lazily
 * created instance is shared through GetAssetBundleFileSystem.
 */
#include "Runtime/FileSystem/Archive/AssetBundleFileSystem.h"

#include <cstring>

#include "Runtime/FileSystem/Archive/ArchiveFileSystem.h"
#include "Runtime/FileSystem/FileEntryData.h"
#include "Runtime/FileSystem/FileSystem.h"
#include "Runtime/FileSystem/Files/PathText.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Startup/InitCleanup.h"

namespace
{
AssetBundleFileSystem* g_AssetBundleFileSystem = nullptr;

void DestroyAssetBundleFileSystem(void*)
{
    TAVIX_DELETE(g_AssetBundleFileSystem, MemoryLabel::File);
    // Cleared so that a later GetAssetBundleFileSystem builds a new instance instead of returning
    // the deleted one.
    g_AssetBundleFileSystem = nullptr;
}

InitCleanupRegistrar g_AssetBundleFileSystemCleanup(nullptr, &DestroyAssetBundleFileSystem, 0);
} // namespace

AssetBundleFileSystem* GetAssetBundleFileSystem()
{
    if (g_AssetBundleFileSystem == nullptr)
        g_AssetBundleFileSystem = TAVIX_NEW(AssetBundleFileSystem, MemoryLabel::File, "archive:/");
    return g_AssetBundleFileSystem;
}

AssetBundleFileSystem::AssetBundleFileSystem(const char* prefix)
    : m_Redirects(0, EngineStringHash(), std::equal_to<core::string>(),
                  DenseHashAllocator<std::pair<const core::string, core::string>>(MemoryLabel::File)),
      m_Prefix(prefix != nullptr ? prefix : "")
{
    // dense_hash_map needs its empty key before the first insert and its deleted key before any
    // erase. Both values are reserved from here on, so AddRedirect turns them away.
    m_Redirects.set_empty_key(core::string());
    m_Redirects.set_deleted_key(core::string("<>"));
}

AssetBundleFileSystem::~AssetBundleFileSystem()
{
    if (m_Mounted)
    {
        if (FileSystem* fileSystem = GetFileSystem())
            fileSystem->Unmount(this);
    }
    if (m_ArchiveFileSystem != nullptr)
        TAVIX_DELETE(m_ArchiveFileSystem, MemoryLabel::File);
}

bool AssetBundleFileSystem::HandlesPath(const char* path)
{
    // A case-sensitive comparison of the prefix length only: with the nine characters of
    // "archive:/", "archive:/a/b" matches and "archive:x" does not.
    return std::strncmp(path, m_Prefix.c_str(), m_Prefix.size()) == 0;
}

bool AssetBundleFileSystem::IsAbsolute(const char* path)
{
    return HandlesPath(path);
}

core::string AssetBundleFileSystem::ToAbsolute(const char* path)
{
    if (IsAbsolute(path))
        return core::string(path);
    return JoinPath(m_Prefix, core::string(path));
}

void AssetBundleFileSystem::ResolveEntry(FileEntryData& entry)
{
    const char* rest = entry.GetPath();
    if (HandlesPath(rest))
    {
        rest += m_Prefix.size();
        while (*rest == '/')
            ++rest;
    }
    auto redirect = m_Redirects.find(core::string(rest));
    if (redirect != m_Redirects.end())
    {
        // Copied so that cutting it to kMaxFilePathLength leaves the stored redirect whole.
        core::string target = redirect->second;
        if (target.size() > kMaxFilePathLength)
            target.resize(kMaxFilePathLength);
        entry.RewritePath(target.c_str());
        FileSystem* fileSystem = GetFileSystem();
        if (fileSystem != nullptr)
        {
            // The handler is chosen anew from the rewritten path, so a target may lie outside this
            // prefix.
            fileSystem->FindHandler(entry.GetPath())->ResolveEntry(entry);
            return;
        }
    }
    // An entry without a redirect arrives here with its full path, prefix included; only the
    // lookup key was stripped.
    if (m_ArchiveFileSystem != nullptr)
    {
        m_ArchiveFileSystem->ResolveEntry(entry);
        return;
    }
    if (FileSystem* fileSystem = GetFileSystem())
        fileSystem->GetLocalFileSystem()->ResolveEntry(entry);
}

void AssetBundleFileSystem::AddRedirect(const core::string& path, const core::string& target)
{
    // The two marker keys cannot be stored.
    if (path.empty() || path == "<>")
        return;
    // Adding the same path again replaces its target.
    m_Redirects[path] = target;
}

void AssetBundleFileSystem::MountSelf()
{
    if (m_Mounted)
        return;
    if (FileSystem* fileSystem = GetFileSystem())
        fileSystem->Mount(this);
    m_Mounted = true;
}

void AssetBundleFileSystem::UnmountIfEmpty()
{
    // Redirects alone keep the handler mounted, even after the last archive is gone.
    if (!m_Mounted || !m_Redirects.empty() || m_ArchiveFileSystem == nullptr || m_ArchiveFileSystem->HasArchives())
        return;
    if (FileSystem* fileSystem = GetFileSystem())
        fileSystem->Unmount(this);
    m_Mounted = false;
}

bool AssetBundleFileSystem::AddArchive(ArchiveStorageReader* reader)
{
    MountSelf();
    // Created once and kept when the last archive leaves, so a later add reuses it; the destructor
    // deletes it.
    if (m_ArchiveFileSystem == nullptr)
        m_ArchiveFileSystem = TAVIX_NEW(ArchiveFileSystem, MemoryLabel::File, m_Prefix.c_str());
    const bool result = m_ArchiveFileSystem->AddArchive(reader);
    // Undoes the mount made above, unless other archives or redirects still need it.
    if (!result)
        UnmountIfEmpty();
    return result;
}

void AssetBundleFileSystem::RemoveArchive(ArchiveStorageReader* reader)
{
    if (m_ArchiveFileSystem == nullptr)
        return;
    m_ArchiveFileSystem->RemoveArchive(reader);
    UnmountIfEmpty();
}
