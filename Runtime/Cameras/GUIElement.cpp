/*
 * Turns an element's registration and removal into queued changes keyed by instance id; they take
 * effect when the element set applies its queue, and are dropped if no set exists.
 */
#include "Runtime/Cameras/GUIElement.h"

#include "Runtime/Cameras/GUIElementSet.h"

TAVIX_IMPLEMENT_OBJECT(GUIElement, 133, .isAbstract = true)

void GUIElement::RegisterWithUpdateManager()
{
    if (GUIElementSet* set = GetGUIElementSet())
        set->QueueChange(true, GetInstanceID());
}

void GUIElement::UnregisterFromUpdateManager()
{
    if (GUIElementSet* set = GetGUIElementSet())
        set->QueueChange(false, GetInstanceID());
}
