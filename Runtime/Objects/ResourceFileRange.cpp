/*
 * Serializes a file range and turns it into an asynchronous read command.
 * PrepareResourceFileRangeRead passes the stored path through ResolveResourceFileRangePath, and
 * the command is filled only when that accepts it. Nothing is read here; the filled command is the
 * result.
 */
#include "Runtime/Objects/ResourceFileRange.h"

#include "Runtime/FileSystem/FileSystem.h"
#include "Runtime/FileSystem/Files/PathResolution.h"
#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Text/Format.h"
#include "Runtime/FileSystem/AsyncReadManager.h"
#include "Runtime/Serialization/RecordTransfers.h"
#include "Runtime/Serialization/TransferBackendDefinitions.h"

template <class TransferFunction>
void ResourceFileRange::Transfer(TransferFunction& transfer)
{
    // The order of the fields and the alignment after the variable-length path are part of the
    // stored layout.
    transfer.Transfer(m_Source, "m_Source");
    TransferAlign(transfer);
    transfer.Transfer(m_Offset, "m_Offset");
    transfer.Transfer(m_Size, "m_Size");
}

// The template's body is in this source file, so each backend is instantiated here for other files
// to link against.
#define TAVIX_INSTANTIATE_RESOURCE_RANGE_TRANSFER(Arg, Backend) template void ResourceFileRange::Transfer<Backend>(Backend&);
TAVIX_TRANSFER_BACKENDS(TAVIX_INSTANTIATE_RESOURCE_RANGE_TRANSFER, )
#undef TAVIX_INSTANTIATE_RESOURCE_RANGE_TRANSFER
TAVIX_IMPLEMENT_JSON_TRANSFER(ResourceFileRange)

namespace
{
// Compares whole components: "a/../b" and ".." match, "a..b" and "..." do not.
bool HasParentComponent(const core::string& path)
{
    size_t start = 0;
    while (start <= path.size())
    {
        size_t end = path.find('/', start);
        if (end == core::string::npos)
            end = path.size();
        if (end - start == 2 && path[start] == '.' && path[start + 1] == '.')
            return true;
        start = end + 1;
    }
    return false;
}

// Whether path lies strictly inside folder (on a '/' boundary, so "/data2/x" is not inside "/data").
bool IsInsideFolder(const core::string& path, core::string folder)
{
    if (folder.empty())
        return false;
    if (folder.back() != '/')
        folder.push_back('/');
    return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0;
}

bool IsClaimedByMountedHandler(const core::string& path)
{
    FileSystem* fileSystem = GetFileSystem();
    if (fileSystem == nullptr)
        return false;
    const FileSystemHandler* handler = fileSystem->FindHandler(path.c_str());
    // The root handler and the local file system do not count as a mounted archive.
    return handler != nullptr && handler != fileSystem->GetRootHandler() && handler != fileSystem->GetLocalFileSystem();
}

void ReportOutsideDataFolder(const core::string& source)
{
    ErrorString(Format("Streamed resource path '%s' is outside the data folder and mounted archives; it is not read",
                       source.c_str()));
}
}

bool ResolveResourceFileRangePath(const core::string& source, core::string& resolved)
{
    if (source.empty())
        return false;
    // Comes before the folder test, which only compares text: "/data/../x" begins with "/data/"
    // and would pass it.
    if (HasParentComponent(source))
    {
        ReportOutsideDataFolder(source);
        return false;
    }
    if (source[0] == '/')
    {
        // A local absolute path: only inside the data folder (the current folder in the player) or
        // under the mount point of a mounted archive.
        if (!IsInsideFolder(source, GetCurrentDirectory()) && !IsClaimedByMountedHandler(source))
        {
            ReportOutsideDataFolder(source);
            return false;
        }
        resolved = source;
        return true;
    }
    // Either a mounted archive claims it (kept as it is) or it is relative to the data folder.
    resolved = ResolveFileSystemPath(source);
    // Success says nothing about whether the file exists.
    return true;
}

bool PrepareResourceFileRangeRead(const ResourceFileRange& range, void* buffer, AsyncReadCommand& command)
{
    core::string path;
    // On failure the command stays untouched. An empty source fails without a log entry, the other
    // refusals report an error.
    if (!ResolveResourceFileRangePath(range.m_Source, path))
        return false;
    command.path = path;
    command.buffer = buffer;
    command.offset = range.m_Offset;
    command.size = range.m_Size;
    command.kind = AsyncReadCommand::kAsyncRead;
    return true;
}
