#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "Runtime/Foundation/Containers/String.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Objects/InternedName.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Serialization/Persistence/PreloadList.h"

class ArchiveStorageReader;

// One offered asset: its range of the preload table and the asset itself.
struct AssetInfo
{
    int32_t preloadIndex = 0;
    int32_t preloadSize = 0;
    PPtr<Object> asset;

    static const char* GetTypeString() { return "AssetInfo"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// The description of a loaded bundle, stored in its first serialized file: the offered assets by
// path, what each needs loaded with it, the main asset, its name and the bundles it depends on.
// While loaded it also owns the archive reader and the data location (released by unloading, not
// by the destructor).
class AssetBundle : public NamedObject, public PreloadEntrySource
{
    TAVIX_DECLARE_OBJECT(AssetBundle, NamedObject)
    TAVIX_DECLARE_TRANSFER(AssetBundle)

public:
    static constexpr int kClassVersion = 3;
    static constexpr unsigned kDefaultHideFlags = 61;

    // Ordered by byte-wise path; equal paths keep insertion (stored) order.
    using Container = std::vector<std::pair<core::string, AssetInfo>>;

    AssetBundle(MemoryLabel label, ObjectCreationMode mode);

    // Rebuilt after every transfer: each distinct asset id to its first container entry.
    void RebuildLookup();
    // False when no container entry names the asset. Ranges that leave the preload table (damaged
    // data) are cut to the table, so nothing outside it is read.
    bool AppendPreloadEntries(int32_t instanceID, dynamic_array<int32_t>& out) const override;
    const std::vector<core::string>& GetPreloadDependencies() const override { return m_Dependencies; }
    const AssetInfo* FindAsset(int32_t instanceID) const;

    // Keeps the container ordered (stable for equal paths) and the lookup current.
    void AddContainerEntry(const core::string& path, const AssetInfo& info);
    const Container& GetContainer() const { return m_Container; }
    dynamic_array<PPtr<Object>>& GetPreloadTable() { return m_PreloadTable; }
    const dynamic_array<PPtr<Object>>& GetPreloadTable() const { return m_PreloadTable; }
    AssetInfo& GetMainAsset() { return m_MainAsset; }

    uint32_t GetRuntimeCompatibility() const { return m_RuntimeCompatibility; }
    void SetRuntimeCompatibility(uint32_t value) { m_RuntimeCompatibility = value; }
    const char* GetAssetBundleName() const { return m_AssetBundleName.c_str(); }
    void SetAssetBundleName(const char* name) { m_AssetBundleName.assign(name, GetMemoryLabel()); }
    std::vector<core::string>& GetDependencies() { return m_Dependencies; }
    bool IsStreamedSceneAssetBundle() const { return m_IsStreamedSceneAssetBundle; }
    void SetIsStreamedSceneAssetBundle(bool value) { m_IsStreamedSceneAssetBundle = value; }
    // The container keys of a scene bundle, in order; none for an asset bundle.
    void CollectScenePaths(std::vector<core::string>& paths) const;

    ArchiveStorageReader* GetArchiveReader() const { return m_ArchiveReader; }
    void SetArchiveReader(ArchiveStorageReader* reader) { m_ArchiveReader = reader; }
    const core::string& GetDataLocation() const { return m_DataLocation; }
    bool IsDataLocationCached() const { return m_DataLocationCached; }
    void SetDataLocation(const core::string& location, bool cached)
    {
        m_DataLocation = location;
        m_DataLocationCached = cached;
    }

private:
    struct LookupEntry
    {
        int32_t instanceID;
        uint32_t entry; // index into m_Container
    };

    uint32_t m_RuntimeCompatibility = 1;
    AssetInfo m_MainAsset;
    dynamic_array<PPtr<Object>> m_PreloadTable{MemoryLabel::DynamicArray};
    Container m_Container;
    // Sorted by instance id; a flat table is cheaper than a hash map for lists rebuilt per transfer.
    std::vector<LookupEntry> m_Lookup;
    ArchiveStorageReader* m_ArchiveReader = nullptr;
    core::string m_DataLocation;
    bool m_DataLocationCached = false;
    InternedName m_AssetBundleName;
    // Kept as engine strings: the preload expansion looks bundles up by these names.
    std::vector<core::string> m_Dependencies;
    bool m_IsStreamedSceneAssetBundle = false;
};

// A copy with 'A'-'Z' lowered and every other byte unchanged.
core::string ToLowerASCII(const core::string& text);
