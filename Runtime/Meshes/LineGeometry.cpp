/*
 * Turns a list of points into pairs of line vertices that face the eye. BuildLineGeometry has
 * PrepareLineWorkspace move the points into alignment space, where the eye sits at the origin, and
 * fill lengths, normals and miters; it then walks the points once, and WriteLineVertex takes each
 * vertex through toWorld. The writers don't check the output's size: the buffer must hold
 * ComputeLineVertexCount vertices, and that formula must change together with the pairs written
 * here.
 */
#include "Runtime/Meshes/LineGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Foundation/Math/FloatMath.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Meshes/LineParameters.h"
#include "Runtime/Meshes/LineVertexFormat.h"

namespace
{
constexpr float kPi = 3.14159265358979f;
constexpr float kMinTotalLength = 0.000001f;
constexpr float kDegenerateSegment = 0.000001f;
constexpr float kMinEyeComponent = 0.01f;
constexpr float kMaxSlope = 100000.0f;
constexpr float kParallelSlopes = 0.00001f;
constexpr float kMiterBlendScale = 50.0f;
constexpr float kMaxMiterLength = 4.0f;

size_t AlignTo16(size_t bytes)
{
    return (bytes + 15) & ~size_t(15);
}

float PushAwayFromZero(float value)
{
    if (value >= 0.0f)
        return std::max(value, kMinEyeComponent);
    return std::min(value, -kMinEyeComponent);
}

Vector2f Rotate(const Vector2f& v, float angle)
{
    const float turns = angle / (2.0f * kPi);
    const float c = LineCos2Pi(turns);
    const float s = LineSin2Pi(turns);
    return Vector2f(v.x * c - v.y * s, v.x * s + v.y * c);
}

float LengthSquared(const Vector2f& v)
{
    return v.x * v.x + v.y * v.y;
}

float Slope(const Vector2f& v)
{
    // Slope of the line perpendicular to v; when only v.y is 0, the infinite quotient is clamped
    // to a steep finite slope.
    return std::clamp(-v.x / v.y, -kMaxSlope, kMaxSlope);
}

// The point where the lines through a and b, each perpendicular to its own vector, meet; then blended
// towards a where the turn is slight or a hairpin, and kept within four half widths.
Vector2f ComputeMiter(const Vector2f& a, const Vector2f& b)
{
    const float sa = Slope(a);
    const float sb = Slope(b);
    Vector2f p = a;
    if (!(std::fabs(sa - sb) < kParallelSlopes))
    {
        // For a (0, 1) and b (1, 0) this gives about (1, 1), the corner where the two edges meet.
        const float x = (b.y - a.y + sa * a.x - sb * b.x) / (sa - sb);
        p = Vector2f(x, a.y + sa * (x - a.x));
    }
    // Reaches 1 once both squared lengths are 0.02 or more, which for unit vectors is about 8
    // degrees away from straight and from a full reversal.
    const float blend = std::min(Clamp01(kMiterBlendScale * LengthSquared(a - b)), Clamp01(kMiterBlendScale * LengthSquared(a + b)));
    Vector2f miter(a.x + (p.x - a.x) * blend, a.y + (p.y - a.y) * blend);
    const float length = std::sqrt(LengthSquared(miter));
    if (length > kMaxMiterLength)
        miter *= kMaxMiterLength / length;
    return miter;
}

// The x and y of the eye ray crossed with the direction, scaled to unit length. The point itself
// serves as the eye ray, and a zero cross product stays zero instead of being divided by its
// length.
Vector2f NormalOf(const Vector4f& q, const Vector3f& direction)
{
    const Vector3f e(PushAwayFromZero(q.x), PushAwayFromZero(q.y), PushAwayFromZero(q.z));
    const float x = e.y * direction.z - e.z * direction.y;
    const float y = e.z * direction.x - e.x * direction.z;
    const float length = std::sqrt(x * x + y * y);
    return length > 0.0f ? Vector2f(x / length, y / length) : Vector2f(0.0f, 0.0f);
}

Vector3f Difference(const Vector4f& a, const Vector4f& b)
{
    return Vector3f(a.x - b.x, a.y - b.y, a.z - b.z);
}

struct PointStyle
{
    ColorRGBA32 color;
    float u;
};

struct Writer
{
    uint8_t* cursor;
    const Matrix4x4f& toWorld;

    void Put(const Vector2f& xy, float z, const PointStyle& style, float v)
    {
        cursor = WriteLineVertex(cursor, toWorld, Vector3f(xy.x, xy.y, z), style.color, style.u, v);
    }
};

// Sweeps half a turn from the normal in caps + 1 equal steps, writing a rim and centre pair at
// each of the caps + 2 angles; one cap vertex gives 0, 90 and 180 degrees. The start cap finishes,
// and the end cap begins, on the side where the adjoining end pair has its nearest vertex in the
// sequence, with the same v.
void WriteCap(Writer& writer, const Vector4f& q, const Vector2f& normal, float halfWidth, int caps, bool start, const PointStyle& style)
{
    const bool behind = q.z > 0.0f;
    float step = kPi / static_cast<float>(caps + 1);
    if (start == behind)
        step = -step;
    const bool rimFirst = start != behind;
    const Vector2f centre(q.x, q.y);
    for (int j = 0; j <= caps + 1; ++j)
    {
        const Vector2f rotated = Rotate(normal, static_cast<float>(j) * step);
        const Vector2f rim(q.x + rotated.x * halfWidth, q.y + rotated.y * halfWidth);
        const float v = static_cast<float>(j) / static_cast<float>(caps + 1);
        if (rimFirst)
        {
            writer.Put(rim, q.z, style, v);
            writer.Put(centre, q.z, style, 0.5f);
        }
        else
        {
            writer.Put(centre, q.z, style, 0.5f);
            writer.Put(rim, q.z, style, v);
        }
    }
}
} // namespace

float LineCos2Pi(float x)
{
    // Input is in turns, not radians. With whole turns removed, x of 0, 0.25 and 0.5 makes a 0.25,
    // 0 and -0.25, where the odd polynomial yields about 1, 0 and -1.
    const float nearest = std::nearbyint(x);
    const float a = 0.25f - std::fabs(x - nearest);
    const float a2 = a * a;
    const float a4 = a2 * a2;
    return a * (6.283185f - 41.34166f * a2 + a4 * (81.60182f - 76.56862f * a2) + 39.657032f * a4 * a4);
}

float LineSin2Pi(float x)
{
    return LineCos2Pi(x - 0.25f);
}

namespace
{
// Arctangent polynomial for z within [-1, 1]; LineAtan2 keeps to that range by dividing the
// smaller component by the larger.
float AtanUnit(float z)
{
    const float z2 = z * z;
    return z * (0.99999946f +
                z2 * (-0.3332646f + z2 * (0.19881524f + z2 * (-0.13487266f + z2 * (0.08387136f + z2 * (-0.037013143f + z2 * 0.007862508f))))));
}
} // namespace

float LineAtan2(float y, float x)
{
    if (x == 0.0f && y == 0.0f)
        return 0.0f;
    float angle;
    if (std::fabs(y) <= std::fabs(x))
        angle = AtanUnit(y / x);
    else
        angle = ((y >= 0.0f) == (x >= 0.0f) ? kPi * 0.5f : -kPi * 0.5f) - AtanUnit(x / y);
    // Moves the left half-plane into its quadrant: for y 2 and x -1 the angle is -1.107 here and
    // 2.034 after adding pi.
    if (x < 0.0f)
        angle += y >= 0.0f ? kPi : -kPi;
    return angle;
}

uint64_t ComputeLineVertexCount(uint64_t positionCount, int cornerVertices, int capVertices)
{
    if (positionCount < 2)
        return 0;
    const uint64_t corners = static_cast<uint64_t>(std::max(cornerVertices, 0));
    // Two vertices per point, two more per corner step at interior points, and caps + 2 pairs for
    // each cap: 4 points, 2 corners and 3 caps give 8 + 8 + 20 = 36.
    uint64_t count = 2 * positionCount + 2 * corners * (positionCount - 2);
    if (capVertices >= 1)
        count += 4 * static_cast<uint64_t>(capVertices) + 8;
    return count;
}

// Needs count set first. One block holds all four arrays, each rounded up to 16 bytes so the next
// starts at a multiple of 16 from the base; releasing the earlier block first allows repeated
// calls.
bool LineWorkspace::Allocate()
{
    Free();
    if (count < 2)
        return false;
    const size_t n = static_cast<size_t>(count);
    const size_t positionBytes = AlignTo16(sizeof(Vector4f) * n);
    const size_t lengthBytes = AlignTo16(sizeof(float) * n);
    const size_t normalBytes = AlignTo16(sizeof(Vector2f) * n);
    const size_t miterBytes = AlignTo16(sizeof(Vector2f) * (n - 2 + 1));
    uint8_t* block = static_cast<uint8_t*>(TAVIX_MALLOC(MemoryLabel::TempJobAlloc, positionBytes + lengthBytes + normalBytes + miterBytes));
    if (block == nullptr)
        return false;
    m_Block = block;
    positions = reinterpret_cast<Vector4f*>(block);
    segmentLengths = reinterpret_cast<float*>(block + positionBytes);
    normals = reinterpret_cast<Vector2f*>(block + positionBytes + lengthBytes);
    miters = reinterpret_cast<Vector2f*>(block + positionBytes + lengthBytes + normalBytes);
    return true;
}

void LineWorkspace::Free()
{
    if (m_Block != nullptr)
        TAVIX_FREE(MemoryLabel::TempJobAlloc, m_Block);
    m_Block = nullptr;
    positions = nullptr;
    segmentLengths = nullptr;
    normals = nullptr;
    miters = nullptr;
}

// 1. q = A p. 2. Segment lengths and the total. 3. Directions (a degenerate one borrows the next
// segment's, or the previous normal) and normals from the eye vector. 4. Miters of interior points.
float PrepareLineWorkspace(LineWorkspace& workspace, const Matrix4x4f& toAlignment, const Vector3f* positions)
{
    const int n = workspace.count;
    Vector4f* q = workspace.positions;
    float total = 0.0f;
    for (int j = 0; j < n; ++j)
    {
        const Vector3f p = toAlignment.MultiplyPoint3(positions[j]);
        q[j] = Vector4f(p.x, p.y, p.z, 1.0f);
        workspace.segmentLengths[j] = 0.0f;
        if (j > 0)
        {
            const Vector3f d = Difference(q[j - 1], q[j]);
            workspace.segmentLengths[j] = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
            total += workspace.segmentLengths[j];
        }
    }
    for (int j = 0; j < n; ++j)
    {
        // Points back along the segment that ends at j; point 0 borrows the first segment. The
        // loop must ascend, since a degenerate last segment copies the normal before it.
        Vector3f f = j > 0 ? Difference(q[j - 1], q[j]) : Difference(q[0], q[1]);
        if (f.x * f.x + f.y * f.y + f.z * f.z < kDegenerateSegment)
        {
            const int k = std::max(j, 1);
            if (k + 1 < n)
                f = Difference(q[k], q[k + 1]);
            else if (j > 0)
            {
                workspace.normals[j] = workspace.normals[j - 1];
                continue;
            }
            else
                f = Vector3f(1.0f, 0.0f, 0.0f);
        }
        workspace.normals[j] = NormalOf(q[j], f);
    }
    // Uses the negated normals of the segments before and after k, so adding a miter lands on the
    // same edge as subtracting a normal does at the end pairs.
    for (int k = 1; k <= n - 2; ++k)
        workspace.miters[k - 1] = ComputeMiter(-workspace.normals[k], -workspace.normals[k + 1]);
    // The floor lets BuildLineGeometry divide by the total even when all points coincide.
    return std::max(total, kMinTotalLength);
}

uint8_t* WriteLineVertex(uint8_t* out, const Matrix4x4f& toWorld, const Vector3f& point, ColorRGBA32 color, float u, float v)
{
    const Vector3f world = toWorld.MultiplyPoint3(point);
    const float uv[2] = {u, v};
    std::memcpy(out, &world, 12);
    std::memcpy(out + 12, &color, 4);
    std::memcpy(out + 16, uv, 8);
    return out + kLineVertexStride;
}

// Each point in order: its colour, width and u from its share of the length, then its vertices (end
// pairs with the caps, mitered or rounded interior pairs).
void BuildLineGeometry(void* out, const LineParameters& parameters, const Matrix4x4f& toAlignment, const Matrix4x4f& toWorld,
                       const Vector3f* positions, int count)
{
    if (out == nullptr || positions == nullptr || count < 2)
        return;
    LineWorkspace workspace;
    workspace.count = count;
    workspace.corners = std::max(parameters.numCornerVertices, 0);
    workspace.caps = parameters.numCapVertices;
    if (!workspace.Allocate())
        return;
    const float total = PrepareLineWorkspace(workspace, toAlignment, positions);
    const Vector4f* q = workspace.positions;
    const float* s = workspace.segmentLengths;
    const Vector2f* normals = workspace.normals;
    const Vector2f* miters = workspace.miters; // miters[i - 1] belongs to interior point i
    const int corners = workspace.corners;
    const int caps = workspace.caps;
    AnimationCurve::Cache widthCache;

    Writer writer{static_cast<uint8_t*>(out), toWorld};
    ColorRGBA32 colors[4];
    float accumulated = 0.0f;
    float nextTimes[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float lookahead = 0.0f;
    for (int i = 0; i < count; ++i)
    {
        accumulated += s[i];
        const float t = Clamp01(accumulated / total);
        // Colours four points at a time, as the gradient evaluates them.
        if ((i & 3) == 0)
        {
            lookahead = accumulated;
            nextTimes[0] = t;
            for (int k = 1; k < 4; ++k)
            {
                // Sums in the same order as accumulated, so each time matches the t of its point.
                // Past the end the last time repeats: with 6 points, the batch at 4 holds the
                // times of 4, 5, 5, 5.
                if (i + k < count)
                    lookahead += s[i + k];
                nextTimes[k] = Clamp01(lookahead / total);
            }
            parameters.colorGradient.Evaluate4(nextTimes, colors);
        }
        const float width = parameters.widthCurve.Evaluate(t, &widthCache) * parameters.widthMultiplier;
        const float h = width * 0.5f;
        const PointStyle style{colors[i & 3], parameters.textureMode == 1 ? t * total : t};
        const Vector4f& p = q[i];
        const Vector2f centre(p.x, p.y);

        if (i == 0 || i == count - 1)
        {
            const Vector2f& n = normals[std::min(count - 1, i + 1)];
            const Vector2f m(n.x * h, n.y * h);
            // The start cap goes before its pair and the end cap after, so vertices run in order
            // along the line.
            if (i == 0 && caps >= 1)
                WriteCap(writer, p, normals[i], h, caps, true, style);
            writer.Put(centre - m, p.z, style, 1.0f);
            writer.Put(centre + m, p.z, style, 0.0f);
            if (i == count - 1 && caps >= 1)
                WriteCap(writer, p, normals[i], h, caps, false, style);
            continue;
        }
        if (corners <= 0)
        {
            Vector2f m = miters[i - 1];
            // When the half width outruns a neighbouring segment, the miter is averaged with that
            // neighbour's; the index tests keep to interior points, as end points have no miter.
            if (h > s[i + 1] && i < count - 2)
                m = Vector2f((m.x + miters[i].x) * 0.5f, (m.y + miters[i].y) * 0.5f);
            else if (i >= 2 && h > s[i])
                m = Vector2f((miters[i - 2].x + m.x) * 0.5f, (miters[i - 2].y + m.y) * 0.5f);
            const Vector2f offset(m.x * h, m.y * h);
            writer.Put(centre + offset, p.z, style, 1.0f);
            writer.Put(centre - offset, p.z, style, 0.0f);
            continue;
        }
        // Rounded corner: a fan of outer points around the inner miter point.
        float delta = LineAtan2(normals[i + 1].y, normals[i + 1].x) - LineAtan2(normals[i].y, normals[i].x);
        // Takes the shorter way round: normals at 170 and -170 degrees differ by -340, which
        // becomes 20.
        if (delta < -kPi)
            delta += 2.0f * kPi;
        else if (delta > kPi)
            delta -= 2.0f * kPi;
        // The sign that puts inner on the inside of the turn; positive z flips the normals but not
        // the sign of delta, hence the second flip.
        float side = delta < 0.0f ? 1.0f : -1.0f;
        if (p.z > 0.0f)
            side = -side;
        const Vector2f& miter = miters[i - 1];
        const Vector2f inner(p.x + side * miter.x * h, p.y + side * miter.y * h);
        // For a positive width this keeps v 1 on the same edge as in the end pairs, whichever way
        // the line turns.
        const bool outerFirst = side * width < 0.0f;
        for (int k = 0; k <= corners; ++k)
        {
            // Turns from normals[i] to the direction of normals[i + 1]: a 90 degree corner with
            // corners at 3 gives 0, 30, 60 and 90.
            const Vector2f rotated = Rotate(normals[i], static_cast<float>(k) * delta / static_cast<float>(corners));
            const Vector2f outer(inner.x + side * width * rotated.x, inner.y + side * width * rotated.y);
            writer.Put(outerFirst ? outer : inner, p.z, style, 1.0f);
            writer.Put(outerFirst ? inner : outer, p.z, style, 0.0f);
        }
    }
}
