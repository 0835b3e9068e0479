#include "Runtime/Objects/DelayedDestroy.h"

#include "Runtime/Player/ObjectDestruction.h"

void DestroyObjectForDelayedCall(Object* object)
{
    DestroyObjectChecked(object, false);
}
