/*
 * Locates, opens and decodes the GI data files. Each typed reader supplies an extension, whether
 * the platform belongs in the name, and a content function; ReadGIFile then builds the relative
 * name, has OpenGIFile find the file, and runs the content function on a stream over it. The
 * decoded object leaves through the out pointer, and content functions that build objects here
 * free them again when the data is cut short.
 */
#include "Runtime/GI/Realtime/GIDataFiles.h"

#include <cstring>

#include "Platform/GIKit/GIKitFraming.h"
#include "Runtime/FileSystem/FileAccessor.h"
#include "Runtime/FileSystem/Files/PathResolution.h"
#include "Runtime/FileSystem/Files/PathText.h"
#include "Runtime/Foundation/Hash/SpookyHash.h"
#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Text/Format.h"
#include "Runtime/GI/Realtime/TavixGeoStream.h"

namespace
{
constexpr const char* kArchivePrefix = "archive:/";
constexpr const char* kLightmapsFolder = "Lightmaps";
// The radiosity core's third section is for the offline tools only.
constexpr uint32_t kSystemCoreSectionMask = 0x4;

// The folder alone decides: under an absolute folder the joined path is used unchanged, any other
// goes through ResolveFileSystemPath.
core::string GIFilePath(const core::string& folder, const core::string& name)
{
    const core::string path = JoinPath(folder, name);
    return IsAbsoluteFileSystemPath(folder) ? path : ResolveFileSystemPath(path);
}

bool OpenForReading(FileAccessor& accessor, const core::string& path)
{
    return accessor.Open(FileEntryData(path.c_str()), kFileOpenModeRead, 0);
}

// The common road of the eight readers: name, open, read through a stream, report.
template <class T>
bool ReadGIFile(T** out, const core::string& folder, const Hash128& hash, int platform, bool quiet, const char* extension,
                bool withPlatform, T* (*readContent)(GIKit::IGeoStream&))
{
    // The platform name goes behind the extension, so "rsc" with platform -1 becomes "rsc.neo".
    core::string fullExtension(extension);
    if (withPlatform)
        fullExtension = Format("%s.%s", extension, GetGIDataPlatformName(platform));
    const core::string name = GetGIFileName(hash, fullExtension.c_str());
    FileAccessor accessor;
    if (!OpenGIFile(accessor, folder, name, quiet))
        return false;
    // The accessor and stream are locals, so readContent has to take everything it needs from the
    // file before it returns.
    TavixGeoStream stream(accessor);
    // From here *out is written even when the result is null, whereas a failed open leaves it
    // untouched. Callers should therefore start with a null pointer and test it as well as the
    // return value.
    T* result = readContent(stream);
    *out = result;
    if (result == nullptr && !quiet)
    {
        ErrorString(Format("Failed reading from: '%s'.\n", name.c_str()));
        return false;
    }
    return true;
}

// ReadGIFile calls content functions with a stream only, so small wrappers like this one bind the
// section mask.
GIKit::InputWorkspace* ReadWorkspaceContent(GIKit::IGeoStream& stream)
{
    return GIKit::ReadInputWorkspace(stream, GIKit::kAllSections);
}

GIKit::RadSystemCore* ReadCoreContent(GIKit::IGeoStream& stream)
{
    return GIKit::ReadRadSystemCore(stream, kSystemCoreSectionMask);
}

GIKit::RadProbeSetCore* ReadProbeCoreContent(GIKit::IGeoStream& stream)
{
    return GIKit::ReadRadProbeSetCore(stream, GIKit::kAllSections);
}

// A texture whose Load fails is released here, so the caller sees a complete texture or null.
GIKit::GeoRGBXTexture* ReadTextureContent(GIKit::IGeoStream& stream)
{
    GIKit::GeoRGBXTexture* texture = GIKit::GeoRGBXTexture::Create();
    if (texture != nullptr && !texture->Load(stream, GIKit::kAllSections))
    {
        texture->Release();
        return nullptr;
    }
    return texture;
}

// A failed read can leave the array sized but not filled, so it is deleted rather than handed on.
ProbeSetPositions* ReadPositionsContent(GIKit::IGeoStream& stream)
{
    ProbeSetPositions* positions = TAVIX_NEW(ProbeSetPositions, MemoryLabel::GI, MemoryLabel::DynamicArray);
    if (!ReadProbeSetPositions(*positions, stream))
    {
        TAVIX_DELETE(positions, MemoryLabel::GI);
        return nullptr;
    }
    return positions;
}
} // namespace

const char* GetGIDataPlatformName(int platform)
{
    static const char* const kNames[] = {"ref", "sse", "nil", "nil", "nil", "neo"};
    // Tested ahead of the range check, which would otherwise turn -1 into "nil".
    if (platform == -1)
        return "neo";
    if (platform < 0 || platform >= static_cast<int>(sizeof(kNames) / sizeof(kNames[0])))
        return "nil";
    return kNames[platform];
}

core::string GetGIFileName(const Hash128& hash, const char* extension)
{
    // The two leading digits spread the files over at most 256 sub-folders.
    const core::string hex = Hash128ToHex(hash);
    return Format("%s/%s.%s", hex.substr(0, 2).c_str(), hex.c_str(), extension);
}

bool OpenGIFile(FileAccessor& accessor, const core::string& folder, const core::string& name, bool quiet)
{
    if (OpenForReading(accessor, GIFilePath(folder, name)))
        return true;
    // With folder "archive:/x/a/b" the second attempt looks in "archive:/x/Lightmaps". The name,
    // sub-folder included, stays the same.
    if (folder.compare(0, std::strlen(kArchivePrefix), kArchivePrefix) == 0)
    {
        // The same accessor is used for the second attempt, so it is closed before being opened
        // again.
        accessor.Close();
        const core::string lightmaps = JoinPath(RemoveLastPathComponent(RemoveLastPathComponent(folder)), kLightmapsFolder);
        if (OpenForReading(accessor, GIFilePath(lightmaps, name)))
            return true;
    }
    if (!quiet)
        ErrorString(Format("Failed opening GI file: '%s'.\n", name.c_str()));
    return false;
}

bool ReadProbeSetPositions(ProbeSetPositions& positions, GIKit::IGeoStream& stream)
{
    uint32_t count = 0;
    // The count comes from the file, so it is checked against the stream before it sizes an
    // allocation. Three positions need 48 bytes after the count.
    if (!GIKit::ReadValue(stream, count) || !GIKit::FitsInStream(stream, count, sizeof(Vector4f)))
        return false;
    // The elements hold no defined values until Read fills them; after a false return the contents
    // must not be used.
    positions.resize_uninitialized(count);
    return count == 0 || stream.Read(positions.data(), sizeof(Vector4f), count) == count;
}

GIEcmData* ReadEcmData(GIKit::IGeoStream& stream)
{
    GIEcmData* data = TAVIX_NEW(GIEcmData, MemoryLabel::GI);
    if (!GIKit::ReadValue(stream, data->width) || !GIKit::ReadValue(stream, data->height))
    {
        FreeEcmData(data);
        return nullptr;
    }
    // The product is formed in 64 bits, since 65536 x 65536 would not fit in 32.
    const int64_t texels = static_cast<int64_t>(data->width) * static_cast<int64_t>(data->height);
    // An empty map is a result, not a failure: the record comes back non-null although no texels
    // were allocated.
    if (texels <= 0)
        return data;
    // Two negative sizes would multiply to a positive count: a corrupt map, not a large one.
    if (data->width < 0 || !GIKit::FitsInStream(stream, static_cast<uint64_t>(texels), sizeof(uint32_t)))
    {
        FreeEcmData(data);
        return nullptr;
    }
    // The buffer is stored in the record before reading, so that FreeEcmData receives both if the
    // read falls short.
    data->texels = static_cast<uint32_t*>(TAVIX_MALLOC(MemoryLabel::GI, static_cast<size_t>(texels) * sizeof(uint32_t)));
    if (data->texels == nullptr ||
        stream.Read(data->texels, sizeof(uint32_t), static_cast<size_t>(texels)) != static_cast<size_t>(texels))
    {
        FreeEcmData(data);
        return nullptr;
    }
    return data;
}

// The platform is part of this name: 1 asks for "iws.sse", -1 and 5 both for "iws.neo".
bool ReadGIInputWorkspace(GIKit::InputWorkspace** out, const core::string& folder, const Hash128& hash, int platform, bool quiet)
{
    return ReadGIFile(out, folder, hash, platform, quiet, "iws", true, &ReadWorkspaceContent);
}

// With withPlatform false the platform argument has no effect on the name, so one "vis" file
// serves all platforms.
bool ReadGIVisibilityData(GIKit::VisibilityData** out, const core::string& folder, const Hash128& hash, int platform, bool quiet)
{
    return ReadGIFile(out, folder, hash, platform, quiet, "vis", false, &GIKit::ReadVisibilityData);
}

bool ReadGIClusterAlbedoData(GIKit::ClusterAlbedoWorkspaceMaterialData** out, const core::string& folder, const Hash128& hash,
                             int platform, bool quiet)
{
    return ReadGIFile(out, folder, hash, platform, quiet, "caw", false, &GIKit::ReadClusterAlbedoWorkspaceMaterialData);
}

bool ReadGISystemCore(GIKit::RadSystemCore** out, const core::string& folder, const Hash128& hash, int platform, bool quiet)
{
    return ReadGIFile(out, folder, hash, platform, quiet, "rsc", true, &ReadCoreContent);
}

bool ReadGIRGBXTexture(GIKit::GeoRGBXTexture** out, const core::string& folder, const Hash128& hash, int platform, bool quiet)
{
    return ReadGIFile(out, folder, hash, platform, quiet, "rgb", false, &ReadTextureContent);
}

bool ReadGIEcmData(GIEcmData** out, const core::string& folder, const Hash128& hash, int platform, bool quiet)
{
    return ReadGIFile(out, folder, hash, platform, quiet, "ecm", false, &ReadEcmData);
}

bool ReadGIProbeSetCore(GIKit::RadProbeSetCore** out, const core::string& folder, const Hash128& hash, int platform, bool quiet)
{
    return ReadGIFile(out, folder, hash, platform, quiet, "rpc", true, &ReadProbeCoreContent);
}

bool ReadGIProbeSetPositions(ProbeSetPositions** out, const core::string& folder, const Hash128& hash, int platform, bool quiet)
{
    return ReadGIFile(out, folder, hash, platform, quiet, "pos", false, &ReadPositionsContent);
}

Hash128 HashQuantizedVector3(const Vector3f& value)
{
    // Nearby values share a hash: 0.25 and 0.2502 both become 250. The scaled value must fit an
    // int32, which limits components to roughly two million either way.
    const int32_t quantized[3] = {static_cast<int32_t>(value.x * 1000.0f + 0.5f), static_cast<int32_t>(value.y * 1000.0f + 0.5f),
                                  static_cast<int32_t>(value.z * 1000.0f + 0.5f)};
    Hash128 hash;
    // SpookyHash takes its seeds from the two output words, so their starting values are part of
    // the result. Changing them, or the scale above, changes the hash of the same vector.
    SpookyHash::Hash128(quantized, sizeof(quantized), &hash.u64[0], &hash.u64[1]);
    return hash;
}
