// The Collision module in the real player: particles falling from the emitter under gravity onto a
// plane transform two units below, or onto a box collider's top there (queried every frame, or in a
// budgeted window through the voxel cache), bounce at that height, never sink below it and rise
// again; without the module they fall through. Checked from the dumped positions and in the screenshot.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>

#include "Tests/Classes/ParticleDumpLog.h"
#include "Tests/Classes/ParticlePlayerScene.h"
#include "Tests/Classes/ScenePlayHarness.h"

using namespace ParticlePlayerScene;

namespace
{
const View kFront{R"({"x": 0, "y": 0, "z": -10})", R"({"x": 0, "y": 0, "z": 0, "w": 1})"};
constexpr float kPlaneY = -2.0f;
// Size 1 with the default radius scale.
constexpr float kRadius = 0.5f;
constexpr float kRest = kPlaneY + kRadius;
// One frame's fall near the plane is about 0.1 units: a particle sinking is well past this.
constexpr float kSinkTolerance = 1e-3f;
constexpr int kShot = 70;
// A few pixels of the 1136-pixel-high view of 10 units.
constexpr float kPixelTolerance = 0.05f;

// The lowest drawn row of the screenshot, in world units from the view's centre.
float LowestDrawn(const ScenePlayHarness::Play& play)
{
    const float pixelsPerUnit = static_cast<float>(play.frame.height) / kViewHeight;
    for (int y = play.frame.height - 1; y >= 0; --y)
        for (int x = 0; x < play.frame.width; ++x)
            if (!IsBackground(play.frame.Pixel(x, y)))
                return (play.frame.height / 2.0f - (y + 1.0f)) / pixelsPerUnit;
    return 1e9f;
}

// The shared scene with gravity, a particle every 0.2 s, the dump script and a plane transform at
// y = -2, or with `box` a box collider 4 wide and 1 high whose top is there; `collision` is the
// module's field list (empty for none).
std::map<std::string, std::string> FountainScene(const std::string& collision, bool box = false)
{
    std::map<std::string, std::string> sources = SceneSources(0, kFront);
    sources["globalgamemanagers.assets"] = R"({"objects": [{"id": 1, "class": "PreloadData"},
      {"id": 2, "class": "VortanScript", "fields": {"m_Name": "ParticleDump", "m_ClassName": "ParticleDump", "m_Namespace": "Game", "m_AssemblyName": "GameTest.dll"}}]})";
    std::string& level = sources["level0"];
    level = ReplacedOnce(level, R"([{"component": {"ref": 6}}, {"component": {"ref": 7}}, {"component": {"ref": 8}}])",
                         R"([{"component": {"ref": 6}}, {"component": {"ref": 7}}, {"component": {"ref": 8}}, {"component": {"ref": 9}}])");
    level = ReplacedOnce(level, R"("startSize": {"scalar": 1, "minMaxState": 0})",
                         R"("startSize": {"scalar": 1, "minMaxState": 0}, "gravityModifier": {"scalar": 1, "minMaxState": 0})");
    level = ReplacedOnce(level, R"("rateOverTime": {"scalar": 0, "minMaxState": 0})", R"("rateOverTime": {"scalar": 5, "minMaxState": 0})");
    if (!collision.empty())
        level = ReplacedOnce(level, R"("ShapeModule": {"enabled": false},)", R"("ShapeModule": {"enabled": false}, "CollisionModule": {)" + collision + "},");
    const size_t end = level.rfind("]}");
    level.insert(end, R"(,
      {"id": 9, "class": "VortanBehaviour", "fields": {"m_GameObject": {"ref": 5}, "m_Enabled": 1,
        "m_Script": {"ref": 2, "file": "globalgamemanagers.assets"}, "m_EmitFrame": 1000, "m_EmitCount": 1}},
      {"id": 20, "class": "GameObject", "fields": {"m_Component": [{"component": {"ref": 21}})" +
                             std::string(box ? R"(, {"component": {"ref": 22}})" : "") + R"(], "m_Name": "Floor", "m_IsActive": true}},
      {"id": 21, "class": "Transform", "fields": {"m_GameObject": {"ref": 20}, "m_LocalPosition": {"x": 0, "y": )" +
                             std::string(box ? "-2.5" : "-2") + R"(, "z": 0}}})" +
                             std::string(box ? R"(,
      {"id": 22, "class": "BoxCollider", "fields": {"m_GameObject": {"ref": 20}, "m_Size": {"x": 4, "y": 1, "z": 4}, "m_Center": {"x": 0, "y": 0, "z": 0}}})"
                                             : ""));
    return sources;
}

struct FallSummary
{
    float lowest = 1e9f;
    // Times the oldest particle moved down and then up again.
    int rebounds = 0;
};

FallSummary Summarise(const ParticleSystemDump& dump)
{
    FallSummary summary;
    bool fell = false;
    for (auto it = dump.begin(); it != dump.end(); ++it)
    {
        for (const DumpedParticle& p : it->second.particles)
            summary.lowest = std::min(summary.lowest, p.y);
        if (std::next(it) == dump.end())
            break;
        // The oldest particle keeps slot 0 while no particle dies (lifetime 100 s).
        const ParticleFrameDump& before = it->second;
        const ParticleFrameDump& after = std::next(it)->second;
        if (before.particles.empty() || after.particles.empty())
            continue;
        const float dy = after.particles[0].y - before.particles[0].y;
        if (dy < 0.0f)
            fell = true;
        else if (dy > 0.0f && fell)
        {
            ++summary.rebounds;
            fell = false;
        }
    }
    return summary;
}

void ExpectBounceAtThePlane(const std::map<std::string, std::string>& scene)
{
    const ScenePlayHarness::Play play = PlayScreenshot(scene, {"GameTest.dll"}, kShot);
    const ParticleSystemDump dump = ReadParticleDump(play.log).at("Dot");
    ASSERT_GT(dump.size(), static_cast<size_t>(kShot)) << play.log;
    const FallSummary summary = Summarise(dump);
    EXPECT_GE(summary.lowest, kRest - kSinkTolerance) << "a particle sank into the plane";
    EXPECT_LT(summary.lowest, kRest + 0.15f) << "the particles reached the plane";
    EXPECT_GE(summary.rebounds, 1) << "the first particle fell and rose again";
    if (play.frame.width == 0)
        return;
    // The quads' lowest edge is the lowest dumped particle's, and nothing is drawn below the plane.
    float shotLowest = 1e9f;
    for (const DumpedParticle& p : dump.at(kShot).particles)
        shotLowest = std::min(shotLowest, p.y);
    const float drawnBottom = LowestDrawn(play);
    EXPECT_NEAR(drawnBottom, shotLowest - kRadius, kPixelTolerance);
    EXPECT_GE(drawnBottom, kPlaneY - kPixelTolerance);
    const Probe belowPlane[] = {{0.0f, kPlaneY - 0.2f, false}, {0.0f, kPlaneY - 1.5f, false}, {0.0f, shotLowest, true}};
    ExpectProbes(play, belowPlane);
}

// The box scene with the count script on the floor's object; `messages` is the module's
// "collisionMessages" flag.
std::map<std::string, std::string> CountedBoxScene(bool messages)
{
    std::map<std::string, std::string> sources =
        FountainScene(std::string(R"("enabled": true, "type": 1, "quality": 0, "collisionMessages": )") + (messages ? "true" : "false"), true);
    std::string& managers = sources["globalgamemanagers.assets"];
    managers.insert(managers.rfind("]}"), R"(,
      {"id": 3, "class": "VortanScript", "fields": {"m_Name": "ParticleCollisionCount", "m_ClassName": "ParticleCollisionCount", "m_Namespace": "Game", "m_AssemblyName": "GameTest.dll"}})");
    std::string& level = sources["level0"];
    level = ReplacedOnce(level, R"({"component": {"ref": 22}}])", R"({"component": {"ref": 22}}, {"component": {"ref": 23}}])");
    level.insert(level.rfind("]}"), R"(,
      {"id": 23, "class": "VortanBehaviour", "fields": {"m_GameObject": {"ref": 20}, "m_Enabled": 1,
        "m_Script": {"ref": 3, "file": "globalgamemanagers.assets"}}})");
    return sources;
}

// Frame number to the count of "OnParticleCollision" messages the floor's script had after that frame.
std::map<int, int> ReadCollisionCounts(const std::string& log)
{
    std::map<int, int> counts;
    for (size_t at = log.find("particle collisions Floor "); at != std::string::npos; at = log.find("particle collisions Floor ", at + 1))
    {
        int frame = 0, count = 0;
        if (std::sscanf(log.c_str() + at, "particle collisions Floor %d: %d", &frame, &count) == 2)
            counts[frame] = count;
    }
    return counts;
}

} // namespace

TEST(ParticleCollisionPlayer, AFountainOverAPlaneBouncesAtThePlanesHeight)
{
    ExpectBounceAtThePlane(FountainScene(R"("enabled": true, "type": 0, "plane0": {"ref": 21}, "m_Bounce": {"scalar": 1, "minMaxState": 0})"));
}

TEST(ParticleCollisionPlayer, AFountainOverABoxColliderBouncesOnItsTopAtEachQuality)
{
    for (const char* quality : {"0", "1"})
    {
        SCOPED_TRACE(std::string("quality ") + quality);
        ExpectBounceAtThePlane(FountainScene(std::string(R"("enabled": true, "type": 1, "quality": )") + quality, true));
    }
}

TEST(ParticleCollisionPlayer, WithoutTheModuleTheFountainFallsThroughThePlane)
{
    const ScenePlayHarness::Play play = PlayScreenshot(FountainScene(""), {"GameTest.dll"}, kShot);
    const ParticleSystemDump dump = ReadParticleDump(play.log).at("Dot");
    ASSERT_GT(dump.size(), static_cast<size_t>(kShot)) << play.log;
    EXPECT_LT(Summarise(dump).lowest, kPlaneY - 1.0f);
}

TEST(ParticleCollisionPlayer, TheColliderHitByParticlesIsToldOfEachFrameWithACollision)
{
    const ScenePlayHarness::Play play = PlayScreenshot(CountedBoxScene(true), {"GameTest.dll"}, kShot);
    const std::map<int, int> counts = ReadCollisionCounts(play.log);
    ASSERT_GT(counts.size(), static_cast<size_t>(kShot)) << play.log;
    // Particles rest on the box once they have fallen, so later frames keep adding messages.
    const int atShot = counts.at(kShot);
    EXPECT_GT(atShot, 0) << play.log;
    EXPECT_GT(counts.rbegin()->second, counts.at(kShot / 2));
    int previous = 0;
    for (const auto& [frame, count] : counts)
    {
        EXPECT_GE(count, previous) << "frame " << frame;
        previous = count;
    }
    // The particles still bounce at the box's top with the messages on.
    EXPECT_GE(Summarise(ReadParticleDump(play.log).at("Dot")).lowest, kRest - kSinkTolerance);

    const ScenePlayHarness::Play silent = PlayScreenshot(CountedBoxScene(false), {"GameTest.dll"}, kShot);
    const std::map<int, int> none = ReadCollisionCounts(silent.log);
    ASSERT_FALSE(none.empty()) << silent.log;
    EXPECT_EQ(none.rbegin()->second, 0) << "no messages without the module's flag";
}
