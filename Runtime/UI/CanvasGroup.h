#pragma once

#include "Runtime/Objects/Behaviour.h"

namespace UI
{
// Alpha and interaction settings for a UI subtree. Registered with its ClassID and base only: its fields
// and behaviour arrive with its subsystem.
class CanvasGroup : public Behaviour
{
    TAVIX_DECLARE_OBJECT(CanvasGroup, Behaviour)

public:
    CanvasGroup(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}
};
} // namespace UI
