/*
 * Forwards to the engine's checked destroy, passing false as its second argument.
 */
#include "Runtime/Objects/DelayedDestroy.h"

#include "Runtime/Objects/ObjectDestruction.h"

void DestroyObjectForDelayedCall(Object* object)
{
    DestroyObjectChecked(object, false);
}
