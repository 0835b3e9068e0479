#pragma once

#include "Runtime/Objects/Component.h"

namespace TextRenderingPrivate
{
// Text drawn as a mesh in the scene. Registered with its ClassID and base only: its fields and behaviour
// arrive with its subsystem.
class TextMesh : public Tavix::Component
{
    TAVIX_DECLARE_OBJECT(TextMesh, Tavix::Component)

public:
    TextMesh(MemoryLabel label, ObjectCreationMode mode) : Tavix::Component(label, mode) {}
};
} // namespace TextRenderingPrivate
