#pragma once

#include "Runtime/Objects/Component.h"

namespace UI
{
// Hands a UI element's geometry to its canvas. Registered with its ClassID and base only: its fields and
// behaviour arrive with its subsystem.
class CanvasRenderer : public Tavix::Component
{
    TAVIX_DECLARE_OBJECT(CanvasRenderer, Tavix::Component)

public:
    CanvasRenderer(MemoryLabel label, ObjectCreationMode mode) : Tavix::Component(label, mode) {}
};
} // namespace UI
