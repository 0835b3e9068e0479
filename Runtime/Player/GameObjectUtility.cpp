#include "Runtime/Player/GameObjectUtility.h"

#include <cstring>

#include "Platform/ScriptRuntime/VortanStringPool.h"
#include "Runtime/Cameras/Camera.h"
#include "Runtime/Foundation/Text/Format.h"
#include "Runtime/Objects/ActiveGameObjectLists.h"
#include "Runtime/Serialization/AfterLoadMode.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Vortan/ScriptingApi.h"
#include "Runtime/Vortan/ScriptingExceptions.h"
#include "Runtime/Vortan/VortanBehaviour.h"

namespace
{
constexpr uint32_t kMainCameraTag = 5;

void AddNamedComponents(GameObject& gameObject, std::initializer_list<const char*> componentNames)
{
    AddComponentsByName(&gameObject, componentNames.begin(), static_cast<int>(componentNames.size()));
}

template <class Visit>
GameObject* FirstActiveTagged(uint32_t tag, Visit visit)
{
    ActiveGameObjectLists* lists = GetActiveGameObjectLists();
    if (lists == nullptr)
        return nullptr;
    for (GameObjectListNode* node = lists->tagged.next; node != nullptr && node != &lists->tagged; node = node->next)
    {
        GameObject* gameObject = node->owner;
        if (gameObject != nullptr && gameObject->GetTag() == tag && visit(*gameObject))
            return gameObject;
    }
    return nullptr;
}

} // namespace

void InitializeNewGameObject(GameObject& gameObject, const char* name)
{
    gameObject.Reset();
    gameObject.SetName(name);
    gameObject.OnAfterLoad(kAfterLoadCreated);
    gameObject.Activate();
}

GameObject* CreateGameObject(const char* name, std::initializer_list<const char*> componentNames)
{
    GameObject* gameObject = NewObject<GameObject>(MemoryLabel::BaseObject);
    InitializeNewGameObject(*gameObject, name != nullptr ? name : "");
    AddNamedComponents(*gameObject, componentNames);
    return gameObject;
}

GameObject* CreateGameObjectWithHideFlags(const char* name, bool activate, unsigned hideFlags,
                                          std::initializer_list<const char*> componentNames)
{
    GameObject* gameObject = NewObject<GameObject>(MemoryLabel::BaseObject);
    gameObject->SetHideFlags(hideFlags);
    if (activate)
    {
        InitializeNewGameObject(*gameObject, name != nullptr ? name : "");
    }
    else
    {
        gameObject->Reset();
        gameObject->SetName(name != nullptr ? name : "");
        gameObject->OnAfterLoad(kAfterLoadCreated);
    }
    AddNamedComponents(*gameObject, componentNames);
    return gameObject;
}

GameObject* FindGameObjectWithTag(uint32_t tag)
{
    return FirstActiveTagged(tag, [](GameObject&) { return true; });
}

void FindGameObjectsWithTag(uint32_t tag, dynamic_array<GameObject*>& result)
{
    FirstActiveTagged(tag, [&result](GameObject& gameObject) {
        result.push_back(&gameObject);
        return false;
    });
}

Camera* FindMainCamera()
{
    Camera* camera = nullptr;
    FirstActiveTagged(kMainCameraTag, [&camera](GameObject& gameObject) {
        Camera* candidate = gameObject.GetComponent<Camera>();
        if (candidate == nullptr || !candidate->GetEnabled())
            return false;
        camera = candidate;
        return true;
    });
    return camera;
}

namespace
{
// Tag names the scripts asked for, by their UTF-16 text, with the id the tag manager gave: a
// comparison by tag then costs a short compare of units, not a conversion and a search by name.
// Entries hold while the manager and its tags stay the ones they were made with. A name has one
// place, picked from its length and end units, so a lookup reads one entry. Zero-initialised (no
// manager), an entry matches nothing. poolVersion is the string pool's version when the entry last
// looked for the pooled string of its text.
struct InternedTag
{
    static constexpr int32_t kMaxLength = 32;

    const TagManager* manager;
    uint32_t version;
    int number;
    int32_t length;
    uint32_t poolVersion;
    char16_t text[kMaxLength];
};
constexpr size_t kInternedTagCount = 16;
thread_local InternedTag t_InternedTags[kInternedTagCount];

size_t InternedTagSlot(const char16_t* units, int32_t length)
{
    const size_t ends = length > 0 ? static_cast<size_t>(units[0]) + 7u * static_cast<size_t>(units[length - 1]) : 0u;
    return (ends + 3u * static_cast<size_t>(length)) % kInternedTagCount;
}

template <class Word>
bool SameWord(const unsigned char* x, const unsigned char* y)
{
    Word p;
    Word q;
    std::memcpy(&p, x, sizeof p);
    std::memcpy(&q, y, sizeof q);
    return p == q;
}

// Units compared eight bytes at a time: the names are short, a call to memcmp costs more than they do.
bool SameUnits(const char16_t* a, const char16_t* b, int32_t length)
{
    size_t bytes = static_cast<size_t>(length) * sizeof(char16_t);
    const auto* x = reinterpret_cast<const unsigned char*>(a);
    const auto* y = reinterpret_cast<const unsigned char*>(b);
    for (; bytes >= sizeof(uint64_t); bytes -= sizeof(uint64_t), x += sizeof(uint64_t), y += sizeof(uint64_t))
    {
        if (!SameWord<uint64_t>(x, y))
            return false;
    }
    if (bytes >= sizeof(uint32_t))
    {
        if (!SameWord<uint32_t>(x, y))
            return false;
        bytes -= sizeof(uint32_t);
        x += sizeof(uint32_t);
        y += sizeof(uint32_t);
    }
    return bytes == 0 || SameWord<uint16_t>(x, y);
}

// Keeps number for the pooled string of tag's text, when the pool has one, so that string's next
// lookups are answered by its address; the pool is asked again only after it has grown.
void KeepForPooledString(const TagManager& manager, ScriptingString& tag, int number, uint32_t& poolVersion)
{
    const uint32_t current = VortanStringPoolVersion();
    if (poolVersion == current)
        return;
    poolVersion = current;
    if (number == -1)
        return;
    if (const ScriptingString* pooled = VortanStringIsInterned(&tag))
        PooledTagSlot(pooled) = {pooled, manager.GetTagsVersion(), number};
}

// The lookups after the one by address, apart, so that one stays small: the kept text, then the
// search by name.
[[gnu::noinline]] int FindTagByText(const TagManager& manager, ScriptingString& tag)
{
    const int32_t length = tag.Length();
    const char16_t* units = tag.Chars();
    InternedTag& entry = t_InternedTags[InternedTagSlot(units, length)];
    if (entry.manager == &manager && entry.length == length && entry.version == manager.GetTagsVersion() &&
        SameUnits(entry.text, units, length))
    {
        KeepForPooledString(manager, tag, entry.number, entry.poolVersion);
        return entry.number;
    }
    const core::string name = ScriptingStringToUtf8(&tag);
    const int number = manager.StringToTag(LabeledString(name, MemoryLabel::TempAlloc));
    uint32_t poolVersion = 0;
    KeepForPooledString(manager, tag, number, poolVersion);
    if (number != -1 && length <= InternedTag::kMaxLength)
    {
        entry.manager = &manager;
        entry.version = manager.GetTagsVersion();
        entry.number = number;
        entry.length = length;
        entry.poolVersion = poolVersion;
        std::memcpy(entry.text, tag.Chars(), static_cast<size_t>(length) * sizeof(char16_t));
    }
    return number;
}
} // namespace

constinit thread_local PooledTag t_PooledTags[kPooledTagCount] = {};

int FindTagOfScriptStringByText(ScriptingString& tag)
{
    return FindTagByText(*static_cast<const TagManager*>(GetManagerBySlot(kTagManagerSlot)), tag);
}

namespace
{
// Apart, so the names' text is made only here and not on the way of every lookup.
[[noreturn, gnu::noinline]] void RaiseUndefinedTag(ScriptingString* tag)
{
    RaiseEngineException("Tag: %s is not defined.", ScriptingStringToUtf8(tag).c_str());
}
} // namespace

int TagFromScriptStringByText(ScriptingString* tag)
{
    if (tag == nullptr)
        RaiseNullException("Tag: tag name is null.");
    const int number = FindTagOfScriptStringByText(*tag);
    if (number == -1)
        RaiseUndefinedTag(tag);
    return number;
}

void GetComponentsInChildren(const GameObject& gameObject, bool includeInactive, const TypeRecord* type,
                             dynamic_array<Tavix::Component*>& result)
{
    if (type == nullptr)
        return;
    if (includeInactive || gameObject.IsActiveInHierarchy())
    {
        for (int i = 0; i < gameObject.GetComponentCount(); ++i)
        {
            if (IsDerivedFromRuntimeIndex(static_cast<uint32_t>(gameObject.GetComponentTypeIndexAtIndex(i)), type))
                result.push_back(gameObject.GetComponentPtrAtIndex(i));
        }
    }
    if (const Transform* transform = gameObject.FindTransform())
    {
        for (size_t i = 0; i < transform->GetChildrenCount(); ++i)
        {
            if (const GameObject* child = transform->GetChild(i)->GetGameObjectPtr())
                GetComponentsInChildren(*child, includeInactive, type, result);
        }
    }
}

core::string GetObjectDescription(Object* object)
{
    if (object == nullptr)
        return "null";
    if (const VortanBehaviour* behaviour = DynamicObjectCast<VortanBehaviour>(object))
        return Format("%s (%s)", object->GetName(), behaviour->GetScriptFullClassName().c_str());
    return Format("%s (TavixEngine.%s)", object->GetName(), Object::GetTypeName(object));
}
