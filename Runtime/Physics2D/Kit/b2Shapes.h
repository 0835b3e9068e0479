#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Physics2D/Kit/b2Math.h"
#include "Runtime/Physics2D/Kit/b2TuningValues.h"

// The shape of one collider, in the collider's body frame. The layer turns it into the solver's shapes
// when the collider is made: circle, edge, polygon and chain map one to one; the capsule, which the
// solver lacks, becomes a box for its straight part and a circle at each end.
enum b2ShapeType : int32_t
{
    kCircleShape = 0,
    kEdgeShape = 1,
    kPolygonShape = 2,
    kChainShape = 3,
    kCapsuleShape = 4,
    kShapeTypeCount = 5
};

// Mass, centre (body frame), rotational inertia about the body origin, and area.
struct b2MassProperties
{
    float mass = 0.0f;
    b2Vector center;
    float rotationalInertia = 0.0f;
    float area = 0.0f;
};

// circle: center1 and radius. edge: vertices[0..1] (two-sided). polygon: vertices[0..count), convex,
// counter-clockwise, 3 to 8 of them. chain: chainVertices (one-sided edges between neighbours).
// capsule: center1, center2 (the end circles' centres) and radius. Polygons and edges carry the skin
// radius of the tuning values they were made with.
struct b2ShapeGeometry
{
    b2ShapeType type = kCircleShape;
    float radius = 0.0f;
    b2Vector center1;
    b2Vector center2;
    b2Vector vertices[kMaxPolygonVertices];
    int32_t count = 0;
    dynamic_array<b2Vector> chainVertices{MemoryLabel::Physics2D};
};

// Builders; each checks its input and answers false with an error in the log (the shape is then left
// unusable) for non-finite numbers, a radius or size below 0, or vertices the solver cannot take.
bool b2MakeCircle(b2ShapeGeometry& shape, b2Vector center, float radius);
// A box of half extents (halfWidth, halfHeight) around center, turned by angle (radians).
bool b2MakeBox(b2ShapeGeometry& shape, float halfWidth, float halfHeight, b2Vector center, float angle);
// Three to eight vertices of a convex polygon, either winding; stored counter-clockwise.
bool b2MakePolygon(b2ShapeGeometry& shape, const b2Vector* vertices, int count);
bool b2MakeEdge(b2ShapeGeometry& shape, b2Vector start, b2Vector end);
// At least two vertices, neighbours further apart than the length tolerance.
bool b2MakeChain(b2ShapeGeometry& shape, const b2Vector* vertices, int count);
bool b2MakeCapsule(b2ShapeGeometry& shape, b2Vector center1, b2Vector center2, float radius);

// Mass properties at a density (mass per unit area); edges and chains have none.
b2MassProperties b2ComputeMassProperties(const b2ShapeGeometry& shape, float density);
