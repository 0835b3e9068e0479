#include "Runtime/Objects/DelayedDestroy.h"

#include <algorithm>

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Text/Format.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/RectTransform.h"
#include "Runtime/Objects/Transform.h"

namespace
{
constexpr const char* kDestroyedTwice =
    "Destroying object multiple times. Don't use DestroyImmediate on the same object in OnDisable or OnDestroy.";

// With detachEntries the subtree's entries also leave the parent's hierarchy store; the transforms
// below it are destroyed with it and keep theirs until then.
void DetachFromParent(Transform& transform, bool detachEntries)
{
    if (transform.GetParent() == nullptr)
        return;
    transform.RemoveFromParentChildren(detachEntries);
    transform.SetParentInternal(nullptr);
}

// Children first, so no transform is freed while a child still points at it.
void DestroyHierarchy(GameObject& gameObject, bool top)
{
    gameObject.PrepareForDestroy();
    if (Transform* transform = gameObject.FindTransform())
    {
        if (top)
            DetachFromParent(*transform, true);
        while (transform->GetChildrenCount() > 0)
        {
            Transform* child = transform->GetChild(transform->GetChildrenCount() - 1);
            DetachFromParent(*child, false);
            if (GameObject* childObject = child->GetGameObjectPtr())
                DestroyHierarchy(*childObject, false);
        }
    }
    while (gameObject.GetComponentCount() > 0)
    {
        const int last = gameObject.GetComponentCount() - 1;
        Tavix::Component* component = gameObject.GetComponentPtrAtIndex(last);
        gameObject.RemoveComponentAtIndex(last);
        DestroyAndFreeObject(component);
    }
    DestroyAndFreeObject(&gameObject);
}

void DestroyComponent(Tavix::Component& component)
{
    GameObject* gameObject = component.GetGameObjectPtr();
    if (gameObject == nullptr)
    {
        DestroyAndFreeObject(&component);
        return;
    }
    if (gameObject->IsBeingDestroyed())
    {
        ErrorString(kDestroyedTwice);
        return;
    }
    const TypeRecord* type = component.GetType();
    if (type == TypeOf<Transform>() || type == TypeOf<UI::RectTransform>())
    {
        ErrorStringObject(Format("Can't destroy %s component of '%s'. If you want to destroy the game object, please call "
                                 "'Destroy' on the game object instead. Destroying the %s component is not allowed.",
                                 type->className, gameObject->GetName(), type->className),
                          component.GetInstanceID());
        return;
    }
    gameObject->RemoveComponentAtIndex(gameObject->GetComponentIndex(&component));
    DestroyAndFreeObject(&component);
}
} // namespace

void DestroyObjectForDelayedCall(Object* object)
{
    if (object == nullptr)
        return;
    if (object->IsPersistent())
    {
        ErrorStringObject("Destroying assets is not permitted to avoid data loss.", object->GetInstanceID());
        return;
    }
    if (Tavix::Component* component = DynamicObjectCast<Tavix::Component>(object))
        DestroyComponent(*component);
    else if (GameObject* gameObject = DynamicObjectCast<GameObject>(object))
    {
        if (gameObject->IsBeingDestroyed())
            ErrorString(kDestroyedTwice);
        else
            DestroyHierarchy(*gameObject, true);
    }
    else
        DestroyAndFreeObject(object);
}
