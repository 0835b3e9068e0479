// The stored form of the tag manager (class version 2): user tags, the 32 layer names, the sorting
// layers. Every read starts again from the defaults, so data never replaces a built-in name.
#include <type_traits>

#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Serialization/ConvertingBinaryReader.h"
#include "Runtime/Serialization/PPtrRemapper.h"
#include "Runtime/Serialization/TransferBackendDefinitions.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"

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

// An array of strings, each padded to 4.
void DeclareStringArray(TypeTreeBuilder& transfer, const char* name)
{
    transfer.BeginTransfer(name, "vector", nullptr, kNoTransferMetaFlags);
    transfer.BeginArrayTransfer("Array", "Array", nullptr, kNoTransferMetaFlags);
    core::string text;
    transfer.Transfer(text, "data");
    transfer.Align();
    transfer.EndArrayTransfer();
    transfer.EndTransfer();
}

// The stored form's layout: three arrays, strings and (name, id) entries.
void DeclareTagManagerFields(TypeTreeBuilder& transfer)
{
    DeclareStringArray(transfer, "tags");
    DeclareStringArray(transfer, "layers");
    transfer.BeginTransfer("m_SortingLayers", "vector", nullptr, kNoTransferMetaFlags);
    transfer.BeginArrayTransfer("Array", "Array", nullptr, kNoTransferMetaFlags);
    transfer.BeginTransfer("data", "SortingLayerEntry", nullptr, kNoTransferMetaFlags);
    core::string name;
    uint32_t uniqueID = 0;
    transfer.Transfer(name, "name");
    transfer.Align();
    transfer.Transfer(uniqueID, "uniqueID");
    transfer.EndTransfer();
    transfer.EndArrayTransfer();
    transfer.EndTransfer();
}
} // namespace

template <class TransferFunction>
void SortingLayerEntry::Transfer(TransferFunction& transfer)
{
    if constexpr (std::is_same_v<TransferFunction, StreamWriter>)
    {
        WriteString(name, transfer);
    }
    else if constexpr (std::is_same_v<TransferFunction, ConvertingBinaryReader>)
    {
        core::string text;
        transfer.Transfer(text, "name");
        name.assign(text.c_str(), text.size());
    }
    else
    {
        ReadString(name, transfer);
    }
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

// The converting reader finds each array by name; as with the stream readers, every read starts
// again from the defaults.
void TagManager::ReadConverted(ConvertingBinaryReader& transfer)
{
    SetDefaults();

    std::vector<core::string> tags;
    transfer.Transfer(tags, "tags");
    for (size_t i = 0; i < tags.size(); ++i)
        RegisterTag(kFirstUserTagID + static_cast<int>(i), LabeledString(tags[i], MemoryLabel::String));

    std::vector<core::string> layers;
    transfer.Transfer(layers, "layers");
    for (size_t i = kBuiltinLayerCount; i < layers.size() && i < static_cast<size_t>(kLayerCount); ++i)
        RegisterLayerName(static_cast<int>(i), LabeledString(layers[i], MemoryLabel::String));

    transfer.Transfer(m_SortingLayers, "m_SortingLayers");
    EnsureDefaultSortingLayer();
    m_DefaultSortingLayerIndex = FindSortingLayer(0);
}

template <class TransferFunction>
void TagManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (std::is_same_v<TransferFunction, StreamWriter>)
        WriteTo(transfer);
    else if constexpr (std::is_same_v<TransferFunction, TypeTreeBuilder>)
        DeclareTagManagerFields(transfer);
    else if constexpr (std::is_same_v<TransferFunction, ConvertingBinaryReader>)
        ReadConverted(transfer);
    else if constexpr (!std::is_same_v<TransferFunction, PPtrRemapper>) // no references to visit
        ReadFrom(transfer);
}

TAVIX_IMPLEMENT_TRANSFER(TagManager)
