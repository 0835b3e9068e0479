/*
 * Sets up the shared list head on the first call, recognised by its null next pointer.
 */
#include "Runtime/Objects/RenderObjectListeners.h"

ListElement& GetRenderObjectListeners()
{
    static ListElement s_Head;
    if (s_Head.next == nullptr)
        s_Head.InitAsHead();
    return s_Head;
}
