#pragma once

#include "Runtime/Objects/ListNode.h"

// The behaviours whose script handles "OnRenderObject": each links and unlinks its own node while it
// is enabled, and the camera walk calls them after a camera has rendered. The list sits here so that
// behaviours reach it without knowing the cameras. Main thread only.
struct RenderObjectListener : ListElement
{
    using Invoke = void (*)(void* owner);
    Invoke invoke = nullptr;
    void* owner = nullptr;
};

// The list head (an empty list until the first listener links itself).
ListElement& GetRenderObjectListeners();
