/*
 * Works out where world points land on the player's screen, where pixels lie in the world, and
 * which cube faces an orthographic camera sees uncovered. The Camera constructor derives three
 * unit axes at right angles; projection, its inverse and the camera's rotation all read them and
 * so agree. FaceVisible sends a ray along the view through a face's centre and uses EntryAlong to
 * find any other cube it enters sooner. Quaternions are ordered x, y, z, w throughout.
 */
#include "Tools/LevelTool/LevelView.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

using namespace LevelGrid;

namespace LevelView
{
namespace
{
// Rays start this far before the face; every level fits well inside.
constexpr double kRayStart = 1000.0;
// A cube covers a face only when the ray enters it clearly before the face.
constexpr double kCoverTolerance = 1e-6;
constexpr double kHalfCube = 0.5;

Vec3 Cross(const Vec3& a, const Vec3& b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

double Dot(const Vec3& a, const Vec3& b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

Vec3 Normalised(const Vec3& v)
{
    // The vector must not be zero, or the division yields no usable direction.
    const double length = std::sqrt(Dot(v, v));
    return {v[0] / length, v[1] / length, v[2] / length};
}

Vec3 ToVec(const Cell& c)
{
    return {double(c.x), double(c.y), double(c.z)};
}

// Slab test: where the ray enters the box, or infinity when it misses.
double EntryAlong(const Vec3& origin, const Vec3& direction, const Vec3& centre, double halfSize)
{
    // The ray is inside the box between the last slab entered and the first one left. From 1000
    // before the centre of a unit cube, straight at a face, that is 999.5 to 1000.5.
    double enter = -std::numeric_limits<double>::infinity();
    double leave = std::numeric_limits<double>::infinity();
    for (int i = 0; i < 3; ++i)
    {
        const double low = centre[i] - halfSize;
        const double high = centre[i] + halfSize;
        // A ray parallel to this slab never crosses its planes, and dividing would blow up: it
        // misses when it runs outside or exactly along a side, and otherwise the slab sets no
        // limit.
        if (std::fabs(direction[i]) < 1e-12)
        {
            if (origin[i] <= low || origin[i] >= high)
                return std::numeric_limits<double>::infinity();
            continue;
        }
        double t0 = (low - origin[i]) / direction[i];
        double t1 = (high - origin[i]) / direction[i];
        if (t0 > t1)
            std::swap(t0, t1);
        enter = std::max(enter, t0);
        leave = std::min(leave, t1);
    }
    // Strictly less, so that a ray only touching an edge or corner counts as a miss.
    return enter < leave ? enter : std::numeric_limits<double>::infinity();
}
} // namespace

// Looks at the origin. The temporary zero target lives until the delegated constructor has
// returned, and that one copies its numbers.
Camera::Camera(const float p[3], float viewSize) : Camera(p, viewSize, std::array<float, 3>{}.data())
{
}

Camera::Camera(const float offset[3], float viewSize, const float target[3])
    : position{double(target[0]) + offset[0], double(target[1]) + offset[1], double(target[2]) + offset[2]}, size(viewSize)
{
    // The offset must be neither zero nor straight up or down: the first leaves no view direction,
    // the second no right axis.
    forward = Normalised({-double(offset[0]), -double(offset[1]), -double(offset[2])});
    // right = up x forward, up' = forward x right: the engine's view basis.
    right = Normalised(Cross({0, 1, 0}, forward));
    // Already of unit length, as forward and right are unit vectors at a right angle.
    up = Cross(forward, right);
}

std::array<double, 4> Camera::Rotation() const
{
    return RotationFromAxes(right, up, forward);
}

std::array<double, 4> RotationFromAxes(const Vec3& right, const Vec3& up, const Vec3& forward)
{
    // Columns right, up, forward; the usual matrix-to-quaternion by the largest diagonal term.
    const double m00 = right[0], m01 = up[0], m02 = forward[0];
    const double m10 = right[1], m11 = up[1], m12 = forward[1];
    const double m20 = right[2], m21 = up[2], m22 = forward[2];
    const double trace = m00 + m11 + m22;
    // Here s is four times w: without any turn the trace is 3, s is 4 and w is 1.
    if (trace > 0)
    {
        const double s = std::sqrt(trace + 1.0) * 2;
        return {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25 * s};
    }
    // With a trace of zero or less w may be near zero, so the largest component is found first to
    // keep the divisor large. A half turn about x has the diagonal 1, -1, -1: s is 4 and x is 1.
    if (m00 > m11 && m00 > m22)
    {
        const double s = std::sqrt(1.0 + m00 - m11 - m22) * 2;
        return {0.25 * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
    }
    if (m11 > m22)
    {
        const double s = std::sqrt(1.0 + m11 - m00 - m22) * 2;
        return {(m01 + m10) / s, 0.25 * s, (m12 + m21) / s, (m02 - m20) / s};
    }
    const double s = std::sqrt(1.0 + m22 - m00 - m11) * 2;
    return {(m02 + m20) / s, (m12 + m21) / s, 0.25 * s, (m10 - m01) / s};
}

Vec3 Rotated(const std::array<double, 4>& q, const Vec3& v)
{
    // v + 2w (u x v) + 2 u x (u x v), u the rotation's vector part
    const Vec3 u = {q[0], q[1], q[2]};
    // This short form holds only for a quaternion of unit length.
    const Vec3 c = Cross(u, v);
    const Vec3 cc = Cross(u, c);
    return {v[0] + 2 * (q[3] * c[0] + cc[0]), v[1] + 2 * (q[3] * c[1] + cc[1]), v[2] + 2 * (q[3] * c[2] + cc[2])};
}

std::array<double, 4> RotationFromAxes(Direction up, Direction forward)
{
    const Vec3 u = ToVec(VectorOf(up));
    const Vec3 f = ToVec(VectorOf(forward));
    // The same up x forward order as the camera's right axis; swapping the two would mirror the
    // basis.
    return RotationFromAxes(Cross(u, f), u, f);
}

std::array<double, 2> Camera::ExactScreenPoint(const Vec3& point) const
{
    const Vec3 offset = {point[0] - position[0], point[1] - position[1], point[2] - position[2]};
    const double pixelsPerUnit = 1.0 / UnitsPerPixel(*this);
    // Depth along the view is ignored, as the projection is orthographic. At size 4 a unit is 1136
    // / 8 = 142 pixels, so a point one unit above the middle has y = 568 - 142 = 426.
    const double x = kScreenWidth / 2.0 + Dot(offset, right) * pixelsPerUnit;
    const double yFromBottom = kScreenHeight / 2.0 + Dot(offset, up) * pixelsPerUnit;
    return {x, kScreenHeight - yFromBottom};
}

std::array<int, 2> Camera::ScreenPoint(const Vec3& point) const
{
    const auto exact = ExactScreenPoint(point);
    return {static_cast<int>(std::lround(exact[0])), static_cast<int>(std::lround(exact[1]))};
}

bool OnScreen(const Camera& camera, const Vec3& point)
{
    // Judged on the rounded pixel: an exact x of 639.5 rounds to 640 and is already off the
    // screen.
    const auto pixel = camera.ScreenPoint(point);
    return pixel[0] >= 0 && pixel[0] < kScreenWidth && pixel[1] >= 0 && pixel[1] < kScreenHeight;
}

bool UnderMenuButton(const std::array<int, 2>& pixel)
{
    // Half the grown square's side, 56 * 2 / 2 = 56: around the centre (584, 56) it covers x from
    // 528 to 640 and y from 0 to 112, borders included.
    const int reach = kMenuButtonSide * kMenuButtonGrowth / 2;
    return std::abs(pixel[0] - kMenuButtonCentre[0]) <= reach && std::abs(pixel[1] - kMenuButtonCentre[1]) <= reach;
}

double UnitsPerPixel(const Camera& camera)
{
    return camera.size * 2.0 / kScreenHeight;
}

Vec3 WorldPoint(const Camera& camera, const std::array<double, 2>& pixel, double depth)
{
    // The inverse of ExactScreenPoint: the pixel's offset from the middle, in world units, runs
    // along right and up, with y turned over because pixels count downwards. Projecting the result
    // gives the same pixel at any depth.
    const double across = (pixel[0] - kScreenWidth / 2.0) * UnitsPerPixel(camera);
    const double upwards = (kScreenHeight / 2.0 - pixel[1]) * UnitsPerPixel(camera);
    Vec3 point{};
    for (size_t i = 0; i < 3; ++i)
        point[i] = camera.position[i] + camera.forward[i] * depth + camera.right[i] * across + camera.up[i] * upwards;
    return point;
}

Vec3 FaceCentre(const Cell& tile, Direction normal, double halfSize)
{
    const Cell n = VectorOf(normal);
    return {tile.x + halfSize * n.x, tile.y + halfSize * n.y, tile.z + halfSize * n.z};
}

Vec3 FaceCentre(const Cell& tile, Direction normal)
{
    return FaceCentre(tile, normal, kHalfCube);
}

Vec3 FlagCentre(Direction face)
{
    // On a top or bottom face at the pad's corner, 0.85 out; before a side face, 0.56 out, a
    // little to the side, its foot low on the face and its top over the tile.
    constexpr double kAside = 0.3;
    constexpr double kTopOut = 0.85;
    constexpr double kSideOut = 0.56;
    constexpr double kSideRise = 0.5;
    const Cell n = VectorOf(face);
    // The sign of n.y puts the flag below the tile for a bottom face.
    if (AxisOf(face) == Axis::Y)
        return {kAside, n.y * kTopOut, kAside};
    // Just one of n.x and n.z is set on a side face, and the sideways shift goes to the other: a
    // face towards +x gives (0.56, 0.5, 0.3).
    return {n.x * kSideOut + (n.x == 0 ? kAside : 0), kSideRise, n.z * kSideOut + (n.z == 0 ? kAside : 0)};
}

Direction FlagAxis(Direction face)
{
    return AxisOf(face) == Axis::Y ? face : Direction::PlusY;
}

Vec3 FlagTop(const Cell& tile, Direction face)
{
    const Vec3 centre = FlagCentre(face);
    const Cell axis = VectorOf(FlagAxis(face));
    // The flag's centre is the pole's middle, so the top lies 0.35 further along: 1.2 from the
    // tile's centre on a top face, 0.85 above it before a side face.
    const double half = kFlagLength / 2;
    return {tile.x + centre[0] + axis.x * half, tile.y + centre[1] + axis.y * half, tile.z + centre[2] + axis.z * half};
}

bool FaceVisible(const Camera& camera, const std::vector<Cell>& tiles, size_t tile, Direction normal)
{
    return FaceVisible(camera, tiles, tile, normal, kHalfCube);
}

bool FaceVisible(const Camera& camera, const std::vector<Cell>& boxes, size_t box, Direction normal, double halfSize)
{
    // Forward points away from the camera, so a face turned towards it has a negative product; an
    // edge-on face counts as hidden.
    if (Dot(ToVec(VectorOf(normal)), camera.forward) >= 0)
        return false;
    const Vec3 face = FaceCentre(boxes[box], normal, halfSize);
    // Forward has unit length, so the face lies exactly kRayStart along the ray and entry
    // distances compare with it directly.
    const Vec3 origin = {face[0] - camera.forward[0] * kRayStart, face[1] - camera.forward[1] * kRayStart,
                         face[2] - camera.forward[2] * kRayStart};
    for (size_t i = 0; i < boxes.size(); ++i)
    {
        // A cube resting against the face, seen head-on, is entered at 999 and covers it; a missed
        // one returns infinity and never does. The tolerance keeps rounding from hiding a face
        // behind a cube entered at the same depth.
        if (i != box && EntryAlong(origin, camera.forward, ToVec(boxes[i]), halfSize) < kRayStart - kCoverTolerance)
            return false;
    }
    return true;
}
} // namespace LevelView
