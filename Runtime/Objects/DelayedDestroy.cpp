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

void DetachFromParent(Transform& transform)
{
    Transform* parent = transform.GetParent();
    if (parent == nullptr)
        return;
    dynamic_array<Transform*>& siblings = parent->GetChildrenInternal();
    const size_t kept = static_cast<size_t>(std::remove(siblings.begin(), siblings.end(), &transform) - siblings.begin());
    siblings.erase(kept, siblings.size());
    transform.SetParentInternal(nullptr);
}

// Children first, so no transform is freed while a child still points at it.
void DestroyHierarchy(GameObject& gameObject)
{
    gameObject.PrepareForDestroy();
    if (Transform* transform = gameObject.FindTransform())
    {
        while (transform->GetChildrenCount() > 0)
        {
            Transform* child = transform->GetChild(transform->GetChildrenCount() - 1);
            DetachFromParent(*child);
            if (GameObject* childObject = child->GetGameObjectPtr())
                DestroyHierarchy(*childObject);
        }
        DetachFromParent(*transform);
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
            DestroyHierarchy(*gameObject);
    }
    else
        DestroyAndFreeObject(object);
}
