#pragma once

#include <array>
#include <cstdint>
#include <string>

// The whole-number grid a level lives on: cells, the six axis directions and the quarter turns of a
// slice about a world axis through the origin. Everything here is exact integer arithmetic.
namespace LevelGrid
{
struct Cell
{
    int x = 0;
    int y = 0;
    int z = 0;

    friend bool operator==(const Cell&, const Cell&) = default;
    friend auto operator<=>(const Cell&, const Cell&) = default;
    Cell operator+(const Cell& o) const { return {x + o.x, y + o.y, z + o.z}; }
    Cell operator-(const Cell& o) const { return {x - o.x, y - o.y, z - o.z}; }
};

enum class Axis : uint8_t
{
    X,
    Y,
    Z,
};
constexpr int kAxisCount = 3;

// +x, -x, +y, -y, +z, -z: the names the level sources use, in this order.
enum class Direction : uint8_t
{
    PlusX,
    MinusX,
    PlusY,
    MinusY,
    PlusZ,
    MinusZ,
};
constexpr int kDirectionCount = 6;
constexpr std::array<const char*, kDirectionCount> kDirectionNames = {"+x", "-x", "+y", "-y", "+z", "-z"};
constexpr std::array<const char*, kAxisCount> kAxisNames = {"x", "y", "z"};

inline Cell VectorOf(Direction d)
{
    constexpr std::array<Cell, kDirectionCount> kVectors = {{{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}}};
    return kVectors[static_cast<int>(d)];
}

inline Axis AxisOf(Direction d)
{
    return static_cast<Axis>(static_cast<int>(d) / 2);
}

inline int Coordinate(const Cell& c, Axis axis)
{
    return axis == Axis::X ? c.x : axis == Axis::Y ? c.y : c.z;
}

inline int Dot(const Cell& a, const Cell& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// The direction of a unit axis vector; false for anything else.
inline bool DirectionOf(const Cell& v, Direction& out)
{
    for (int i = 0; i < kDirectionCount; ++i)
    {
        if (VectorOf(static_cast<Direction>(i)) == v)
        {
            out = static_cast<Direction>(i);
            return true;
        }
    }
    return false;
}

// A quarter turn about a world axis through the origin; sign +1 or -1 picks the way.
// About x: (x, y, z) -> (x, -s z, s y); about y: (s z, y, -s x); about z: (-s y, s x, z).
inline Cell Turned(const Cell& c, Axis axis, int sign)
{
    switch (axis)
    {
    case Axis::X:
        return {c.x, -sign * c.z, sign * c.y};
    case Axis::Y:
        return {sign * c.z, c.y, -sign * c.x};
    case Axis::Z:
        return {-sign * c.y, sign * c.x, c.z};
    }
    return c;
}

inline Direction Turned(Direction d, Axis axis, int sign)
{
    Direction out = d;
    DirectionOf(Turned(VectorOf(d), axis, sign), out);
    return out;
}

// A cell as three signed bytes of a state's key (the grid's limit keeps it byte-sized).
inline void PutCell(uint8_t*& out, const Cell& c)
{
    *out++ = static_cast<uint8_t>(static_cast<int8_t>(c.x));
    *out++ = static_cast<uint8_t>(static_cast<int8_t>(c.y));
    *out++ = static_cast<uint8_t>(static_cast<int8_t>(c.z));
}

inline Cell TakeCell(const uint8_t*& in)
{
    Cell c;
    c.x = static_cast<int8_t>(*in++);
    c.y = static_cast<int8_t>(*in++);
    c.z = static_cast<int8_t>(*in++);
    return c;
}

inline std::string CellText(const Cell& c)
{
    // Appended in place: the chain of temporaries tripped a false overlap warning in optimised builds.
    std::string text = "(";
    text += std::to_string(c.x);
    text += ", ";
    text += std::to_string(c.y);
    text += ", ";
    text += std::to_string(c.z);
    text += ")";
    return text;
}
} // namespace LevelGrid
