#pragma once

#include <cmath>
#include <cstdint>

#include "Runtime/Foundation/Math/FloatToInt.h"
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
    // Cuts the rectangle to bounds: the minimum corner moves inside, the size shrinks to what is left
    // (never negative).
    constexpr void Clamp(const Rectf& bounds)
    {
        const float newX = x > bounds.x ? x : bounds.x;
        const float newY = y > bounds.y ? y : bounds.y;
        const float maxX = GetXMax() < bounds.GetXMax() ? GetXMax() : bounds.GetXMax();
        const float maxY = GetYMax() < bounds.GetYMax() ? GetYMax() : bounds.GetYMax();
        width = maxX - newX > 0.0f ? maxX - newX : 0.0f;
        height = maxY - newY > 0.0f ? maxY - newY : 0.0f;
        x = newX;
        y = newY;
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

// Nearest integer, halves rounding up (floor(value + 0.5)); NaN gives 0 and values beyond the int32
// range its nearest end.
inline int32_t RoundToInt32(float value)
{
    return DoubleToInt32Truncated(std::floor(static_cast<double>(value) + 0.5));
}

constexpr int32_t ClampToInt32(int64_t value)
{
    return value > INT32_MAX ? INT32_MAX : value < INT32_MIN ? INT32_MIN : static_cast<int32_t>(value);
}

// Pixel rectangles to integer viewports: the corner rounds to the nearest pixel, the far edges round
// the same way so adjacent rectangles share their edge.
inline RectInt RectfToRectInt(const Rectf& r)
{
    RectInt result;
    result.x = RoundToInt32(r.x);
    result.y = RoundToInt32(r.y);
    result.width = ClampToInt32(int64_t(FloatToInt32Truncated(r.x + r.width + 0.5f)) - result.x);
    result.height = ClampToInt32(int64_t(FloatToInt32Truncated(r.y + r.height + 0.5f)) - result.y);
    return result;
}
