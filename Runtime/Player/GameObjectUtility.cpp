#include "Runtime/Player/GameObjectUtility.h"

#include <cstring>

#include "Runtime/Cameras/Camera.h"
#include "Runtime/Foundation/Text/Format.h"
#include "Runtime/Objects/ActiveGameObjectLists.h"
#include "Runtime/Serialization/AfterLoadMode.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/InstanceIDMap.h"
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
// Entries hold while the manager and its tags stay the ones they were made with.
struct InternedTag
{
    static constexpr int32_t kMaxLength = 32;

    const TagManager* manager = nullptr;
    uint32_t version = 0;
    int number = -1;
    int32_t length = -1;
    char16_t text[kMaxLength];
};
constexpr size_t kInternedTagCount = 16;
thread_local InternedTag t_InternedTags[kInternedTagCount];
thread_local size_t t_NextInternedTag = 0;

InternedTag* FindInternedTag(const TagManager& manager, const ScriptingString& tag)
{
    const int32_t length = tag.Length();
    for (InternedTag& entry : t_InternedTags)
    {
        if (entry.length == length && entry.manager == &manager && entry.version == manager.GetTagsVersion() &&
            std::memcmp(entry.text, tag.Chars(), static_cast<size_t>(length) * sizeof(char16_t)) == 0)
            return &entry;
    }
    return nullptr;
}

void InternTag(const TagManager& manager, const ScriptingString& tag, int number)
{
    const int32_t length = tag.Length();
    if (length > InternedTag::kMaxLength)
        return;
    InternedTag& entry = t_InternedTags[t_NextInternedTag];
    t_NextInternedTag = (t_NextInternedTag + 1) % kInternedTagCount;
    entry.manager = &manager;
    entry.version = manager.GetTagsVersion();
    entry.number = number;
    entry.length = length;
    std::memcpy(entry.text, tag.Chars(), static_cast<size_t>(length) * sizeof(char16_t));
}
} // namespace

int FindTagOfScriptString(ScriptingString& tag)
{
    const TagManager& manager = GetTagManager();
    if (const InternedTag* interned = FindInternedTag(manager, tag))
        return interned->number;
    const core::string name = ScriptingStringToUtf8(&tag);
    const int number = manager.StringToTag(LabeledString(name, MemoryLabel::TempAlloc));
    if (number != -1)
        InternTag(manager, tag, number);
    return number;
}

int TagFromScriptString(ScriptingString* tag)
{
    if (tag == nullptr)
        RaiseNullException("Tag: tag name is null.");
    const int number = FindTagOfScriptString(*tag);
    if (number == -1)
        RaiseEngineException("Tag: %s is not defined.", ScriptingStringToUtf8(tag).c_str());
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
