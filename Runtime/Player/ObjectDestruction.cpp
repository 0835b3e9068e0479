// Least form of the checked destroy: the immediate destroy of delayed calls, plus assets on request.
#include "Runtime/Player/ObjectDestruction.h"

#include "Runtime/Objects/DelayedDestroy.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/ObjectLifetime.h"

int DestroyObjectChecked(Object* object, bool allowDestroyingAssets)
{
    if (object == nullptr)
        return 0;
    if (allowDestroyingAssets && object->IsPersistent() && !object->Is<GameObject>() && !object->Is<Tavix::Component>())
        DestroyAndFreeObject(object);
    else
        DestroyObjectForDelayedCall(object);
    return 0;
}
