#include "Runtime/Objects/TagManager.h"

#include <cstring>

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Objects/ManagerSlots.h"

TAVIX_IMPLEMENT_OBJECT(TagManager, 78)

namespace
{
const LabeledString& SharedEmptyString()
{
    static const LabeledString s_Empty(MemoryLabel::String);
    return s_Empty;
}

struct BuiltinName
{
    int id;
    const char* name;
};

// Registration order matters: the first registration of a name or id wins.
constexpr BuiltinName kBuiltinTags[] = {{0, "Untagged"},   {1, "Respawn"},        {2, "Finish"}, {3, "EditorOnly"},
                                        {5, "MainCamera"}, {7, "GameController"}, {6, "Player"}};
constexpr BuiltinName kBuiltinLayers[] = {{0, "Default"}, {1, "TransparentFX"}, {2, "Ignore Raycast"}, {4, "Water"}, {5, "UI"}};

void LogDuplicate(const char* prefix, const LabeledString& name, int instanceID)
{
    core::string message(prefix);
    message += name.c_str();
    message += " already registered";
    LogMessage(message.c_str(), 0, TAVIX_LOG_FILE, __LINE__, kLogModeLog, instanceID, 0, 0);
}
} // namespace

bool LabeledStringLess::operator()(const LabeledString& a, const LabeledString& b) const
{
    const size_t common = a.size() < b.size() ? a.size() : b.size();
    const int order = std::memcmp(a.c_str(), b.c_str(), common); // memcmp compares as unsigned char
    if (order != 0)
        return order < 0;
    return a.size() < b.size();
}

namespace
{
// Counted across managers, so a manager made anew never repeats an earlier one's version.
uint32_t NextTagsVersion()
{
    static uint32_t s_Last = 0;
    return ++s_Last;
}
} // namespace

TagManager::TagManager(MemoryLabel label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode),
      m_TagIDsByName(TAVIX_NEW(NameToID, MemoryLabel::Resource, LabelAllocator<NameToID::value_type>(MemoryLabel::Permanent))),
      m_TagNamesByID(TAVIX_NEW(IDToName, MemoryLabel::Resource, LabelAllocator<IDToName::value_type>(MemoryLabel::Permanent))),
      m_LayersByName(TAVIX_NEW(NameToID, MemoryLabel::Resource, LabelAllocator<NameToID::value_type>(MemoryLabel::Permanent))),
      m_SortingLayers(LabelAllocator<SortingLayerEntry>(MemoryLabel::Resource))
{
    SetDefaults();
}

TagManager::~TagManager()
{
    TAVIX_DELETE(m_TagIDsByName, MemoryLabel::Resource);
    TAVIX_DELETE(m_TagNamesByID, MemoryLabel::Resource);
    TAVIX_DELETE(m_LayersByName, MemoryLabel::Resource);
}

void TagManager::RegisterTag(int tagID, const LabeledString& name)
{
    m_TagsVersion = NextTagsVersion();
    if (!m_TagIDsByName->emplace(name, tagID).second && !name.empty())
        LogDuplicate("Default GameObject Tag: ", name, GetInstanceID());
    if (!m_TagNamesByID->emplace(tagID, name).second)
        LogDuplicate("Default GameObject Tag for name: ", name, GetInstanceID());
}

void TagManager::RegisterLayerName(int layer, const LabeledString& name)
{
    if (static_cast<unsigned>(layer) >= static_cast<unsigned>(kLayerCount))
    {
        ErrorStringObject("Layer index out of bounds", GetInstanceID());
        return;
    }
    if (!m_LayersByName->emplace(name, layer).second && !name.empty())
        LogDuplicate("Default GameObject BitMask: ", name, GetInstanceID());
    if (!m_LayerNames[layer].empty())
    {
        LogDuplicate("Default GameObject BitMask for name: ", name, GetInstanceID());
        return;
    }
    m_LayerNames[layer] = name;
}

int TagManager::StringToTag(const LabeledString& name) const
{
    NameToID::const_iterator found = m_TagIDsByName->find(name);
    return found != m_TagIDsByName->end() ? found->second : -1;
}

const LabeledString& TagManager::TagToString(int tagID) const
{
    IDToName::const_iterator found = m_TagNamesByID->find(tagID);
    return found != m_TagNamesByID->end() ? found->second : SharedEmptyString();
}

const LabeledString& TagManager::LayerToName(int layer) const
{
    if (static_cast<unsigned>(layer) >= static_cast<unsigned>(kLayerCount))
    {
        ErrorStringObject("Layer index out of bounds", GetInstanceID());
        return SharedEmptyString();
    }
    return m_LayerNames[layer];
}

int TagManager::FindSortingLayer(uint32_t uniqueID) const
{
    for (size_t i = 0; i < m_SortingLayers.size(); ++i)
    {
        if (m_SortingLayers[i].uniqueID == uniqueID)
            return static_cast<int>(i);
    }
    return -1;
}

int TagManager::SortingLayerIndexForUniqueID(int uniqueID) const
{
    if (uniqueID == 0)
        return 0;
    const int position = FindSortingLayer(static_cast<uint32_t>(uniqueID));
    return position >= 0 ? position - m_DefaultSortingLayerIndex : 0;
}

bool TagManager::IsValidSortingLayerUniqueID(int uniqueID) const
{
    return uniqueID == 0 || FindSortingLayer(static_cast<uint32_t>(uniqueID)) >= 0;
}

void TagManager::SetDefaults()
{
    m_TagsVersion = NextTagsVersion();
    m_TagIDsByName->clear();
    m_TagNamesByID->clear();
    m_LayersByName->clear();
    for (LabeledString& name : m_LayerNames)
        name = LabeledString(MemoryLabel::String);
    m_SortingLayers.clear();
    SortingLayerEntry defaultLayer;
    defaultLayer.name.assign("Default", 7);
    defaultLayer.uniqueID = 0;
    m_SortingLayers.push_back(defaultLayer);
    m_DefaultSortingLayerIndex = 0;

    for (const BuiltinName& tag : kBuiltinTags)
        RegisterTag(tag.id, LabeledString(tag.name, MemoryLabel::String));
    for (const BuiltinName& layer : kBuiltinLayers)
        RegisterLayerName(layer.id, LabeledString(layer.name, MemoryLabel::String));
}

void TagManager::EnsureDefaultSortingLayer()
{
    if (FindSortingLayer(0) >= 0)
        return;
    SortingLayerEntry defaultLayer;
    defaultLayer.name.assign("Default", 7);
    defaultLayer.uniqueID = 0;
    m_SortingLayers.insert(m_SortingLayers.begin(), defaultLayer);
    m_DefaultSortingLayerIndex = 0;
}

TagManager& GetTagManager()
{
    return *static_cast<TagManager*>(GetManagerBySlot(kTagManagerSlot));
}
