// The stored form of the tag manager (class version 2): user tags, the 32 layer names, the sorting
// layers. Every read starts again from the defaults, so data never replaces a built-in name.
#include <type_traits>

#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Serialization/TransferBackendDefinitions.h"

namespace
{
// The smallest stored string: its length word.
constexpr size_t kMinStoredStringSize = 4;

void WriteString(const LabeledString& name, StreamWriter& transfer)
{
    core::string text(name.c_str(), name.size());
    transfer.Transfer(text, "data");
    transfer.Align();
}

template <class Reader>
void ReadString(LabeledString& name, Reader& transfer)
{
    core::string text;
    transfer.Transfer(text, "data");
    transfer.Align();
    name.assign(text.c_str(), text.size());
}

// The stored count, or -1 when the data cannot hold that many elements of minSize bytes.
template <class Reader>
int ReadCount(Reader& transfer, size_t minSize)
{
    const int32_t count = static_cast<int32_t>(transfer.ReadUInt32());
    if (count < 0 || !transfer.GetCachedReader().ValidateReadSize(static_cast<size_t>(count) * minSize))
        return -1;
    return count;
}
} // namespace

template <class TransferFunction>
void SortingLayerEntry::Transfer(TransferFunction& transfer)
{
    if constexpr (std::is_same_v<TransferFunction, StreamWriter>)
        WriteString(name, transfer);
    else
        ReadString(name, transfer);
    transfer.Transfer(uniqueID, "uniqueID");
}

void TagManager::WriteTo(StreamWriter& transfer)
{
    // A file keeps only named user tags; an in-memory copy keeps every id.
    const bool dropEmptyNames = (transfer.GetFlags() & kTransferFileRelativeReferences) != 0;
    std::vector<const LabeledString*> tags;
    for (const IDToName::value_type& entry : *m_TagNamesByID)
    {
        const unsigned offset = static_cast<unsigned>(entry.first) - static_cast<unsigned>(kFirstUserTagID);
        if (offset > static_cast<unsigned>(kLastUserTagID - kFirstUserTagID))
            continue;
        if (dropEmptyNames && entry.second.empty())
            continue;
        tags.push_back(&entry.second);
    }
    transfer.WriteUInt32(static_cast<uint32_t>(tags.size()));
    for (const LabeledString* tag : tags)
        WriteString(*tag, transfer);

    transfer.WriteUInt32(kLayerCount);
    for (const LabeledString& layer : m_LayerNames)
        WriteString(layer, transfer);

    transfer.WriteUInt32(static_cast<uint32_t>(m_SortingLayers.size()));
    for (SortingLayerEntry& entry : m_SortingLayers)
        entry.Transfer(transfer);
}

template <class Reader>
void TagManager::ReadFrom(Reader& transfer)
{
    SetDefaults();

    const int tagCount = ReadCount(transfer, kMinStoredStringSize);
    for (int i = 0; i < tagCount; ++i)
    {
        LabeledString tag(MemoryLabel::String);
        ReadString(tag, transfer);
        RegisterTag(kFirstUserTagID + i, tag);
    }

    const int layerCount = ReadCount(transfer, kMinStoredStringSize);
    for (int i = 0; i < layerCount; ++i)
    {
        LabeledString layer(MemoryLabel::String);
        ReadString(layer, transfer);
        // The built-in layers keep their names; stored names beyond the 32 layers have no layer.
        if (i >= kBuiltinLayerCount && i < kLayerCount)
            RegisterLayerName(i, layer);
    }

    const int sortingLayerCount = ReadCount(transfer, 2 * kMinStoredStringSize);
    m_SortingLayers.clear();
    if (sortingLayerCount > 0)
    {
        m_SortingLayers.resize(static_cast<size_t>(sortingLayerCount));
        for (SortingLayerEntry& entry : m_SortingLayers)
            entry.Transfer(transfer);
    }
    EnsureDefaultSortingLayer();
    m_DefaultSortingLayerIndex = FindSortingLayer(0);
}

template <class TransferFunction>
void TagManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (std::is_same_v<TransferFunction, StreamWriter>)
        WriteTo(transfer);
    else
        ReadFrom(transfer);
}

TAVIX_IMPLEMENT_TRANSFER(TagManager)
