/*
 * Stores and loads a bundle's table of offered assets and answers lookups in it. Transfer serves
 * reading, writing and reference remapping with one template; after reading it sorts m_Container,
 * and it finishes by rebuilding m_Lookup. FindAsset searches m_Lookup, and AppendPreloadEntries
 * uses the entry found to copy a range of m_PreloadTable as instance ids. m_Lookup holds indices
 * into m_Container, so code that reorders the container or changes its assets must call
 * RebuildLookup afterwards.
 */
#include "Runtime/FileSystem/AssetBundles/AssetBundle.h"

#include <algorithm>

#include "Runtime/Serialization/RecordTransfers.h"
#include "Runtime/Serialization/TransferBackendDefinitions.h"

// The ClassID is ours to choose (see Runtime/Objects/ClassIDs.h).
TAVIX_IMPLEMENT_OBJECT(AssetBundle, 362)

template <class TransferFunction>
void AssetInfo::Transfer(TransferFunction& transfer)
{
    // The two numbers describe a run of the bundle's preload table: index 4 with size 3 means
    // entries 4, 5 and 6.
    transfer.Transfer(preloadIndex, "preloadIndex");
    transfer.Transfer(preloadSize, "preloadSize");
    transfer.Transfer(asset, "asset");
}

AssetBundle::AssetBundle(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode)
{
    SetHideFlags(kDefaultHideFlags);
}

namespace
{
bool PathLess(const std::pair<core::string, AssetInfo>& a, const std::pair<core::string, AssetInfo>& b)
{
    // Compares paths only, so a stable sort leaves entries with equal paths in their stored order.
    return a.first < b.first;
}

// Stored bundles of version 1 offered plain references: no preload ranges.
void ReadVersion1(AssetBundle::Container& container, AssetInfo& mainAsset, ConvertingBinaryReader& transfer)
{
    TransferArrayOf(transfer, container, "m_Container", "map", [](ConvertingBinaryReader& t, std::pair<core::string, AssetInfo>& entry) {
        TransferNestedRecord(t, "data", "pair", &entry, kNoTransferMetaFlags, [&entry](ConvertingBinaryReader& tt) {
            tt.Transfer(entry.first, "first");
            // Resets both preload numbers to 0. Such an asset is still found later, but adds no
            // preload entries.
            entry.second = AssetInfo();
            tt.Transfer(entry.second.asset, "second");
        });
    });
    mainAsset = AssetInfo();
    transfer.Transfer(mainAsset.asset, "m_MainAsset");
}
} // namespace

template <class TransferFunction>
void AssetBundle::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(kClassVersion);
    // Only this reader handles the old layout; the other transfer types go straight to the current
    // one.
    if constexpr (std::is_same_v<TransferFunction, ConvertingBinaryReader>)
    {
        // Data from before the field, or without it, is not known to fit this runtime.
        m_RuntimeCompatibility = 0;
        if (transfer.StoredVersionAtMost(1))
        {
            ReadVersion1(m_Container, m_MainAsset, transfer);
            // The early return skips the end of the function, so the sort and the lookup have to
            // be done here as well.
            std::stable_sort(m_Container.begin(), m_Container.end(), PathLess);
            RebuildLookup();
            return;
        }
    }

    TransferArrayOf(transfer, m_PreloadTable, "m_PreloadTable", "vector",
                    [](TransferFunction& t, PPtr<Object>& reference) { t.Transfer(reference, "data"); });
    TransferArrayOf(transfer, m_Container, "m_Container", "map", [](TransferFunction& t, std::pair<core::string, AssetInfo>& entry) {
        if constexpr (std::is_same_v<TransferFunction, PPtrRemapper>)
        {
            // The remapper is shown only the reference; paths and preload numbers hold nothing to
            // remap.
            t.Transfer(entry.second.asset, "asset");
        }
        else
        {
            TransferNestedRecord(t, "data", "pair", &entry, kNoTransferMetaFlags, [&entry](TransferFunction& tt) {
                tt.Transfer(entry.first, "first");
                // Paths have any length, so the stream is aligned again before the integers of
                // AssetInfo. Reading and writing share this step and so stay in step.
                tt.Align();
                tt.Transfer(entry.second, "second");
            });
        }
    });
    if constexpr (std::is_same_v<TransferFunction, PPtrRemapper>)
        transfer.Transfer(m_MainAsset.asset, "asset");
    else
        transfer.Transfer(m_MainAsset, "m_MainAsset");
    transfer.Transfer(m_RuntimeCompatibility, "m_RuntimeCompatibility");

    if constexpr (!std::is_same_v<TransferFunction, PPtrRemapper>)
    {
        // The interned name travels through a plain string and is copied back only when reading.
        core::string name(m_AssetBundleName.c_str());
        transfer.Transfer(name, "m_AssetBundleName");
        transfer.Align();
        if constexpr (kIsReadTransfer<TransferFunction>)
            m_AssetBundleName.assign(name.c_str(), GetMemoryLabel());
        TransferStringArray(transfer, m_Dependencies, "m_Dependencies");
        transfer.Transfer(m_IsStreamedSceneAssetBundle, "m_IsStreamedSceneAssetBundle");
        transfer.Align();
    }

    if constexpr (kIsReadTransfer<TransferFunction>)
        std::stable_sort(m_Container.begin(), m_Container.end(), PathLess);
    // Also runs after remapping, where instance ids may have changed and the old order would
    // mislead the binary search.
    RebuildLookup();
}

TAVIX_IMPLEMENT_TRANSFER(AssetBundle)

void AssetBundle::RebuildLookup()
{
    // Swapping with an empty vector frees the old storage, which clear() would keep.
    std::vector<LookupEntry>().swap(m_Lookup);
    m_Lookup.reserve(m_Container.size());
    for (size_t i = 0; i < m_Container.size(); ++i)
        m_Lookup.push_back(LookupEntry{m_Container[i].second.asset.GetInstanceID(), static_cast<uint32_t>(i)});
    // Stable: among equal ids the first container entry stays first, and only it is kept.
    std::stable_sort(m_Lookup.begin(), m_Lookup.end(), [](const LookupEntry& a, const LookupEntry& b) { return a.instanceID < b.instanceID; });
    // For container assets with ids 7, 3, 7, the sorted pairs of id and index are (3,1), (7,0),
    // (7,2); the last is dropped, so id 7 leads to entry 0.
    m_Lookup.erase(std::unique(m_Lookup.begin(), m_Lookup.end(),
                               [](const LookupEntry& a, const LookupEntry& b) { return a.instanceID == b.instanceID; }),
                   m_Lookup.end());
}

const AssetInfo* AssetBundle::FindAsset(int32_t instanceID) const
{
    auto found = std::lower_bound(m_Lookup.begin(), m_Lookup.end(), instanceID,
                                  [](const LookupEntry& entry, int32_t id) { return entry.instanceID < id; });
    // lower_bound gives the first id not below the wanted one, which may be a larger id or the
    // end.
    if (found == m_Lookup.end() || found->instanceID != instanceID)
        return nullptr;
    // Points into m_Container, so it holds only until the next AddContainerEntry or reading
    // transfer.
    return &m_Container[found->entry].second;
}

bool AssetBundle::AppendPreloadEntries(int32_t instanceID, dynamic_array<int32_t>& out) const
{
    const AssetInfo* info = FindAsset(instanceID);
    if (info == nullptr)
        return false;
    // Stored ranges are checked against the table: damaged data must not read past it.
    const int64_t tableSize = static_cast<int64_t>(m_PreloadTable.size());
    const int64_t begin = std::clamp<int64_t>(info->preloadIndex, 0, tableSize);
    // The sum is made in 64 bits, so large stored numbers cannot overflow, and a negative size
    // counts as 0. With a table of 10, index 8 and size 5 give 8 to 10, that is entries 8 and 9.
    const int64_t end = std::clamp<int64_t>(static_cast<int64_t>(info->preloadIndex) + std::max(info->preloadSize, 0), begin, tableSize);
    // Appends to out without clearing it, so callers can gather several assets in one list.
    for (int64_t i = begin; i < end; ++i)
        out.push_back(m_PreloadTable[static_cast<size_t>(i)].GetInstanceID());
    return true;
}

void AssetBundle::AddContainerEntry(const core::string& path, const AssetInfo& info)
{
    // upper_bound lands behind equal paths: adding "b" to "a", "b", "c" inserts at index 2.
    auto position = std::upper_bound(m_Container.begin(), m_Container.end(), path,
                                     [](const core::string& key, const std::pair<core::string, AssetInfo>& entry) { return key < entry.first; });
    m_Container.insert(position, std::make_pair(path, info));
    // The insert shifts the indices of all later entries, so the whole lookup is rebuilt; each
    // added entry costs a full pass.
    RebuildLookup();
}

void AssetBundle::CollectScenePaths(std::vector<core::string>& paths) const
{
    // Cleared before the check, so a bundle without scenes leaves an empty list rather than the
    // caller's old paths.
    paths.clear();
    if (!m_IsStreamedSceneAssetBundle)
        return;
    for (const auto& entry : m_Container)
        paths.push_back(entry.first);
}

core::string ToLowerASCII(const core::string& text)
{
    core::string result(text);
    for (char& c : result)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return result;
}
