/*
 * Gives each distinct channel layout one shared format object, and gives each channel request on
 * that format a vertex declaration from the graphics device. The manager finds or makes the
 * format; the format then reduces the request to an effective mask, builds a layout that fills in
 * missing channels, and caches the device's answer. Declaration caches are emptied before a device
 * is created, while formats last until the manager is deleted. Fixed layouts are listed during
 * static initialisation, and their format stays null until ResolveAll runs.
 */
#include "Runtime/Meshes/MeshVertexFormat.h"

#include <cstring>

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Startup/InitCleanup.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Foundation/Containers/EngineCallbackTable.h"

namespace
{
constexpr int kChannelNormal = static_cast<int>(VertexChannel::Normal);
constexpr int kChannelTangent = static_cast<int>(VertexChannel::Tangent);
constexpr int kChannelColor = static_cast<int>(VertexChannel::Color);
constexpr int kChannelTexCoord0 = static_cast<int>(VertexChannel::TexCoord0);
constexpr int kChannelTexCoord3 = static_cast<int>(VertexChannel::TexCoord3);
constexpr uint32_t kNormalOnlyMask = 1u << kChannelNormal;
// A default buffer feeds four UNorm8 values from offset 0 (normal, colour) or 4 (the others).
constexpr uint8_t kDefaultChannelOffsetLow = 0;
constexpr uint8_t kDefaultChannelOffsetHigh = 4;
constexpr uint8_t kDefaultChannelDimension = 4;

MeshVertexFormatManager* g_Manager = nullptr;

// The cached declarations belong to the device that made them: a new device starts without.
void ForgetDeviceDeclarations()
{
    if (g_Manager != nullptr)
        g_Manager->ClearDeclarationCaches();
}

InitCleanupRegistrar s_ManagerRegistrar(
    [](void*) {
        // GetMeshVertexFormatManager may already have made the manager, and replacing it here
        // would lose the formats it has handed out.
        if (g_Manager == nullptr)
            g_Manager = TAVIX_NEW(MeshVertexFormatManager, MemoryLabel::Default);
        EngineCallbackTable::Instance().beforeGfxDeviceCreationCallbacks().Register(&ForgetDeviceDeclarations, nullptr, nullptr);
    },
    [](void*) {
        EngineCallbackTable::Instance().beforeGfxDeviceCreationCallbacks().Unregister(&ForgetDeviceDeclarations, nullptr);
        TAVIX_DELETE(g_Manager, MemoryLabel::Default);
        g_Manager = nullptr;
    },
    0);

struct StaticFormatList
{
    StaticMeshVertexFormat* records[StaticMeshVertexFormat::kCapacity] = {};
    int count = 0;
};

// Being local to the function, the list is ready on first use, so static initialisers of other
// units can register in whatever order they run.
StaticFormatList& GetStaticFormatList()
{
    static StaticFormatList list;
    return list;
}

StaticMeshVertexFormat s_NormalOnly;
const bool s_NormalOnlyRegistered = StaticMeshVertexFormat::Register(s_NormalOnly, kNormalOnlyMask);

// The highest stream number in use plus one, so gaps count: channels on streams 0 and 2 give 3. A
// layout without channels still counts as one stream.
int StreamCountOf(const VertexChannelLayout& layout)
{
    int streams = 0;
    for (const ChannelInfo& channel : layout.channels)
    {
        if (channel.dimension != 0 && channel.stream + 1 > streams)
            streams = channel.stream + 1;
    }
    return streams == 0 ? 1 : streams;
}

bool IsTexCoord(int channel)
{
    return channel >= kChannelTexCoord0 && channel <= kChannelTexCoord3;
}
} // namespace

MeshVertexFormat::MeshVertexFormat(uint32_t serial, const VertexChannelLayout& layout)
    : m_Serial(serial), m_AvailableChannels(0), m_Layout(layout)
{
    for (int i = 0; i < kVertexChannelCount; ++i)
    {
        if (layout.channels[i].dimension != 0)
            m_AvailableChannels |= 1u << i;
    }
}

int MeshVertexFormat::GetStreamCount() const
{
    return StreamCountOf(m_Layout);
}

// Drops requested channels that nothing could feed, so requests differing only in those share one
// cached declaration. Texture-coordinate bits stay because a missing set may read a lower one.
uint32_t MeshVertexFormat::GetEffectiveMask(uint32_t requestedChannels) const
{
    return requestedChannels & (m_AvailableChannels | kDeviceDefaultChannelMask | kTexCoordChannelsMask);
}

// 1. This format's streams, then the additional format's (shifted after them).
// 2. Per channel: present (the additional record wins), a lower texture-coordinate set, a device
//    default buffer (kind 1 for normal and tangent, kind 0 otherwise, each kind a stream after the
//    others in first-use order), or absent.
void MeshVertexFormat::BuildDeclarationLayout(uint32_t effectiveMask, const MeshVertexFormat* additional,
                                              VertexChannelLayout& out) const
{
    std::memset(&out, 0, sizeof(out));
    int streams = GetStreamCount();
    VertexChannelLayout extra;
    std::memset(&extra, 0, sizeof(extra));
    if (additional != nullptr)
    {
        extra = additional->m_Layout;
        for (ChannelInfo& channel : extra.channels)
        {
            // Shifts a copy, leaving the shared additional format as it is: after two own streams,
            // its stream 0 becomes stream 2.
            if (channel.dimension != 0)
                channel.stream = static_cast<uint8_t>(channel.stream + streams);
        }
        streams += additional->GetStreamCount();
    }
    int defaultStreams[kDefaultChannelBufferKinds] = {-1, -1};
    const ChannelInfo* lowerTexCoord = nullptr;
    // The bound ends the walk after the highest channel in the mask; with an empty mask, out stays
    // all zero.
    for (int i = 0; i < kVertexChannelCount && (1u << i) <= effectiveMask; ++i)
    {
        const ChannelInfo& record = extra.channels[i].dimension != 0 ? extra.channels[i] : m_Layout.channels[i];
        const bool requested = (effectiveMask >> i & 1u) != 0;
        if (record.dimension != 0)
        {
            // Remembered even when this set was not requested: a request for set 1 alone, on a
            // format holding only set 0, still reads set 0.
            if (IsTexCoord(i))
                lowerTexCoord = &record;
            if (requested)
                out.channels[i] = record;
            continue;
        }
        if (!requested)
            continue;
        if (IsTexCoord(i) && lowerTexCoord != nullptr)
        {
            out.channels[i] = *lowerTexCoord;
            continue;
        }
        if ((kDeviceDefaultChannelMask >> i & 1u) == 0)
            continue;
        const int kind = i == kChannelNormal || i == kChannelTangent ? kDefaultChannelKind1 : kDefaultChannelKind0;
        // With one own and one additional stream, streams is 2 here. If a missing normal comes
        // first it takes stream 2 at offset 0, a missing colour then takes stream 3 at offset 0,
        // and a missing tangent shares stream 2 at offset 4.
        if (defaultStreams[kind] < 0)
            defaultStreams[kind] = streams++;
        const uint8_t offset = i == kChannelNormal || i == kChannelColor ? kDefaultChannelOffsetLow : kDefaultChannelOffsetHigh;
        out.channels[i] = ChannelInfo{static_cast<uint8_t>(defaultStreams[kind]), offset,
                                      static_cast<uint8_t>(VertexChannelFormat::UNorm8), kDefaultChannelDimension};
    }
}

VertexDeclaration* MeshVertexFormat::GetVertexDeclaration(uint32_t requestedChannels, const MeshVertexFormat* additional)
{
    const uint32_t effective = GetEffectiveMask(requestedChannels);
    // The low half is the mask and the high half the additional format's serial: mask 0x3 with
    // serial 5 gives 0x500000003. The effective mask, not the requested one, must be used so that
    // equivalent requests meet.
    const uint64_t key = effective | (additional != nullptr ? static_cast<uint64_t>(additional->m_Serial) << 32 : 0);
    {
        Mutex::AutoLock lock(m_Mutex);
        auto found = m_Declarations.find(key);
        if (found != m_Declarations.end())
            return found->second;
    }
    // Nothing is cached on this path, so a later call with a device present tries again.
    if (!IsGfxDevicePresent())
        return nullptr;
    VertexChannelLayout layout;
    BuildDeclarationLayout(effective, additional, layout);
    // The lock is not held during the device call, so two threads may both miss and ask; emplace
    // then keeps the entry stored first.
    VertexDeclaration* declaration = GetGfxDevice().GetVertexDeclaration(layout);
    Mutex::AutoLock lock(m_Mutex);
    m_Declarations.emplace(key, declaration);
    return declaration;
}

void MeshVertexFormat::ClearDeclarations()
{
    Mutex::AutoLock lock(m_Mutex);
    m_Declarations.clear();
}

size_t MeshVertexFormat::GetCachedDeclarationCount() const
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Declarations.size();
}

MeshVertexFormatManager::~MeshVertexFormatManager()
{
    for (auto& entry : m_Formats)
        TAVIX_DELETE(entry.second, MemoryLabel::Default);
}

MeshVertexFormat* MeshVertexFormatManager::GetMeshVertexFormat(const ChannelInfo layout[kVertexChannelCount])
{
    VertexChannelLayout key;
    std::memcpy(key.channels, layout, sizeof(key.channels));
    Mutex::AutoLock lock(m_Mutex);
    auto found = m_Formats.find(key);
    if (found != m_Formats.end())
        return found->second;
    // Serials start at 1, which leaves 0 in a declaration key to mean no additional format.
    MeshVertexFormat* format = TAVIX_NEW(MeshVertexFormat, MemoryLabel::Default, ++m_Serial, key);
    m_Formats.emplace(key, format);
    return format;
}

void MeshVertexFormatManager::ClearDeclarationCaches()
{
    // The manager's lock is taken before each format's; keep that order wherever both are needed.
    Mutex::AutoLock lock(m_Mutex);
    for (auto& entry : m_Formats)
        entry.second->ClearDeclarations();
}

size_t MeshVertexFormatManager::GetFormatCount() const
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Formats.size();
}

MeshVertexFormatManager& GetMeshVertexFormatManager()
{
    if (g_Manager == nullptr)
        g_Manager = TAVIX_NEW(MeshVertexFormatManager, MemoryLabel::Default);
    return *g_Manager;
}

// Keeps the record's address, not a copy, so the record must outlive the list's use. Its format is
// null until ResolveAll fills it in.
bool StaticMeshVertexFormat::Register(StaticMeshVertexFormat& record, uint32_t channelMask)
{
    record.channelMask = channelMask;
    record.format = nullptr;
    StaticFormatList& list = GetStaticFormatList();
    if (list.count >= kCapacity)
        return false; // the list is full; the unit draws without a resolved format
    list.records[list.count++] = &record;
    return true;
}

// Looks each layout up through the manager, so records whose masks give the same layout share one
// format with each other and with ordinary draws.
void StaticMeshVertexFormat::ResolveAll()
{
    StaticFormatList& list = GetStaticFormatList();
    for (int i = 0; i < list.count; ++i)
    {
        ChannelInfo channels[kVertexChannelCount];
        std::memset(channels, 0, sizeof(channels));
        BuildSingleStreamChannelLayout(list.records[i]->channelMask, kDefaultChannelFormats, channels);
        list.records[i]->format = GetMeshVertexFormatManager().GetMeshVertexFormat(channels);
    }
}

StaticMeshVertexFormat& GetNormalOnlyVertexFormat()
{
    (void)s_NormalOnlyRegistered;
    return s_NormalOnly;
}
