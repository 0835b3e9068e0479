/*
 * Turns waypoints into a Catmull-Rom curve, samples and measures it, and places objects on it. The
 * curve needs a neighbour beyond each end, so measuring and point lookup first pad the plain
 * waypoints with two outer control points. SamplePathCurve takes that padded array, while
 * MeasurePath, PathPoint and PlaceOnPath take the plain one. Transform arrays are first read into
 * world positions and then follow the same road.
 */
#include "Scripts/EngineApi/Mathf.h"
#include "Scripts/Support/Tween/Tweener.h"

using TavixEngine::Vector3;

namespace
{
Vector3 Reflected(Vector3 through, Vector3 away)
{
    // through + (through - away)
    return Vector3::Add(through, Vector3::Subtract(through, away));
}
} // namespace

Support::Vector3Array* Support::Tweener::PadPathControlPoints(Vector3Array* points)
{
    const int32_t n = VortanNotNull(points)->Length();
    // Waypoint i lands in slot i + 1, which leaves slots 0 and n + 1 for the outer points: three
    // waypoints give five slots.
    Vector3Array* padded = Vector3Array::New(n + 2);
    for (int32_t i = 0; i < n; ++i)
        padded->Data()[i + 1] = points->Data()[i];
    // Bounds-checked: an empty path fails here, a single point at its first evaluation.
    Vector3Array& p = *padded;
    // Each outer point mirrors the second waypoint from its end through the end one. With p[1] = 0
    // and p[2] = 4 on an axis, p[0] becomes -4, and the curve leaves the first waypoint towards
    // the second.
    p[0] = Reflected(p[1], p[2]);
    p[n + 1] = Reflected(p[n], p[n - 1]);
    if (Vector3::ApproxEqual(p[1], p[n]))
    {
        // A closed path: the outer points continue round the loop.
        Vector3Array* closed = Vector3Array::New(n + 2);
        // For waypoints A, B, C, A the outer points become C and B, so the curve has the same
        // direction at both ends and the seam shows no corner.
        for (int32_t i = 0; i < n + 2; ++i)
            closed->Data()[i] = p[i];
        (*closed)[0] = p[n - 1];
        (*closed)[n + 1] = p[2];
        return closed;
    }
    return padded;
}

Vector3 Support::Tweener::SamplePathCurve(Vector3Array* padded, float t)
{
    Vector3Array& p = *VortanNotNull(padded);
    // A section uses four consecutive points, so n waypoints, padded to n + 2, give n - 1
    // sections.
    const int32_t sections = p.Length() - 3;
    // The cap keeps t = 1 in the last section, with u = 1, instead of one past the end. With three
    // sections, t = 0.5 scales to 1.5: section 1, u = 0.5. A t above 1 runs on along the last
    // section's cubic; a negative t is outside the range this index supports.
    const int32_t i = TavixEngine::Mathf::MinInt(TavixEngine::Mathf::FloorInt(t * static_cast<float>(sections)), sections - 1);
    const float u = t * static_cast<float>(sections) - static_cast<float>(i);
    const Vector3 a = p[i], b = p[i + 1], c = p[i + 2], d = p[i + 3];
    // The Catmull-Rom point between b and c:
    // 0.5 ((-a + 3b - 3c + d) u^3 + (2a - 5b + 4c - d) u^2 + (-a + c) u + 2b)
    const auto axis = [u](float a1, float b1, float c1, float d1) {
        // At u = 0 the sum reduces to b and at u = 1 to c, so the curve passes through the
        // waypoints and neighbouring sections join.
        return 0.5f * ((-a1 + 3.0f * b1 - 3.0f * c1 + d1) * (u * u * u) + (2.0f * a1 - 5.0f * b1 + 4.0f * c1 - d1) * (u * u) +
                       (-a1 + c1) * u + 2.0f * b1);
    };
    return Vector3(axis(a.x, b.x, c.x, d.x), axis(a.y, b.y, c.y, d.y), axis(a.z, b.z, c.z, d.z));
}

float Support::Tweener::MeasurePath(Vector3Array* points)
{
    Vector3Array* padded = PadPathControlPoints(points);
    Vector3 previous = SamplePathCurve(padded, 0.0f);
    // Counted from the plain waypoints, not the padded ones. The result is a sum of straight
    // chords, so on bends it comes out a little shorter than the true curve.
    const int32_t samples = points->Length() * kPathSamplesPerPoint;
    float length = 0.0f;
    for (int32_t k = 1; k <= samples; ++k)
    {
        const Vector3 current = SamplePathCurve(padded, static_cast<float>(k) / static_cast<float>(samples));
        length += Vector3::Distance(previous, current);
        previous = current;
    }
    return length;
}

float Support::Tweener::MeasurePath(TransformArray* points)
{
    return MeasurePath(PositionsOf(points));
}

Vector3 Support::Tweener::PathPoint(Vector3Array* points, float t)
{
    // The padding is built anew on each call; code that samples one path many times can pad once
    // and call SamplePathCurve itself.
    return SamplePathCurve(PadPathControlPoints(points), t);
}

Vector3 Support::Tweener::PathPoint(TransformArray* points, float t)
{
    return PathPoint(PositionsOf(points), t);
}

void Support::Tweener::PlaceOnPath(TavixEngine::Transform* target, Vector3Array* points, float t)
{
    VortanNotNull(target)->set_position(PathPoint(points, t));
}

void Support::Tweener::PlaceOnPath(TavixEngine::Transform* target, TransformArray* points, float t)
{
    VortanNotNull(target)->set_position(PathPoint(points, t));
}

void Support::Tweener::PlaceOnPath(TavixEngine::GameObject* target, Vector3Array* points, float t)
{
    PlaceOnPath(VortanNotNull(target)->get_transform(), points, t);
}

void Support::Tweener::PlaceOnPath(TavixEngine::GameObject* target, TransformArray* points, float t)
{
    PlaceOnPath(VortanNotNull(target)->get_transform(), points, t);
}

Support::Vector3Array* Support::Tweener::PositionsOf(TransformArray* points)
{
    const int32_t n = VortanNotNull(points)->Length();
    Vector3Array* positions = Vector3Array::New(n);
    // A snapshot of world positions: transforms that move afterwards do not change the array. A
    // null element raises.
    for (int32_t i = 0; i < n; ++i)
        positions->Data()[i] = VortanNotNull(points->Data()[i])->get_position();
    return positions;
}

Support::Vector3Array* Support::Tweener::CopyWaypoints(System::Object* waypoints)
{
    // Whatever is not exactly a Vector3 array is treated as an array of transforms. Either way the
    // result is a new array, apart from the one given.
    if (VortanNotNull(waypoints)->m_VortanClass != Vector3Array::StaticClass())
        return PositionsOf(VortanCast<TransformArray>(waypoints));
    auto* given = static_cast<Vector3Array*>(waypoints);
    Vector3Array* copy = Vector3Array::New(given->Length());
    for (int32_t i = 0; i < given->Length(); ++i)
        copy->Data()[i] = given->Data()[i];
    return copy;
}
