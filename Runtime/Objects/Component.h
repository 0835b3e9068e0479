#pragma once

#include "Runtime/Objects/EditorExtension.h"

namespace Tavix
{
// A part of a game object. Registered with its ClassID and base only: its fields and behaviour arrive with
// its subsystem.
class Component : public EditorExtension
{
    TAVIX_DECLARE_OBJECT(Component, EditorExtension)

public:
    Component(MemoryLabel label, ObjectCreationMode mode) : EditorExtension(label, mode) {}
};
} // namespace Tavix
