#pragma once

#include "Runtime/Objects/EditorExtension.h"

// An object in a scene: holds components, a layer and a tag. Registered with its ClassID and base only: its
// fields and behaviour arrive with its subsystem.
class GameObject : public EditorExtension
{
    TAVIX_DECLARE_OBJECT(GameObject, EditorExtension)

public:
    GameObject(MemoryLabel label, ObjectCreationMode mode) : EditorExtension(label, mode) {}
};
