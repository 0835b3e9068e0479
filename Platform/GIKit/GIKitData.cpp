/*
 * Reads the kit's precomputed lighting data from streams and writes the same layouts back. The
 * framed kinds go through ReadFramed, which yields a header and sections; each reader then points
 * typed arrays straight into the section bytes and checks counts and row offsets before it hands
 * the object out. Those arrays are borrowed from the framed data, so they die with the object in
 * its matching release function. Visibility data and the RGBX texture skip the frame: a length or
 * a size is stored first, then the raw bytes. A failed read frees what it had built and answers
 * null or false.
 */
#include "Platform/GIKit/GIKitData.h"

#include <cstdint>
#include <cstring>

#include "Platform/GIKit/GIKitMemory.h"
#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Text/Format.h"

namespace GIKit
{
namespace
{
// A section's content seen as records of T, after an optional count field.
template <class T>
const T* SectionArray(const Section& section, size_t offset, uint64_t count)
{
    // The order of the tests matters: the length is compared with the offset before the
    // subtraction, and the division bounds the count before the multiplication, so neither can
    // wrap. The fit must be exact. With an offset of 4 and three 8-byte records the section must
    // hold 28 bytes: 27 fails the division (23 / 8 = 2), 29 fails the equality. A section without
    // data gives null even for a count of 0.
    if (section.data == nullptr || section.length < offset || (section.length - offset) / sizeof(T) < count ||
        offset + count * sizeof(T) != section.length)
        return nullptr;
    return reinterpret_cast<const T*>(section.data + offset);
}

// A texture size the kit can address: its rows of RGBA texels fit the int32 row pitch and its
// texels the 32-bit texel index, so no size, pitch or offset made from it overflows.
bool TextureSizeFits(int32_t width, int32_t height)
{
    // The sign tests come first because a width of 0 with a height of -1 would otherwise pass with
    // a product of 0. The widest row is 536870911 texels; 65536 x 65536 is refused, as its product
    // is one more than UINT32_MAX.
    return width >= 0 && height >= 0 && static_cast<uint64_t>(width) * 4u <= static_cast<uint64_t>(INT32_MAX) &&
           static_cast<uint64_t>(width) * static_cast<uint64_t>(height) <= UINT32_MAX;
}

bool ReadCount(const Section& section, uint32_t& count)
{
    if (section.data == nullptr || section.length < sizeof(uint32_t))
        return false;
    // Copied rather than read through a cast, so the count needs no particular alignment.
    std::memcpy(&count, section.data, sizeof(count));
    return true;
}

// The object's own content did not match its frame: the kit's corrupt-data error, then null.
template <class T>
T* RefuseContent(T* object, void (*release)(T*), const FramedKind& kind)
{
    ErrorString(Format("GIKit: corrupt data in the %s stream.", kind.name));
    // The type's own release frees the framed data together with the object, so a reader returns
    // this result at once and must not touch the object again.
    release(object);
    return nullptr;
}

// Common start of the framed readers. T needs a framed member and a guid; the guid is taken from
// the first bytes of the header, so every kind read this way must begin its header with one. From
// the assignment to object->framed on, the object owns the frame.
template <class T>
T* NewFramedObject(IGeoStream& stream, const FramedKind& kind, uint32_t mask, const char* label)
{
    FramedData framed;
    if (!ReadFramed(stream, kind, mask, framed))
        return nullptr;
    T* object = KitNew<T>(label);
    if (object == nullptr)
    {
        // No object has taken over the frame yet, so it would leak without this call.
        ReleaseFramed(framed);
        return nullptr;
    }
    object->framed = framed;
    std::memcpy(&object->guid, framed.header, sizeof(GeoGuid));
    return object;
}

// Null is accepted, and so by the release functions that forward here. The frame goes first
// because its record lives inside the object.
template <class T>
void ReleaseFramedObject(T* object)
{
    if (object == nullptr)
        return;
    ReleaseFramed(object->framed);
    KitDelete(object);
}

std::vector<uint8_t> GuidHeader(const GeoGuid& guid)
{
    std::vector<uint8_t> header;
    AppendValue(header, guid);
    return header;
}

// Packs records as they lie in memory, so a change to a record's layout changes the stored format.
// The writers count tags from 1 while the readers index sections from 0: tag 2 is read back as
// s[1].
template <class T>
SectionSource MakeSection(uint16_t tag, const std::vector<T>& records)
{
    SectionSource section;
    section.tag = tag;
    AppendBytes(section.bytes, records.data(), records.size());
    return section;
}
} // namespace

// --- input workspace ------------------------------------------------------------------------

InputWorkspace* ReadInputWorkspace(IGeoStream& stream, uint32_t sectionMask)
{
    InputWorkspace* ws = NewFramedObject<InputWorkspace>(stream, kInputWorkspaceKind, sectionMask, "InputWorkspace");
    if (ws == nullptr)
        return nullptr;
    const Section* s = ws->framed.sections;
    // The cluster section is required: without data ReadCount fails and the workspace is refused.
    // Samples, sky and albedo are looked at only when their section is present.
    if (!ReadCount(s[0], ws->clusterCount) ||
        (ws->clusters = SectionArray<ClusterRecord>(s[0], sizeof(uint32_t), ws->clusterCount)) == nullptr)
        return RefuseContent(ws, &ReleaseInputWorkspace, kInputWorkspaceKind);
    if (s[1].data != nullptr)
    {
        // No sample count is stored; it follows from the length, which must therefore be a whole
        // number of records.
        if (s[1].length % sizeof(SamplePoint) != 0)
            return RefuseContent(ws, &ReleaseInputWorkspace, kInputWorkspaceKind);
        ws->sampleCount = s[1].length / sizeof(SamplePoint);
        ws->samples = reinterpret_cast<const SamplePoint*>(s[1].data);
    }
    for (uint32_t c = 0; c < ws->clusterCount; ++c)
    {
        const ClusterRecord& cluster = ws->clusters[c];
        // Compared by subtraction so that no sum can wrap. With 20 samples, a first sample of 10
        // and a count of 0xFFFFFFFF would add up to 9 in 32 bits and pass; here the count is held
        // against 20 - 10 = 10 and refused.
        if (cluster.firstSample > ws->sampleCount || cluster.sampleCount > ws->sampleCount - cluster.firstSample)
            return RefuseContent(ws, &ReleaseInputWorkspace, kInputWorkspaceKind);
    }
    // Sky and albedo carry no count of their own: each must hold exactly one record per cluster,
    // so a cluster index that is valid for the clusters is valid for them too.
    if (s[2].data != nullptr && (ws->sky = SectionArray<SkyTransfer>(s[2], 0, ws->clusterCount)) == nullptr)
        return RefuseContent(ws, &ReleaseInputWorkspace, kInputWorkspaceKind);
    if (s[3].data != nullptr && (ws->defaultAlbedo = SectionArray<Float3>(s[3], 0, ws->clusterCount)) == nullptr)
        return RefuseContent(ws, &ReleaseInputWorkspace, kInputWorkspaceKind);
    return ws;
}

bool WriteInputWorkspace(IGeoStream& stream, const InputWorkspaceSource& source)
{
    // Built by hand because this section alone starts with a count, which ReadInputWorkspace reads
    // before the records.
    SectionSource clusters;
    clusters.tag = 1;
    AppendValue(clusters.bytes, static_cast<uint32_t>(source.clusters.size()));
    AppendBytes(clusters.bytes, source.clusters.data(), source.clusters.size());
    return WriteFramed(stream, kInputWorkspaceKind, GuidHeader(source.guid),
                       {clusters, MakeSection(2, source.samples), MakeSection(3, source.sky), MakeSection(4, source.albedo)});
}

void ReleaseInputWorkspace(InputWorkspace* workspace)
{
    ReleaseFramedObject(workspace);
}

// --- visibility data ------------------------------------------------------------------------

VisibilityData* ReadVisibilityData(IGeoStream& stream)
{
    uint32_t length = 0;
    // The length is held against the stream before any memory is asked for, so a corrupt length
    // does not lead to a huge allocation.
    if (!ReadValue(stream, length) || !FitsInStream(stream, length, 1))
        return nullptr;
    VisibilityData* data = KitNew<VisibilityData>("VisibilityData");
    if (data == nullptr)
        return nullptr;
    data->length = length;
    if (length != 0)
    {
        data->bytes = static_cast<uint8_t*>(KitAllocate(length, kKitAlignment, "VisibilityData bytes"));
        // The buffer is already stored in the object, so one release covers both a failed
        // allocation and a short read. In the first case KitFree is handed null.
        if (data->bytes == nullptr || !stream.ReadAll(data->bytes, length))
        {
            ReleaseVisibilityData(data);
            return nullptr;
        }
    }
    return data;
}

bool WriteVisibilityData(IGeoStream& stream, const std::vector<uint8_t>& bytes)
{
    const uint32_t length = static_cast<uint32_t>(bytes.size());
    // An empty vector may have a null data pointer, so only the length is written then.
    return WriteValue(stream, length) && (length == 0 || stream.Write(bytes.data(), 1, length) == length);
}

void ReleaseVisibilityData(VisibilityData* data)
{
    if (data == nullptr)
        return;
    KitFree(data->bytes);
    KitDelete(data);
}

// --- cluster albedo material data -----------------------------------------------------------

ClusterAlbedoWorkspaceMaterialData* ReadClusterAlbedoWorkspaceMaterialData(IGeoStream& stream)
{
    auto* data = NewFramedObject<ClusterAlbedoWorkspaceMaterialData>(stream, kClusterAlbedoKind, kAllSections,
                                                                      "ClusterAlbedoWorkspaceMaterialData");
    if (data == nullptr)
        return nullptr;
    const Section* s = data->framed.sections;
    // Mirrors the three values WriteClusterAlbedoWorkspaceMaterialData appends, in the same order.
    // SectionArray with a count of 1 demands exactly these 12 bytes.
    struct Sizes
    {
        int32_t width, height;
        uint32_t clusters;
    };
    const Sizes* sizes = SectionArray<Sizes>(s[0], 0, 1);
    if (sizes == nullptr || !TextureSizeFits(sizes->width, sizes->height) || s[1].length % sizeof(AlbedoTexelEntry) != 0)
        return RefuseContent(data, &ReleaseClusterAlbedoWorkspaceMaterialData, kClusterAlbedoKind);
    data->albedoWidth = sizes->width;
    data->albedoHeight = sizes->height;
    data->clusterCount = sizes->clusters;
    data->entryCount = s[1].length / sizeof(AlbedoTexelEntry);
    data->entries = reinterpret_cast<const AlbedoTexelEntry*>(s[1].data);
    const uint64_t texels = static_cast<uint64_t>(sizes->width) * static_cast<uint64_t>(sizes->height);
    for (uint32_t i = 0; i < data->entryCount; ++i)
    {
        // Both indices are checked here, once for the whole array. A 4 x 2 texture has 8 texels,
        // so texel 7 passes and 8 is refused; with an empty texture or no clusters, any entry is
        // refused.
        if (data->entries[i].texel >= texels || data->entries[i].cluster >= data->clusterCount)
            return RefuseContent(data, &ReleaseClusterAlbedoWorkspaceMaterialData, kClusterAlbedoKind);
    }
    return data;
}

bool WriteClusterAlbedoWorkspaceMaterialData(IGeoStream& stream, const ClusterAlbedoSource& source)
{
    SectionSource sizes;
    sizes.tag = 1;
    AppendValue(sizes.bytes, source.albedoWidth);
    AppendValue(sizes.bytes, source.albedoHeight);
    AppendValue(sizes.bytes, source.clusterCount);
    return WriteFramed(stream, kClusterAlbedoKind, GuidHeader(source.guid), {sizes, MakeSection(2, source.entries)});
}

void ReleaseClusterAlbedoWorkspaceMaterialData(ClusterAlbedoWorkspaceMaterialData* data)
{
    ReleaseFramedObject(data);
}

// --- radiosity system core ------------------------------------------------------------------

namespace
{
static_assert(sizeof(RadSystemHeader) <= 48, "the header fits the radiosity core's fixed header");

// Row offsets must start at 0, never fall and end at the entry count. The cluster an entry names
// is checked where the solve follows it, while the entry is at hand: a second pass over the largest
// arrays of the file would cost as much as reading them.
bool CheckRows(const uint32_t* offsets, uint32_t rows, uint64_t entryCount)
{
    // The offsets array must hold rows + 1 values, which the caller has to make sure of first.
    // Together the tests put each row's range inside the entries: 0, 3, 2, 5 starts and ends
    // correctly for 5 entries but is refused because the second row would end before it starts.
    // Equal neighbours are an empty row.
    if (offsets[0] != 0 || offsets[rows] != entryCount)
        return false;
    for (uint32_t r = 0; r < rows; ++r)
    {
        if (offsets[r + 1] < offsets[r])
            return false;
    }
    return true;
}
} // namespace

RadSystemCore* ReadRadSystemCore(IGeoStream& stream, uint32_t sectionMask)
{
    RadSystemCore* core = NewFramedObject<RadSystemCore>(stream, kRadSystemCoreKind, sectionMask, "RadSystemCore");
    if (core == nullptr)
        return nullptr;
    RadSystemHeader header;
    std::memcpy(static_cast<void*>(&header), core->framed.header, sizeof(header));
    // Assigns the header part of the core only; the frame it owns and its array pointers stay as
    // they are.
    static_cast<RadSystemHeader&>(*core) = header;
    if (!TextureSizeFits(header.outputWidth, header.outputHeight) || !TextureSizeFits(header.albedoWidth, header.albedoHeight))
        return RefuseContent(core, &ReleaseRadSystemCore, kRadSystemCoreKind);
    // Computed in 64 bits: the section length bounds the product, so nothing here can overflow it.
    const uint64_t weights = static_cast<uint64_t>(header.outputWidth) * static_cast<uint64_t>(header.outputHeight) *
                             header.weightsPerTexel;
    const Section* s = core->framed.sections;
    // A 64 x 64 output with 4 weights per texel needs exactly 16384 records. When no weights are
    // expected SectionArray is not asked, since it answers null for a section without data and
    // that would look like corruption.
    if (weights > s[0].length / sizeof(ClusterWeight) ||
        (weights != 0 && (core->texelWeights = SectionArray<ClusterWeight>(s[0], 0, weights)) == nullptr))
        return RefuseContent(core, &ReleaseRadSystemCore, kRadSystemCoreKind);
    if (s[1].data != nullptr)
    {
        // Widened before the addition, as a cluster count of 0xFFFFFFFF plus 1 would be 0 in 32
        // bits. Three clusters have 4 offsets, so the entries start at byte 16.
        const uint64_t offsetBytes = (static_cast<uint64_t>(core->clusterCount) + 1) * sizeof(uint32_t);
        if (s[1].length < offsetBytes || (s[1].length - offsetBytes) % sizeof(ClusterWeight) != 0)
            return RefuseContent(core, &ReleaseRadSystemCore, kRadSystemCoreKind);
        core->formFactorOffsets = reinterpret_cast<const uint32_t*>(s[1].data);
        core->formFactors = reinterpret_cast<const ClusterWeight*>(s[1].data + offsetBytes);
        const uint64_t entries = (s[1].length - offsetBytes) / sizeof(ClusterWeight);
        if (!CheckRows(core->formFactorOffsets, core->clusterCount, entries))
            return RefuseContent(core, &ReleaseRadSystemCore, kRadSystemCoreKind);
    }
    return core;
}

bool WriteRadSystemCore(IGeoStream& stream, const RadSystemCoreSource& source)
{
    std::vector<uint8_t> headerBytes;
    AppendValue(headerBytes, static_cast<const RadSystemHeader&>(source));
    SectionSource factors;
    factors.tag = 2;
    uint32_t offset = 0;
    AppendValue(factors.bytes, offset);
    // The section holds all offsets before the first entry, hence two passes over the rows. Rows
    // of 2, 0 and 3 entries give the offsets 0, 2, 2, 5, the last being the entry count that
    // CheckRows expects.
    for (const std::vector<ClusterWeight>& row : source.formFactors)
    {
        offset += static_cast<uint32_t>(row.size());
        AppendValue(factors.bytes, offset);
    }
    std::vector<float> rowSums;
    for (const std::vector<ClusterWeight>& row : source.formFactors)
    {
        AppendBytes(factors.bytes, row.data(), row.size());
        float sum = 0.0f;
        for (const ClusterWeight& entry : row)
            sum += entry.weight;
        rowSums.push_back(sum);
    }
    return WriteFramed(stream, kRadSystemCoreKind, headerBytes,
                       {MakeSection(1, source.texelWeights), factors, MakeSection(3, rowSums)});
}

void ReleaseRadSystemCore(RadSystemCore* core)
{
    ReleaseFramedObject(core);
}

bool GetTextureSize(const RadSystemCore* core, int textureType, int32_t& width, int32_t& height)
{
    // Type 0 is the output texture, type 1 the albedo texture. On false, width and height are left
    // untouched.
    if (core == nullptr || (textureType != 0 && textureType != 1))
        return false;
    width = textureType == 0 ? core->outputWidth : core->albedoWidth;
    height = textureType == 0 ? core->outputHeight : core->albedoHeight;
    return true;
}

// --- probe-set core -------------------------------------------------------------------------

namespace
{
// The stored header byte for byte: the writer appends this struct and the reader copies it back,
// so reordering or adding fields changes the format.
struct ProbeHeader
{
    GeoGuid guid;
    uint32_t probeCount, systemCount;
};
} // namespace

RadProbeSetCore* ReadRadProbeSetCore(IGeoStream& stream, uint32_t sectionMask)
{
    RadProbeSetCore* core = NewFramedObject<RadProbeSetCore>(stream, kRadProbeSetCoreKind, sectionMask, "RadProbeSetCore");
    if (core == nullptr)
        return nullptr;
    ProbeHeader header;
    std::memcpy(&header, core->framed.header, sizeof(header));
    core->probeCount = header.probeCount;
    core->systemCount = header.systemCount;
    const Section* s = core->framed.sections;
    // 64 bits wide, so that probes + 1 below cannot wrap to 0.
    const uint64_t probes = header.probeCount;
    // The system list may be missing only when the system count is 0. The offsets are always
    // required: even a set without probes stores a single 0. Sky and flags are optional but need
    // one record per probe when present.
    if ((header.systemCount != 0 && (core->systems = SectionArray<GeoGuid>(s[0], 0, header.systemCount)) == nullptr) ||
        (core->entryOffsets = SectionArray<uint32_t>(s[1], 0, probes + 1)) == nullptr ||
        s[2].length % sizeof(ProbeTransferEntry) != 0 ||
        (s[3].data != nullptr && (core->sky = SectionArray<ProbeSkyTransfer>(s[3], 0, probes)) == nullptr) ||
        (s[4].data != nullptr && (core->flags = SectionArray<uint32_t>(s[4], 0, probes)) == nullptr))
        return RefuseContent(core, &ReleaseRadProbeSetCore, kRadProbeSetCoreKind);
    core->entries = reinterpret_cast<const ProbeTransferEntry*>(s[2].data);
    const uint64_t entries = s[2].length / sizeof(ProbeTransferEntry);
    bool valid = core->entryOffsets[0] == 0 && core->entryOffsets[probes] == entries;
    for (uint64_t p = 0; valid && p < probes; ++p)
        valid = core->entryOffsets[p + 1] >= core->entryOffsets[p];
    // Unlike the radiosity core's cluster indices, the system index of each entry is checked while
    // loading. Either loop stops at the first bad value.
    for (uint64_t i = 0; valid && i < entries; ++i)
        valid = core->entries[i].system < core->systemCount;
    if (!valid)
        return RefuseContent(core, &ReleaseRadProbeSetCore, kRadProbeSetCoreKind);
    return core;
}

bool WriteRadProbeSetCore(IGeoStream& stream, const RadProbeSetCoreSource& source)
{
    ProbeHeader header{source.guid, source.probeCount, static_cast<uint32_t>(source.systems.size())};
    std::vector<uint8_t> headerBytes;
    AppendValue(headerBytes, header);
    // Starts with 0 and gains one value per probe, so transfer needs one row for each of
    // probeCount probes, empty rows included; otherwise the reader refuses the offsets.
    std::vector<uint32_t> offsets{0};
    std::vector<ProbeTransferEntry> entries;
    for (const std::vector<ProbeTransferEntry>& probe : source.transfer)
    {
        entries.insert(entries.end(), probe.begin(), probe.end());
        offsets.push_back(static_cast<uint32_t>(entries.size()));
    }
    return WriteFramed(stream, kRadProbeSetCoreKind, headerBytes,
                       {MakeSection(1, source.systems), MakeSection(2, offsets), MakeSection(3, entries),
                        MakeSection(4, source.sky), MakeSection(5, source.flags)});
}

void ReleaseRadProbeSetCore(RadProbeSetCore* core)
{
    ReleaseFramedObject(core);
}

// --- RGBX texture ---------------------------------------------------------------------------

GeoRGBXTexture::~GeoRGBXTexture()
{
    Clear();
}

GeoRGBXTexture* GeoRGBXTexture::Create()
{
    return KitNew<GeoRGBXTexture>("GeoRGBXTexture");
}

void GeoRGBXTexture::Release()
{
    // Counterpart of Create: the object deletes itself, so the caller's pointer is dead
    // afterwards.
    KitDelete(this);
}

void GeoRGBXTexture::Clear()
{
    // The pointer is reset along with the size, so clearing twice does not free the texels twice.
    KitFree(m_Texels);
    m_Texels = nullptr;
    m_Width = 0;
    m_Height = 0;
}

bool GeoRGBXTexture::Resize(int32_t width, int32_t height)
{
    // Old texels are dropped, not carried over, and a failed resize leaves an empty texture.
    Clear();
    if (width < 0 || height < 0)
        return false;
    const uint64_t texels = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
    if (texels != 0)
    {
        m_Texels = static_cast<uint32_t*>(KitAllocate(texels * sizeof(uint32_t), kKitAlignment, "GeoRGBXTexture texels"));
        if (m_Texels == nullptr)
            return false;
        std::memset(m_Texels, 0, texels * sizeof(uint32_t));
    }
    // Set only after the allocation succeeded, so a nonzero texel count implies a buffer. A size
    // such as 0 x 16 succeeds and keeps its dimensions with a null pointer.
    m_Width = width;
    m_Height = height;
    return true;
}

bool GeoRGBXTexture::Load(IGeoStream& stream, uint32_t)
{
    int32_t width = 0;
    int32_t height = 0;
    // The checks run from cheap to costly: the size must be addressable and its texels present in
    // the stream before Resize allocates them.
    if (!ReadValue(stream, width) || !ReadValue(stream, height) || !TextureSizeFits(width, height) ||
        !FitsInStream(stream, static_cast<uint64_t>(width) * static_cast<uint64_t>(height), sizeof(uint32_t)) ||
        !Resize(width, height))
    {
        // A failure before Resize would otherwise leave the previous texture in place; a failed
        // load ends up empty in every case.
        Clear();
        return false;
    }
    const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * sizeof(uint32_t);
    if (!stream.ReadAll(m_Texels, bytes))
    {
        Clear();
        return false;
    }
    return true;
}

bool GeoRGBXTexture::Save(IGeoStream& stream) const
{
    // Same order as Load: width, height, then the raw texels. An empty texture has no buffer, so
    // only its size is written.
    const size_t texels = static_cast<size_t>(m_Width) * static_cast<size_t>(m_Height);
    return WriteValue(stream, m_Width) && WriteValue(stream, m_Height) &&
           (texels == 0 || stream.Write(m_Texels, sizeof(uint32_t), texels) == texels);
}
} // namespace GIKit
