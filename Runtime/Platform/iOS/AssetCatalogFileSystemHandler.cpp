/*
 * Serves read-only files out of the shell's named data. Open loads the whole asset into a state
 * object attached to the entry, reads and seeks then work on that memory, and Close frees it.
 * Exists, and Size for an entry that is not open, ask the shell by name instead. One handler
 * instance is mounted for the process, and mount and unmount use its pointer to tell whether there
 * is work to do.
 */
#include "Runtime/Platform/iOS/AssetCatalogFileSystemHandler.h"

#include <cstring>

#include "Platform/Shell/ShellNamedData.h"
#include "Runtime/FileSystem/FileEntryData.h"
#include "Runtime/FileSystem/FileSystem.h"
#include "Runtime/FileSystem/Files/PathText.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"

namespace
{
constexpr const char* kAssetCatalogPrefix = "res:";

// What an open entry holds.
struct AssetCatalogOpenFile
{
    ShellNamedDataBytes asset;
    uint64_t length = 0;
    uint64_t position = 0;
};

// Gives null both for an entry without state and for a state without bytes, so callers need a
// single test.
AssetCatalogOpenFile* OpenStateOf(FileEntryData& entry)
{
    auto* state = static_cast<AssetCatalogOpenFile*>(entry.GetFile());
    return state != nullptr && state->asset != nullptr ? state : nullptr;
}

AssetCatalogFileSystemHandler* g_Handler = nullptr;
} // namespace

AssetCatalogFileSystemHandler::AssetCatalogFileSystemHandler(const char* prefix) : m_Prefix(prefix != nullptr ? prefix : "")
{
}

core::string AssetCatalogFileSystemHandler::AssetNameOf(const char* path) const
{
    const char* name = path;
    for (size_t i = 0; i < m_Prefix.size() && *name == m_Prefix[i]; ++i)
        ++name;
    while (*name == '/')
        ++name;
    return core::string(name);
}

bool AssetCatalogFileSystemHandler::Open(FileEntryData& entry, FileOpenMode mode, uint32_t)
{
    if (mode != kFileOpenModeRead)
        return false;
    // Loaded before anything is allocated or set, so a missing asset leaves the entry as it was.
    ShellNamedDataBytes asset = ShellLoadNamedData(AssetNameOf(entry.GetPath()).c_str());
    if (asset == nullptr)
        return false;
    AssetCatalogOpenFile* state = TAVIX_NEW(AssetCatalogOpenFile, MemoryLabel::File);
    // The length is taken before the move, after which asset must not be read.
    state->length = asset->size();
    state->asset = std::move(asset);
    entry.SetHandler(this);
    entry.SetAccessorHandler(this);
    entry.SetFile(state);
    return true;
}

bool AssetCatalogFileSystemHandler::ReadAt(FileEntryData& entry, uint64_t position, uint64_t size, void* destination, uint64_t* read)
{
    AssetCatalogOpenFile* state = OpenStateOf(entry);
    if (state == nullptr)
        return false;
    uint64_t count = 0;
    // This test also keeps the subtraction below from wrapping. With length 10, a read of 5 at
    // position 8 gives 2 bytes and leaves the position at 10.
    if (position <= state->length)
    {
        // n = length - position when the request runs past the end (no overflow: compared by subtraction).
        count = size > state->length - position ? state->length - position : size;
        // For a count of 0 the destination is not touched, yet the read still succeeds.
        if (count > 0)
            std::memcpy(destination, state->asset->data() + position, static_cast<size_t>(count));
    }
    if (read != nullptr)
        *read = count;
    // Positioned reads move the position too, so a following Read goes on from where this one
    // ended.
    state->position = position + count;
    return true;
}

bool AssetCatalogFileSystemHandler::Read(FileEntryData& entry, uint64_t size, void* destination, uint64_t* read)
{
    AssetCatalogOpenFile* state = OpenStateOf(entry);
    return state != nullptr && ReadAt(entry, state->position, size, destination, read);
}

bool AssetCatalogFileSystemHandler::Close(FileEntryData& entry)
{
    // Takes the raw pointer rather than OpenStateOf, so a state without bytes would be freed as
    // well. A second Close finds null and returns false.
    auto* state = static_cast<AssetCatalogOpenFile*>(entry.GetFile());
    if (state == nullptr)
        return false;
    TAVIX_DELETE(state, MemoryLabel::File);
    entry.SetFile(nullptr);
    entry.SetError(kFileErrorNone);
    return true;
}

bool AssetCatalogFileSystemHandler::Seek(FileEntryData& entry, int64_t offset, SeekOrigin origin)
{
    AssetCatalogOpenFile* state = OpenStateOf(entry);
    if (state == nullptr)
        return false;
    // Worked with length 10 and position 4: current with -6 wraps to a huge value and fails, end
    // with 3 gives 7, and end with -1 gives 11 and fails. A target of exactly 10 is allowed, and
    // the next Read there returns 0 bytes.
    uint64_t target;
    switch (origin)
    {
    case kSeekBegin: target = static_cast<uint64_t>(offset); break;
    case kSeekCurrent: target = state->position + static_cast<uint64_t>(offset); break;
    case kSeekEnd: target = state->length - static_cast<uint64_t>(offset); break;
    default: state->position = 0; return true;
    }
    // Compared unsigned: a negative target wraps above the length and fails.
    if (target > state->length)
        return false;
    state->position = target;
    return true;
}

uint64_t AssetCatalogFileSystemHandler::Position(FileEntryData& entry)
{
    AssetCatalogOpenFile* state = OpenStateOf(entry);
    return state != nullptr ? state->position : 0;
}

uint64_t AssetCatalogFileSystemHandler::Size(FileEntryData& entry)
{
    if (AssetCatalogOpenFile* state = OpenStateOf(entry))
        return state->length;
    uint64_t length = 0;
    return ShellNamedDataLength(AssetNameOf(entry.GetPath()).c_str(), length) ? length : 0;
}

bool AssetCatalogFileSystemHandler::HandlesPath(const char* path)
{
    // An empty prefix matches every non-null path, since zero characters are compared.
    return path != nullptr && std::strncmp(path, m_Prefix.c_str(), m_Prefix.size()) == 0;
}

core::string AssetCatalogFileSystemHandler::ToAbsolute(const char* path)
{
    return JoinPath(m_Prefix, core::string(path != nullptr ? path : ""));
}

bool AssetCatalogFileSystemHandler::IsAbsolute(const char* path)
{
    return HandlesPath(path);
}

void AssetCatalogFileSystemHandler::ResolveEntry(FileEntryData& entry)
{
    // Only attaches the handler; the bytes are not loaded until Open.
    entry.SetHandler(this);
    entry.SetAccessorHandler(this);
}

bool AssetCatalogFileSystemHandler::Exists(FileEntryData& entry)
{
    uint64_t length = 0;
    // Asks the shell only for the length, which is discarded, so the answer does not depend on
    // whether the entry is open.
    return ShellNamedDataLength(AssetNameOf(entry.GetPath()).c_str(), length);
}

void MountAssetCatalogFileSystem()
{
    if (g_Handler != nullptr)
        return;
    g_Handler = TAVIX_NEW(AssetCatalogFileSystemHandler, MemoryLabel::Permanent, kAssetCatalogPrefix);
    if (FileSystem* fileSystem = GetFileSystem())
        fileSystem->Mount(g_Handler);
}

void UnmountAssetCatalogFileSystem()
{
    if (g_Handler == nullptr)
        return;
    // Unmounted before it is deleted, so the file system is not left with a pointer to freed
    // memory. Clearing g_Handler afterwards lets a later mount make a new one.
    if (FileSystem* fileSystem = GetFileSystem())
        fileSystem->Unmount(g_Handler);
    TAVIX_DELETE(g_Handler, MemoryLabel::Permanent);
    g_Handler = nullptr;
}
