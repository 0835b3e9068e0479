#pragma once

#include <cstdint>

#include "Runtime/Foundation/Math/Vector2.h"

// An axis-aligned rectangle: x, y (the minimum corner), width, height; serialized as "x", "y",
// "width", "height". Width and height are not forced non-negative.
struct Rectf
{
    Rectf() = default;
    constexpr Rectf(float inX, float inY, float inWidth, float inHeight) : x(inX), y(inY), width(inWidth), height(inHeight) {}

    constexpr float GetXMin() const { return x; }
    constexpr float GetYMin() const { return y; }
    constexpr float GetXMax() const { return x + width; }
    constexpr float GetYMax() const { return y + height; }
    constexpr Vector2f GetPosition() const { return Vector2f(x, y); }
    constexpr Vector2f GetSize() const { return Vector2f(width, height); }
    constexpr Vector2f GetCenter() const { return Vector2f(x + width * 0.5f, y + height * 0.5f); }
    constexpr bool IsEmpty() const { return !(width > 0.0f) || !(height > 0.0f); }

    // Minimum edges inclusive, maximum edges exclusive.
    constexpr bool Contains(float px, float py) const { return px >= x && px < x + width && py >= y && py < y + height; }
    constexpr bool Contains(const Vector2f& p) const { return Contains(p.x, p.y); }
    constexpr bool Overlaps(const Rectf& r) const
    {
        return r.GetXMax() > x && r.x < GetXMax() && r.GetYMax() > y && r.y < GetYMax();
    }

    float x, y, width, height;
};

constexpr bool operator==(const Rectf& a, const Rectf& b) { return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height; }
constexpr bool operator!=(const Rectf& a, const Rectf& b) { return !(a == b); }

// An integer rectangle (viewports, scissor rectangles): x, y of the minimum corner, width, height.
struct RectInt
{
    int32_t x = 0, y = 0, width = 0, height = 0;
};

constexpr bool operator==(const RectInt& a, const RectInt& b) { return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height; }
constexpr bool operator!=(const RectInt& a, const RectInt& b) { return !(a == b); }
