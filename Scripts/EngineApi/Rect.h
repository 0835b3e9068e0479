#pragma once

#include <cstdint>

#include "Platform/ScriptRuntime/VortanClassRegistration.h"
#include "Runtime/Foundation/Math/Rect.h"
#include "Scripts/EngineApi/Vector2.h"
#include "Scripts/EngineApi/Vector3.h"

namespace TavixEngine
{
// A rectangle x, y, width, height, as the engine's Rectf. Script fields of this type are moved as these
// bytes. The minimum edges are inside, the maximum edges outside; width and height may be negative
// (only OrderMinMax and OverlapsInverse normalise that). xMax is computed as width + x.
struct Rect
{
    VORTAN_STRUCT(Rect)

    Rect() = default;
    constexpr Rect(float x, float y, float width, float height) : m_XMin(x), m_YMin(y), m_Width(width), m_Height(height) {}

    float GetX() const { return m_XMin; }
    float GetY() const { return m_YMin; }
    float GetWidth() const { return m_Width; }
    float GetHeight() const { return m_Height; }
    void SetX(float value) { m_XMin = value; }
    void SetY(float value) { m_YMin = value; }
    void SetWidth(float value) { m_Width = value; }
    void SetHeight(float value) { m_Height = value; }

    float GetXMin() const { return m_XMin; }
    float GetYMin() const { return m_YMin; }
    float GetXMax() const { return m_Width + m_XMin; }
    float GetYMax() const { return m_Height + m_YMin; }
    // Moving the minimum edge keeps the maximum edge.
    void SetXMin(float value)
    {
        m_Width = (m_Width + m_XMin) - value;
        m_XMin = value;
    }
    void SetYMin(float value)
    {
        m_Height = (m_Height + m_YMin) - value;
        m_YMin = value;
    }
    void SetXMax(float value) { m_Width = value - m_XMin; }
    void SetYMax(float value) { m_Height = value - m_YMin; }

    Vector2 GetPosition() const { return Vector2(m_XMin, m_YMin); }
    Vector2 GetMin() const { return Vector2(m_XMin, m_YMin); }
    Vector2 GetMax() const { return Vector2(GetXMax(), GetYMax()); }
    Vector2 GetSize() const { return Vector2(m_Width, m_Height); }
    Vector2 GetCenter() const { return Vector2(m_XMin + m_Width * 0.5f, m_YMin + m_Height * 0.5f); }

    // Minimum edges in, maximum edges out; NaN is never contained. The Vector3 form ignores z.
    bool Contains(Vector2 p) const { return p.x >= m_XMin && p.x < GetXMax() && p.y >= m_YMin && p.y < GetYMax(); }
    bool Contains(Vector3 p) const { return p.x >= m_XMin && p.x < GetXMax() && p.y >= m_YMin && p.y < GetYMax(); }

    // A rectangle given from its maximum corner turned into the same area with positive size.
    static Rect OrderMinMax(Rect r)
    {
        const float xMax = r.GetXMax();
        if (r.m_XMin > xMax)
        {
            const float x = r.m_XMin;
            r.m_XMin = xMax;
            r.m_Width = x - xMax;
        }
        const float yMax = r.GetYMax();
        if (r.m_YMin > yMax)
        {
            const float y = r.m_YMin;
            r.m_YMin = yMax;
            r.m_Height = y - yMax;
        }
        return r;
    }
    // Strict on every edge: rectangles that only touch do not overlap.
    bool Overlaps(Rect other) const
    {
        return other.GetXMax() > m_XMin && other.m_XMin < GetXMax() && other.GetYMax() > m_YMin &&
               other.m_YMin < GetYMax();
    }
    bool OverlapsInverse(Rect other, bool allowInverse) const
    {
        if (!allowInverse)
            return Overlaps(other);
        return OrderMinMax(*this).Overlaps(OrderMinMax(other));
    }

    static bool Equal(Rect a, Rect b)
    {
        return a.m_XMin == b.m_XMin && a.m_YMin == b.m_YMin && a.m_Width == b.m_Width && a.m_Height == b.m_Height;
    }
    static bool NotEqual(Rect a, Rect b)
    {
        return a.m_XMin != b.m_XMin || a.m_YMin != b.m_YMin || a.m_Width != b.m_Width || a.m_Height != b.m_Height;
    }

    // Note the order x, width, y, height.
    int32_t GetHashCode() const
    {
        return HashFour(FloatHash(m_XMin), FloatHash(m_Width), FloatHash(m_YMin), FloatHash(m_Height));
    }
    bool EqualsObject(System::Object* other) const
    {
        Rect r;
        return UnboxExact(other, r) && FloatEquals(m_XMin, r.m_XMin) && FloatEquals(m_YMin, r.m_YMin) &&
               FloatEquals(m_Width, r.m_Width) && FloatEquals(m_Height, r.m_Height);
    }
    System::String* ToString() const;

    float m_XMin;
    float m_YMin;
    float m_Width;
    float m_Height;
};
static_assert(sizeof(Rect) == 16, "Rect is stored as 16 bytes");
static_assert(sizeof(Rect) == sizeof(Rectf), "Rect has the layout of the engine's Rectf");

inline bool operator==(Rect a, Rect b) { return Rect::Equal(a, b); }
inline bool operator!=(Rect a, Rect b) { return Rect::NotEqual(a, b); }
} // namespace TavixEngine
