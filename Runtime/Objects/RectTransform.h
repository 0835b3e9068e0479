#pragma once

#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Objects/Transform.h"

namespace UI
{
// A transform laid out as a rectangle against its parent. So far it keeps only the anchored position
// that component replacement stores; its layout, fields and behaviour arrive with its subsystem.
class RectTransform : public Transform
{
    TAVIX_DECLARE_OBJECT(RectTransform, Transform)

public:
    RectTransform(MemoryLabel label, ObjectCreationMode mode) : Transform(label, mode) {}

    const Vector2f& GetAnchoredPosition() const { return m_AnchoredPosition; }
    // Stores the value without comparison or layout update.
    void SetAnchoredPositionDirect(const Vector2f& position) { m_AnchoredPosition = position; }

private:
    Vector2f m_AnchoredPosition = Vector2f::zero;
};
} // namespace UI
