/*
 * Stores computed procedural outputs on disk and reads them back, so that a material with
 * unchanged inputs need not be computed again. LoadOutputs runs first and notes in its set each
 * output it could read; SaveOutputs takes the same set and writes just the others. Both work on
 * one folder per material, whose entry info lists the valid file names, and keep that list in step
 * with the files. ReadOutput and WriteOutput handle a single file and must agree on the header
 * layout. Install hands the two entry points to the procedural system.
 */
#include "Runtime/Textures/Procedural/Module/ProceduralCache.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "Platform/ProceduralKit/ProcKitPackage.h"
#include "Runtime/FileSystem/Compression/Lz4Codec.h"
#include "Runtime/FileSystem/FileSystemHandler.h"
#include "Runtime/FileSystem/Files/File.h"
#include "Runtime/FileSystem/Files/FileContents.h"
#include "Runtime/FileSystem/Files/FileQueries.h"
#include "Runtime/FileSystem/Files/PathOperations.h"
#include "Runtime/FileSystem/Files/PathText.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Text/Format.h"
#include "Platform/Shell/ShellFolders.h"
#include "Runtime/Player/CachingManager.h"
#include "Runtime/Textures/Formats/TextureSizes.h"

namespace ProceduralCache
{
namespace
{
// Header layout: magic at 0, an 8-byte description at 4, compressed size at 12, uncompressed size
// at 16, block from 20 on. Within the description, width and height take two bytes each, then come
// one byte each for format, channel order, mip count and a zero. Reader and writer share these
// offsets, so a change to them must also change kMagic, or old files would be misread.
constexpr size_t kDescriptionOffset = 4;
constexpr size_t kCompressedSizeOffset = 12;
constexpr size_t kUncompressedSizeOffset = 16;
constexpr int kBufferAlignment = 16;
constexpr size_t kInPlaceMarginBytes = 32;

// The upper half of the UID names the file: 0x0000000500000007 gives "5.cache". The instance id
// cannot serve here, because it identifies a loaded object and not the stored output.
uint32_t StableUid(const SubstanceTextureRecord& record) { return static_cast<uint32_t>(record.textureUID >> 32); }
core::string FileName(const SubstanceTextureRecord& record) { return Format("%u.cache", StableUid(record)); }

void PutU32(uint8_t* at, uint32_t value) { std::memcpy(at, &value, sizeof(value)); }
uint32_t GetU32(const uint8_t* at)
{
    // Copied byte by byte, since the header buffer promises no alignment for a 32-bit read. The
    // value is in the byte order of the machine that wrote it.
    uint32_t value = 0;
    std::memcpy(&value, at, sizeof(value));
    return value;
}

// The bytes every mip level of the description takes, 0 when it describes nothing.
size_t DescribedBytes(const SubstanceKitTexture& texture)
{
    if (texture.width <= 0 || texture.height <= 0)
        return 0;
    // A mip count of 0 stands for the full chain down to the smallest level, so it is expanded
    // before the size is computed.
    const int levels = texture.mipCount == 0 ? ComputeMipmapCount(texture.width, texture.height, 1) : texture.mipCount;
    return ComputeMipChainSize(texture.width, texture.height, ProceduralTexture::EngineFormatForKitFormat(texture.kitFormat), levels);
}

// The folder's list of cached file names, without the ones that failed.
std::vector<core::string> ReadList(const core::string& folder)
{
    int64_t time = 0;
    std::vector<core::string> names;
    // A failed read may have filled in part of the list; it then counts as no list at all.
    if (!ReadEntryInfo(folder, time, &names))
        names.clear();
    return names;
}
} // namespace

core::string GetFolderPath(const ProceduralMaterialData& item, bool create)
{
    core::string name;
    // Each byte of the hash is appended in decimal without padding, so bytes 1, 20 and 255 give
    // "120255". Another format would leave the existing folders unfound.
    const auto* bytes = reinterpret_cast<const uint8_t*>(&item.hash);
    for (size_t i = 0; i < sizeof(item.hash); ++i)
        name += Format("%d", bytes[i]);
    return GetCachingManager().GetCurrentCache().GetFolder(name, create);
}

bool ReadOutput(const core::string& path, SubstanceResultMap& results, const SubstanceTextureRecord& record)
{
    // The result map is touched only after every check and the decompression have succeeded, so a
    // false return leaves an earlier result for this output in place.
    File file;
    if (!file.Open(path, kFileOpenModeRead, 0))
        return false;
    const uint64_t length = file.GetFileLength();
    uint8_t header[kHeaderBytes];
    if (length < kHeaderBytes || file.ReadAt(0, header, kHeaderBytes) != kHeaderBytes)
        return false;
    const uint32_t compressedSize = GetU32(header + kCompressedSizeOffset);
    const uint32_t uncompressedSize = GetU32(header + kUncompressedSizeOffset);
    // The file length must match the header exactly, which rejects a truncated file as well as one
    // with extra bytes. The sum is formed in 64 bits so that a large stored size cannot wrap
    // around to a matching length.
    if (GetU32(header) != kMagic || length != static_cast<uint64_t>(compressedSize) + kHeaderBytes || compressedSize == 0 || uncompressedSize == 0)
        return false;
    SubstanceKitTexture texture;
    uint16_t width = 0, height = 0;
    std::memcpy(&width, header + kDescriptionOffset, sizeof(width));
    std::memcpy(&height, header + kDescriptionOffset + 2, sizeof(height));
    texture.width = width;
    texture.height = height;
    texture.kitFormat = header[kDescriptionOffset + 4];
    texture.mipCount = header[kDescriptionOffset + 6];
    // No output is larger than the kit makes, so a bigger description is corrupt, never allocated; a
    // block that does not decompress to exactly the description's pixels is corrupt too.
    constexpr int kMaxEdge = 1 << ProcKit::kMaxOutputSizeLog2;
    if (texture.width > kMaxEdge || texture.height > kMaxEdge || DescribedBytes(texture) != uncompressedSize)
        return false;
    // The block is read into the end of the pixel buffer and decoded in place, so a load makes and
    // fills one buffer; the margin keeps the decoder's writes behind its reads.
    const size_t inPlaceMargin = (compressedSize >> 8) + kInPlaceMarginBytes;
    // With 65536 bytes of pixels and a block of 30000, the margin is 117 + 32 = 149, the buffer
    // 65685 bytes, and the block starts at 35685. The maximum covers a block larger than pixels
    // plus margin; without it the subtraction below would point before the buffer.
    const size_t bufferSize = std::max<size_t>(static_cast<size_t>(uncompressedSize) + inPlaceMargin, compressedSize);
    auto* pixels = static_cast<uint8_t*>(SubstanceSystem::OnMalloc(bufferSize, kBufferAlignment));
    if (pixels == nullptr)
        return false;
    uint8_t* block = pixels + bufferSize - compressedSize;
    size_t sourceSize = compressedSize;
    size_t decodedSize = uncompressedSize;
    if (file.ReadAt(kHeaderBytes, block, compressedSize) != compressedSize ||
        !Lz4Decompressor().Decompress(block, &sourceSize, pixels, &decodedSize) || decodedSize != uncompressedSize)
    {
        SubstanceSystem::OnFree(pixels);
        return false;
    }
    texture.buffer = pixels;
    texture.byteCount = uncompressedSize;
    // The map owns its pixel buffers. The previous one for this id is released before the entry is
    // overwritten, otherwise its pointer would be lost; the new one now belongs to the entry.
    SubstanceOutputResult& result = results[record.textureInstanceID];
    SubstanceSystem::OnFree(result.buffer);
    result = SubstanceOutputResult{record.textureInstanceID, texture, pixels};
    return true;
}

bool WriteOutput(const core::string& path, const SubstanceTextureRecord& record, const SubstanceKitTexture& texture)
{
    // An output whose pixels are already uploaded keeps its existing file. This counts as success,
    // so SaveOutputs leaves the name in the list.
    if (FileExists(path) && (record.generationState == ProceduralTexture::kBakedUploaded || record.generationState == ProceduralTexture::kComputedUploaded))
        return true;
    const size_t uncompressedSize = DescribedBytes(texture);
    // The compressor is told to read the described size, so a buffer holding fewer bytes than its
    // description claims is refused before it would be read past its end.
    if (uncompressedSize == 0 || uncompressedSize > texture.byteCount)
    {
        ErrorString("Error while writing compressed cache data");
        return false;
    }
    Lz4Compressor compressor;
    const int64_t bound = compressor.GetMaxCompressedSize(static_cast<int>(uncompressedSize));
    std::vector<uint8_t> file;
    if (bound <= 0)
    {
        ErrorString(Format("Could not allocate %d bytes for cache data compression", static_cast<int>(bound)));
        return false;
    }
    // One buffer holds header and block: the block is compressed directly behind the space left
    // for the header, and the whole file goes out in a single write. It is sized for the worst
    // case and cut to the real length below.
    file.resize(kHeaderBytes + static_cast<size_t>(bound));
    size_t compressedSize = static_cast<size_t>(bound);
    if (!compressor.Compress(texture.buffer, uncompressedSize, file.data() + kHeaderBytes, &compressedSize, 0))
    {
        ErrorString("LZ4 compression failure during cache data compression");
        return false;
    }
    // Space is reserved once the real size is known and before anything reaches the disk. On
    // refusal the caller drops this output's file and name.
    if (!GetCachingManager().GetCurrentCache().ReserveSpace(compressedSize + kHeaderBytes))
        return false;
    PutU32(file.data(), kMagic);
    const uint16_t width = static_cast<uint16_t>(texture.width), height = static_cast<uint16_t>(texture.height);
    std::memcpy(file.data() + kDescriptionOffset, &width, sizeof(width));
    std::memcpy(file.data() + kDescriptionOffset + 2, &height, sizeof(height));
    file[kDescriptionOffset + 4] = static_cast<uint8_t>(texture.kitFormat);
    file[kDescriptionOffset + 5] = 0; // channel order: RGBA
    file[kDescriptionOffset + 6] = static_cast<uint8_t>(texture.mipCount);
    file[kDescriptionOffset + 7] = 0;
    PutU32(file.data() + kCompressedSizeOffset, static_cast<uint32_t>(compressedSize));
    PutU32(file.data() + kUncompressedSizeOffset, static_cast<uint32_t>(uncompressedSize));
    file.resize(kHeaderBytes + compressedSize);
    if (compressedSize == 0 || !WriteBytesToFile(file.data(), file.size(), path))
    {
        ErrorString("Error while writing compressed cache data");
        return false;
    }
    ShellSetNoBackupFlag(path.c_str(), true);
    return true;
}

bool LoadOutputs(const ProceduralMaterialData& item, SubstanceResultMap& results, std::set<uint32_t>& loaded)
{
    // kProceduralCacheInvalid is set when an input is changed at run time; the files then no
    // longer match the material, although its hash still leads to them.
    if ((item.loadingBehavior != kProceduralCache && item.loadingBehavior != kProceduralDoNothingAndCache) || (item.flags & kProceduralCacheInvalid) != 0)
        return false;
    const core::string folder = GetFolderPath(item, false);
    if (folder.empty() || !DirectoryExists(folder))
        return false;
    std::vector<core::string> names = ReadList(folder);
    if (names.empty())
        return false;
    // True means that every output with an instance id was read. After a partial load the result
    // is false, but the outputs that were read stay in results and loaded, so they are not written
    // again.
    bool all = true;
    for (const SubstanceTextureRecord& record : item.textureRecords)
    {
        if (record.textureInstanceID == 0)
            continue;
        const core::string name = FileName(record);
        if (ReadOutput(JoinPath(folder, name), results, record))
        {
            loaded.insert(StableUid(record));
            continue;
        }
        // A file that does not read is gone; its output is computed again.
        RemovePath(JoinPath(folder, name));
        names.erase(std::remove(names.begin(), names.end(), name), names.end());
        all = false;
    }
    if (names.empty())
    {
        RemovePath(folder);
        return false;
    }
    // The list is rewritten because names may have been dropped above, and the entry's time is
    // refreshed to mark it as used.
    WriteEntryInfo(folder, names);
    GetCachingManager().GetCurrentCache().TouchEntry(folder, CachingNow());
    return all;
}

void SaveOutputs(ProceduralMaterialData& item, const SubstanceResultMap& computed, const std::set<uint32_t>& loaded)
{
    // A material already marked as cached is not written twice. Invalid materials are skipped
    // because their outputs no longer belong to the hash that names the folder.
    if ((item.loadingBehavior != kProceduralCache && item.loadingBehavior != kProceduralDoNothingAndCache) ||
        (item.flags & (kProceduralCached | kProceduralCacheInvalid)) != 0)
        return;
    const core::string folder = GetFolderPath(item, true);
    if (folder.empty())
        return;
    // Starting from the existing list keeps the outputs that were loaded and not recomputed; a
    // list made from the computed ones alone would lose them.
    std::vector<core::string> names = ReadList(folder);
    for (const auto& [textureID, result] : computed)
    {
        const auto record = std::find_if(item.textureRecords.begin(), item.textureRecords.end(),
                                         [id = textureID](const SubstanceTextureRecord& r) { return r.textureInstanceID == id; });
        if (record == item.textureRecords.end() || loaded.count(StableUid(*record)) != 0)
            continue;
        const core::string name = FileName(*record);
        // A failed write may leave a partial file, so file and name go together: the list must not
        // name a file that cannot be read.
        if (!WriteOutput(JoinPath(folder, name), *record, result.texture))
        {
            RemovePath(JoinPath(folder, name));
            names.erase(std::remove(names.begin(), names.end(), name), names.end());
        }
        else if (std::find(names.begin(), names.end(), name) == names.end())
            names.push_back(name);
    }
    if (names.empty())
    {
        RemovePath(folder);
        return;
    }
    // The entry is registered with the size of all listed files, old and new, plus the entry info,
    // and not just with what this call wrote.
    uint64_t bytes = 0;
    for (const core::string& name : names)
        bytes += GetFileSize(JoinPath(folder, name));
    bytes += WriteEntryInfo(folder, names);
    GetCachingManager().GetCurrentCache().AddEntry(folder, bytes, CachingNow());
    item.flags |= kProceduralCached;
}

void Install()
{
    SubstanceCacheHooks hooks;
    hooks.loadOutputs = &LoadOutputs;
    hooks.saveOutputs = &SaveOutputs;
    SetSubstanceCacheHooks(hooks);
}
} // namespace ProceduralCache
