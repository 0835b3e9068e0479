#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "Runtime/Foundation/Containers/LabeledString.h"
#include "Runtime/Foundation/Memory/LabelAllocator.h"
#include "Runtime/Objects/GameManager.h"

// Names order by their bytes (unsigned) over the common length, the shorter name first.
struct LabeledStringLess
{
    bool operator()(const LabeledString& a, const LabeledString& b) const;
};

struct SortingLayerEntry
{
    LabeledString name;
    uint32_t uniqueID = 1; // 0 always denotes "Default"

    static const char* GetTypeString() { return "SortingLayerEntry"; }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// The project's tags, layer names and sorting layers (manager slot 2). Built-in tags (0-7), layers
// (0-7) and the "Default" sorting layer are always present; data adds tags from id 20000 and names
// layers 8-31. Main thread only.
class TagManager : public GlobalGameManager
{
    TAVIX_DECLARE_OBJECT(TagManager, GlobalGameManager)
    TAVIX_DECLARE_TRANSFER(TagManager)

public:
    static constexpr int kLayerCount = 32;
    static constexpr int kBuiltinLayerCount = 8;
    static constexpr int kFirstUserTagID = 20000;
    static constexpr int kLastUserTagID = 30000;

    TagManager(MemoryLabel label, ObjectCreationMode mode);
    ~TagManager() override;

    void Reset() override { SetDefaults(); }
    bool IgnoresDependencyTracking() const override { return true; }

    // The first registration of a name or an id wins; a repeat is logged.
    void RegisterTag(int tagID, const LabeledString& name);
    // layer 0-31; a layer keeps its first name.
    void RegisterLayerName(int layer, const LabeledString& name);

    // -1 when the name is not registered.
    int StringToTag(const LabeledString& name) const;
    // Changes whenever a tag is registered or the tags are reset: answers kept from StringToTag stay
    // good while it holds.
    uint32_t GetTagsVersion() const { return m_TagsVersion; }
    // The shared empty string when the id is not registered; valid while the tag stays registered.
    const LabeledString& TagToString(int tagID) const;
    // Out-of-range layers are reported and give the empty string.
    const LabeledString& LayerToName(int layer) const;

    // The layer's sorting value: its position relative to "Default" (negative before it); 0 for an
    // unknown id.
    int SortingLayerIndexForUniqueID(int uniqueID) const;
    bool IsValidSortingLayerUniqueID(int uniqueID) const;

    void SetDefaults();
    void EnsureDefaultSortingLayer();

    using SortingLayerList = std::vector<SortingLayerEntry, LabelAllocator<SortingLayerEntry>>;
    const SortingLayerList& GetSortingLayers() const { return m_SortingLayers; }
    int GetDefaultSortingLayerIndex() const { return m_DefaultSortingLayerIndex; }

private:
    using NameToID = std::map<LabeledString, int, LabeledStringLess, LabelAllocator<std::pair<const LabeledString, int>>>;
    using IDToName = std::map<int, LabeledString, std::less<int>, LabelAllocator<std::pair<const int, LabeledString>>>;

    template <class Reader>
    void ReadFrom(Reader& transfer);
    void WriteTo(StreamWriter& transfer);
    void ReadConverted(ConvertingBinaryReader& transfer);
    int FindSortingLayer(uint32_t uniqueID) const;

    NameToID* m_TagIDsByName;
    IDToName* m_TagNamesByID;
    NameToID* m_LayersByName;
    LabeledString m_LayerNames[kLayerCount];
    SortingLayerList m_SortingLayers;
    int m_DefaultSortingLayerIndex = 0;
    uint32_t m_TagsVersion = 0;
};

// The tag manager in manager slot 2; the slot must be filled.
TagManager& GetTagManager();
