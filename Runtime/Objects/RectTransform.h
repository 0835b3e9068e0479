#pragma once

#include "Runtime/Objects/Transform.h"

namespace UI
{
// A transform laid out as a rectangle against its parent. Registered with its ClassID and base only: its
// fields and behaviour arrive with its subsystem.
class RectTransform : public Transform
{
    TAVIX_DECLARE_OBJECT(RectTransform, Transform)

public:
    RectTransform(MemoryLabel label, ObjectCreationMode mode) : Transform(label, mode) {}
};
} // namespace UI
