#pragma once

#include <cstdint>
#include <initializer_list>

#include "Runtime/Foundation/Containers/String.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Objects/ActiveGameObjectLists.h"
#include "Runtime/Objects/ComponentSearch.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Objects/ScriptingTypes.h"

class Camera;
class GameObject;
class Object;
class Transform;
struct EngineMessage;
struct MessageData;
struct TypeRecord;
namespace Tavix
{
class Component;
}

// Game objects made at run time, message broadcast, tag and component lookups and the texts that
// name objects in messages. Main thread.

// A new active game object (label BaseObject, runtime id) named name, then AddComponentsByName.
GameObject* CreateGameObject(const char* name, std::initializer_list<const char*> componentNames);
// Hide flags first; without activate the game object is reset, named and woken with 4 but stays
// inactive. Then the components are added.
GameObject* CreateGameObjectWithHideFlags(const char* name, bool activate, unsigned hideFlags,
                                          std::initializer_list<const char*> componentNames);
// Reset, SetName, OnAfterLoad(kAfterLoadCreated), Activate.
void InitializeNewGameObject(GameObject& gameObject, const char* name);


GameObject* FindGameObjectWithTag(uint32_t tag);
void FindGameObjectsWithTag(uint32_t tag, dynamic_array<GameObject*>& result);
// The first enabled camera of the active game objects tagged "MainCamera" (5); null when none.
Camera* FindMainCamera();
// The tag number of a script string; raises "Tag: tag name is null." for null and "Tag: %s is not
// defined." for an unknown name (then -1).
inline int TagFromScriptString(ScriptingString* tag);
// The tag number of a script string, -1 when no tag has that name. A pooled string (a script literal)
// is answered by its address after its first lookup, a repeated name from the ids kept by its text.
inline int FindTagOfScriptString(ScriptingString& tag);

// Components of the type (or derived) of the game object and its subtree, depth first; inactive game
// objects only with includeInactive.
void GetComponentsInChildren(const GameObject& gameObject, bool includeInactive, const TypeRecord* type,
                             dynamic_array<Tavix::Component*>& result);

// "null", or "name (TavixEngine.Class)"; a script shows its namespace-qualified class.
core::string GetObjectDescription(Object* object);

// Tag ids of pooled strings (script literals) by the string's address: a pooled string is never
// collected, so its address stands for its text for good and a lookup is one compare of addresses.
// Only defined names are kept. Tag versions are counted across managers, so an entry whose version
// is the current manager's was made with that manager and its present tags.
struct PooledTag
{
    const ScriptingString* string;
    uint32_t version;
    int number;
};
inline constexpr size_t kPooledTagCount = 16;
extern constinit thread_local PooledTag t_PooledTags[kPooledTagCount];

inline PooledTag& PooledTagSlot(const ScriptingString* string)
{
    constexpr unsigned kObjectAlignmentBits = 4; // collector objects start on 16-byte boundaries
    return t_PooledTags[(reinterpret_cast<uintptr_t>(string) >> kObjectAlignmentBits) % kPooledTagCount];
}

inline uint32_t CurrentTagsVersion()
{
    return static_cast<const TagManager*>(GetManagerBySlot(kTagManagerSlot))->GetTagsVersion();
}

// The lookups past a pooled string's kept id, out of line so that check stays small at every caller.
int FindTagOfScriptStringByText(ScriptingString& tag);
int TagFromScriptStringByText(ScriptingString* tag);

inline int FindTagOfScriptString(ScriptingString& tag)
{
    const PooledTag& pooled = PooledTagSlot(&tag);
    if (pooled.string == &tag && pooled.version == CurrentTagsVersion())
        return pooled.number;
    return FindTagOfScriptStringByText(tag);
}

inline int TagFromScriptString(ScriptingString* tag)
{
    if (tag != nullptr)
    {
        const PooledTag& pooled = PooledTagSlot(tag);
        if (pooled.string == tag && pooled.version == CurrentTagsVersion())
            return pooled.number;
    }
    return TagFromScriptStringByText(tag);
}
