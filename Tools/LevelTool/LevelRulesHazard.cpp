/*
 * Decides whether a cube sliding in a straight line comes within the hazard's reach of the
 * character, and builds the hazard's trigger in the scene. PathReaches takes the point-to-cube
 * distance along the way and narrows in on its least value. Place gives the collider the same
 * kReach, so solver and scene share one radius.
 */
#include "Tools/LevelTool/LevelRulesHazard.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "Tools/LevelTool/LevelScripts.h"
#include "Tools/LevelTool/LevelSounds.h"

namespace LevelRulesHazard
{
namespace
{
constexpr double kHalfCube = 0.5;
// The distance to a cube moving on a line is convex along the way: a ternary search finds its least.
constexpr int kSearchSteps = 100;

double DistanceToCube(const std::array<double, 3>& point, const std::array<double, 3>& cube)
{
    double squared = 0;
    for (size_t i = 0; i < 3; ++i)
    {
        // Zero on an axis where the point lies within the cube's half width. A cube at offset (1,
        // 1, 0) gives 0.5, 0.5 and 0, so about 0.71.
        const double outside = std::max(std::fabs(point[i] - cube[i]) - kHalfCube, 0.0);
        squared += outside * outside;
    }
    return std::sqrt(squared);
}
} // namespace

bool PathReaches(const LevelGrid::Cell& centre, const LevelGrid::Cell& from, const LevelGrid::Cell& to)
{
    const std::array<double, 3> c{double(centre.x), double(centre.y), double(centre.z)};
    const std::array<double, 3> a{double(from.x), double(from.y), double(from.z)};
    const std::array<double, 3> d{double(to.x - from.x), double(to.y - from.y), double(to.z - from.z)};
    auto distanceAt = [&](double t) { return DistanceToCube(c, {a[0] + d[0] * t, a[1] + d[1] * t, a[2] + d[2] * t}); };
    double low = 0, high = 1;
    for (int i = 0; i < kSearchSteps; ++i)
    {
        const double m1 = low + (high - low) / 3, m2 = high - (high - low) / 3;
        // On a tie the low end moves up; the distance is convex, so a least point still stays in
        // the range.
        if (distanceAt(m1) < distanceAt(m2))
            high = m2;
        else
            low = m1;
    }
    // The search only closes in on an end of the way, so both ends are measured exactly. A
    // distance equal to kReach does not count.
    return std::min({distanceAt(low), distanceAt(0), distanceAt(1)}) < kReach;
}

void Place(const SceneParts& parts, const SceneNode& character)
{
    using namespace LevelScripts;
    // Untagged, so the tile triggers the character enters never take the hazard for the character.
    const auto hazard = parts.scene.Add("Hazard", character.transform, {}, kIgnoreRaycastLayer);
    parts.scene.AddComponent(hazard, "SphereCollider", "\"m_Radius\": " + SceneWriter::Number(kReach) + ", \"m_IsTrigger\": true");
    LevelSounds::AddSource(parts.scene, hazard, LevelSounds::Sound::Blocked);
    parts.scene.AddBehaviour(hazard, kHazardTrigger);
}
} // namespace LevelRulesHazard
