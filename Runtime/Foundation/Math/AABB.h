#pragma once

#include <limits>

#include "Runtime/Foundation/Math/Vector3.h"

// An axis-aligned box as centre and extent (half sizes along each axis); serialized as "m_Center"
// and "m_Extent".
struct AABB
{
    AABB() = default;
    constexpr AABB(const Vector3f& center, const Vector3f& extent) : m_Center(center), m_Extent(extent) {}

    static constexpr AABB FromMinMax(const Vector3f& min, const Vector3f& max)
    {
        return AABB((min + max) * 0.5f, (max - min) * 0.5f);
    }

    constexpr Vector3f GetMin() const { return m_Center - m_Extent; }
    constexpr Vector3f GetMax() const { return m_Center + m_Extent; }
    constexpr Vector3f GetSize() const { return m_Extent * 2.0f; }

    // x varies fastest, then y, then z: bit 0 of the index picks the high x, bit 1 the high y, bit 2
    // the high z.
    void GetCorners(Vector3f corners[8]) const
    {
        const Vector3f lo = GetMin(), hi = GetMax();
        for (int k = 0; k < 8; ++k)
            corners[k] = Vector3f((k & 1) ? hi.x : lo.x, (k & 2) ? hi.y : lo.y, (k & 4) ? hi.z : lo.z);
    }
    // Grows the box to include point.
    void Encapsulate(const Vector3f& point) { *this = FromMinMax(::Min(GetMin(), point), ::Max(GetMax(), point)); }
    // Edges inclusive.
    constexpr bool Contains(const Vector3f& p) const
    {
        const Vector3f lo = GetMin(), hi = GetMax();
        return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z && p.z <= hi.z;
    }

    Vector3f m_Center;
    Vector3f m_Extent;

    static const AABB zero;
};

inline constexpr AABB AABB::zero(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));

constexpr bool operator==(const AABB& a, const AABB& b) { return a.m_Center == b.m_Center && a.m_Extent == b.m_Extent; }
constexpr bool operator!=(const AABB& a, const AABB& b) { return !(a == b); }

// An axis-aligned box as its minimum and maximum corner. The default one is empty: minimum +infinity
// and maximum -infinity on every axis, so the first point encapsulated becomes the box.
struct MinMaxAABB
{
    Vector3f min = Vector3f(std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(),
                            std::numeric_limits<float>::infinity());
    Vector3f max = Vector3f(-std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity());

    void Encapsulate(const Vector3f& p)
    {
        min = ::Min(min, p);
        max = ::Max(max, p);
    }
    // Touching boxes intersect.
    bool Intersects(const MinMaxAABB& other) const
    {
        return !(min.x > other.max.x || max.x < other.min.x || min.y > other.max.y || max.y < other.min.y ||
                 min.z > other.max.z || max.z < other.min.z);
    }
};
