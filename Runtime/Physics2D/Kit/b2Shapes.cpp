/*
 * Builds the shape records of colliders and computes their mass data. Each builder sets the type
 * and zeroes the count, checks its input, and writes the geometry only once the checks have
 * passed, so a refused polygon, box, edge or chain keeps count 0. Failures go through one helper
 * that logs the reason and gives the false the builder returns. The mass routine later reads the
 * finished record and relies on what the builders ensured: counter-clockwise order makes polygon
 * areas come out positive. Nothing is shared between calls except the tuning values, read for the
 * skin radius.
 */
#include "Runtime/Physics2D/Kit/b2Shapes.h"

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Text/Format.h"

namespace
{
constexpr float kPi = 3.1415927f;
// The solver welds polygon vertices closer than half the length tolerance and refuses chain links
// shorter than it; both are refused here first.
constexpr float kWeldDistanceSquared = (0.5f * kLinearTolerance) * (0.5f * kLinearTolerance);
// Squared, so that it compares with b2Dot(d, d) without a square root: 0.005 * 0.005 = 0.000025.
constexpr float kChainLinkSquared = kLinearTolerance * kLinearTolerance;

// The result is false in every case, which lets a builder log and fail in one return statement.
bool Refuse(const char* kind, const char* reason)
{
    ErrorString(Format("2D %s shape refused: %s.", kind, reason));
    return false;
}

bool IsNonNegativeFinite(float value)
{
    return b2IsWithinWorld(value) && value >= 0.0f;
}

bool AllFinite(const b2Vector* vertices, int count)
{
    for (int i = 0; i < count; ++i)
    {
        if (!b2IsWithinWorld(vertices[i]))
            return false;
    }
    return true;
}

// The solver's own area test: a fan from the first vertex.
float FanArea(const b2Vector* vertices, int count)
{
    float area = 0.0f;
    for (int i = 1; i + 1 < count; ++i)
        area += 0.5f * b2Cross(vertices[i] - vertices[0], vertices[i + 1] - vertices[0]);
    return area;
}

// Twice the signed area of the polygon (positive counter-clockwise).
float TwiceSignedArea(const b2Vector* vertices, int count)
{
    float area = 0.0f;
    for (int i = 0; i < count; ++i)
        area += b2Cross(vertices[i], vertices[(i + 1) % count]);
    return area;
}

// Every corner turns left (counter-clockwise order) by more than the float noise.
bool IsStrictlyConvex(const b2Vector* vertices, int count)
{
    for (int i = 0; i < count; ++i)
    {
        const b2Vector e1 = vertices[(i + 1) % count] - vertices[i];
        const b2Vector e2 = vertices[(i + 2) % count] - vertices[(i + 1) % count];
        // Three vertices in line, such as (0,0), (1,0), (2,0), give a cross product of 0 and are
        // refused, as is any right turn. The test therefore needs counter-clockwise input.
        if (b2Cross(e1, e2) <= b2FloatEpsilon)
            return false;
    }
    return true;
}

// polygon: s = mean of the vertices; per edge D = cross(e1, e2), area += D/2,
// centre += (D/6)(e1 + e2), inertia += (D/12)(e1.x^2 + e1.x e2.x + e2.x^2 + e1.y^2 + e1.y e2.y + e2.y^2).
b2MassProperties PolygonMass(const b2ShapeGeometry& shape, float density)
{
    b2MassProperties result;
    b2Vector s;
    for (int i = 0; i < shape.count; ++i)
        s += shape.vertices[i];
    // Working relative to the mean keeps the products small for a polygon far from the body
    // origin, which limits float rounding. The caller guarantees a count of at least 3, so the
    // division is defined.
    s *= 1.0f / static_cast<float>(shape.count);

    float area = 0.0f;
    b2Vector centerSum;
    float inertiaSum = 0.0f;
    for (int i = 0; i < shape.count; ++i)
    {
        const b2Vector e1 = shape.vertices[i] - s;
        const b2Vector e2 = shape.vertices[(i + 1) % shape.count] - s;
        const float d = b2Cross(e1, e2);
        area += 0.5f * d;
        centerSum += (0.5f * d / 3.0f) * (e1 + e2);
        inertiaSum += (d / 12.0f) * (e1.x * e1.x + e1.x * e2.x + e2.x * e2.x + e1.y * e1.y + e1.y * e2.y + e2.y * e2.y);
    }
    result.area = area;
    result.mass = density * area;
    // The sum is relative to s, so this is the step from the vertex mean to the true centroid. The
    // area test avoids a division by zero.
    const b2Vector offset = area != 0.0f ? (1.0f / area) * centerSum : b2Vector();
    result.center = s + offset;
    // inertiaSum is about s. Subtracting mass * |offset|^2 moves it to the centroid, and adding
    // mass * |center|^2 moves it to the body origin. A unit square centred at (2,0) with density 1
    // has offset 0 and gives 1/6 + 4, about 4.167.
    result.rotationalInertia = density * inertiaSum + result.mass * (b2Dot(result.center, result.center) - b2Dot(offset, offset));
    return result;
}
} // namespace

bool b2MakeCircle(b2ShapeGeometry& shape, b2Vector center, float radius)
{
    shape.type = kCircleShape;
    // A circle keeps count 0 on success too, so only the return value tells whether it was built.
    shape.count = 0;
    if (!b2IsWithinWorld(center) || !IsNonNegativeFinite(radius))
        return Refuse("circle", "the centre and radius must be finite, within the world, and the radius at least 0");
    shape.center1 = center;
    shape.radius = radius;
    return true;
}

bool b2MakeBox(b2ShapeGeometry& shape, float halfWidth, float halfHeight, b2Vector center, float angle)
{
    shape.type = kPolygonShape;
    shape.count = 0;
    if (!IsNonNegativeFinite(halfWidth) || !IsNonNegativeFinite(halfHeight) || !b2IsWithinWorld(center) ||
        !b2IsFinite(angle))
        return Refuse("box", "the size, centre and angle must be finite and within the world");
    // The limit applies to half extents: 0.0025 or less is refused, so each side must be longer
    // than 0.005.
    if (halfWidth * halfWidth <= kWeldDistanceSquared || halfHeight * halfHeight <= kWeldDistanceSquared)
        return Refuse("box", "the box is too thin");
    const b2Pose pose{center, b2Rotation(angle)};
    // Listed counter-clockwise, an order that turning and moving preserve, so the reordering of
    // b2MakePolygon is not needed here.
    const b2Vector corners[4] = {{-halfWidth, -halfHeight}, {halfWidth, -halfHeight}, {halfWidth, halfHeight}, {-halfWidth, halfHeight}};
    for (int i = 0; i < 4; ++i)
        shape.vertices[i] = b2Apply(pose, corners[i]);
    shape.count = 4;
    // Read once at build time; a later change of the tuning values does not alter this shape.
    shape.radius = b2GetTuningValues().shapeSkin;
    return true;
}

bool b2MakePolygon(b2ShapeGeometry& shape, const b2Vector* vertices, int count)
{
    shape.type = kPolygonShape;
    shape.count = 0;
    // Must come first: it bounds every loop below and keeps the writes into ordered within its
    // fixed size.
    if (vertices == nullptr || count < 3 || count > kMaxPolygonVertices)
        return Refuse("polygon", "a polygon has 3 to 8 vertices");
    if (!AllFinite(vertices, count))
        return Refuse("polygon", "the vertices must be finite and within the world");
    b2Vector ordered[kMaxPolygonVertices];
    // A negative area means clockwise input, which is then copied back to front: with 4 vertices,
    // ordered[0] takes vertices[3]. An area of 0 passes here and is refused by the convexity test.
    const bool clockwise = TwiceSignedArea(vertices, count) < 0.0f;
    for (int i = 0; i < count; ++i)
        ordered[i] = vertices[clockwise ? count - 1 - i : i];
    // Compares every pair, not just neighbours, which is at most 28 pairs for 8 vertices.
    for (int i = 0; i < count; ++i)
    {
        for (int j = i + 1; j < count; ++j)
        {
            const b2Vector d = ordered[j] - ordered[i];
            if (b2Dot(d, d) <= kWeldDistanceSquared)
                return Refuse("polygon", "two vertices coincide");
        }
    }
    // Both tests run on the reordered copy, because each expects counter-clockwise vertices to
    // give positive values.
    if (!IsStrictlyConvex(ordered, count) || FanArea(ordered, count) <= 4.0f * b2FloatEpsilon)
        return Refuse("polygon", "the vertices must form a convex polygon with an area");
    for (int i = 0; i < count; ++i)
        shape.vertices[i] = ordered[i];
    shape.count = count;
    shape.radius = b2GetTuningValues().shapeSkin;
    return true;
}

bool b2MakeEdge(b2ShapeGeometry& shape, b2Vector start, b2Vector end)
{
    shape.type = kEdgeShape;
    shape.count = 0;
    if (!b2IsWithinWorld(start) || !b2IsWithinWorld(end))
        return Refuse("edge", "the end points must be finite and within the world");
    const b2Vector d = end - start;
    // End points 0.005 or less apart are refused, the same limit as for a chain link.
    if (b2Dot(d, d) <= kChainLinkSquared)
        return Refuse("edge", "the end points coincide");
    shape.vertices[0] = start;
    shape.vertices[1] = end;
    shape.count = 2;
    shape.radius = b2GetTuningValues().shapeSkin;
    return true;
}

bool b2MakeChain(b2ShapeGeometry& shape, const b2Vector* vertices, int count)
{
    shape.type = kChainShape;
    shape.count = 0;
    // Emptied before the input is read, so vertices must not point into this shape's own
    // chainVertices.
    shape.chainVertices.clear();
    if (vertices == nullptr || count < 2)
        return Refuse("chain", "a chain has at least 2 vertices");
    if (!AllFinite(vertices, count))
        return Refuse("chain", "the vertices must be finite and within the world");
    // Only neighbours are compared, so a longer chain whose last vertex repeats its first is
    // accepted.
    for (int i = 1; i < count; ++i)
    {
        const b2Vector d = vertices[i] - vertices[i - 1];
        if (b2Dot(d, d) <= kChainLinkSquared)
            return Refuse("chain", "neighbouring vertices coincide");
    }
    shape.chainVertices.assign(vertices, vertices + count);
    shape.count = count;
    shape.radius = b2GetTuningValues().shapeSkin;
    return true;
}

bool b2MakeCapsule(b2ShapeGeometry& shape, b2Vector center1, b2Vector center2, float radius)
{
    shape.type = kCapsuleShape;
    shape.count = 0;
    if (!b2IsWithinWorld(center1) || !b2IsWithinWorld(center2) || !IsNonNegativeFinite(radius))
        return Refuse("capsule", "the centres and radius must be finite, within the world, and the radius at least 0");
    // The two centres may coincide; the straight part then has length 0 and the mass is that of a
    // circle.
    shape.center1 = center1;
    shape.center2 = center2;
    shape.radius = radius;
    return true;
}

b2MassProperties b2ComputeMassProperties(const b2ShapeGeometry& shape, float density)
{
    b2MassProperties result;
    switch (shape.type)
    {
    case kCircleShape:
    {
        // mass = rho pi r^2; inertia about the origin = mass (r^2 / 2 + |c|^2)
        const float r = shape.radius;
        result.area = kPi * r * r;
        result.mass = density * result.area;
        result.center = shape.center1;
        result.rotationalInertia = result.mass * (0.5f * r * r + b2Dot(shape.center1, shape.center1));
        return result;
    }
    case kPolygonShape:
        // A refused polygon has count 0 and gets all zeros, which also keeps PolygonMass from
        // dividing by 0.
        return shape.count >= 3 ? PolygonMass(shape, density) : result;
    case kCapsuleShape:
    {
        // straight part L x 2r, two half circles of radius r; centre halfway between the caps.
        const float r = shape.radius;
        const b2Vector axis = shape.center2 - shape.center1;
        const float length = b2Length(axis);
        const float straightArea = length * 2.0f * r;
        const float straightMass = density * straightArea;
        const float capArea = kPi * r * r;
        const float capMass = density * capArea;
        // With L = 2, r = 0.5 and density 1 this is 2 + 0.785 = 2.785.
        result.mass = straightMass + capMass;
        result.center = 0.5f * (shape.center1 + shape.center2);
        // The caps count together as one disc's inertia with its mass L/2 from the middle, hence
        // the L^2/4. For the same capsule centred on the origin: 0.833 + 0.884 = 1.717. The last
        // term shifts the result to the body origin.
        result.rotationalInertia = straightMass * (length * length + 4.0f * r * r) / 12.0f +
                                   capMass * (0.25f * length * length + 0.5f * r * r) +
                                   result.mass * b2Dot(result.center, result.center);
        result.area = straightArea + capArea;
        return result;
    }
    case kEdgeShape:
        // Mass, inertia and area stay 0, but the midpoint is still reported as the centre.
        result.center = 0.5f * (shape.vertices[0] + shape.vertices[1]);
        return result;
    // Chains end here with every field 0, the centre included.
    default:
        return result;
    }
}
