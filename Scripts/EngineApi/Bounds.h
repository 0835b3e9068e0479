#pragma once

#include <cstdint>

#include "Platform/ScriptRuntime/VortanClassRegistration.h"
#include "Runtime/Foundation/Math/AABB.h"
#include "Scripts/EngineApi/Vector3.h"

namespace TavixEngine
{
// An axis-aligned box as centre and extents (half the size), laid out as the engine's AABB. Script
// fields of this type are moved as these bytes.
struct Bounds
{
    VORTAN_STRUCT(Bounds)

    Bounds() = default;
    Bounds(Vector3 center, Vector3 size) : m_Center(center), m_Extents(size * 0.5f) {}

    Vector3 GetCenter() const { return m_Center; }
    void SetCenter(Vector3 value) { m_Center = value; }
    Vector3 GetSize() const { return m_Extents * 2.0f; }
    void SetSize(Vector3 value) { m_Extents = value * 0.5f; }
    Vector3 GetExtents() const { return m_Extents; }
    void SetExtents(Vector3 value) { m_Extents = value; }
    Vector3 GetMin() const { return m_Center - m_Extents; }
    Vector3 GetMax() const { return m_Center + m_Extents; }

    // From the corners: extents first, then the centre from min (not from the corners' average).
    void SetMinMax(Vector3 min, Vector3 max)
    {
        m_Extents = (max - min) * 0.5f;
        m_Center = min + m_Extents;
    }
    void Encapsulate(Vector3 point) { SetMinMax(Vector3::Min(GetMin(), point), Vector3::Max(GetMax(), point)); }

    static bool Equal(Bounds a, Bounds b) { return a.m_Center == b.m_Center && a.m_Extents == b.m_Extents; }
    static bool NotEqual(Bounds a, Bounds b) { return !Equal(a, b); }

    int32_t GetHashCode() const { return m_Center.GetHashCode() ^ HashShiftLeft(m_Extents.GetHashCode(), 2); }
    bool EqualsObject(System::Object* other) const;
    System::String* ToString() const;

    Vector3 m_Center;
    Vector3 m_Extents;
};
static_assert(sizeof(Bounds) == 24, "Bounds is stored as 24 bytes");
static_assert(sizeof(Bounds) == sizeof(AABB), "Bounds has the layout of the engine's AABB");

inline bool operator==(Bounds a, Bounds b) { return Bounds::Equal(a, b); }
inline bool operator!=(Bounds a, Bounds b) { return Bounds::NotEqual(a, b); }
} // namespace TavixEngine
