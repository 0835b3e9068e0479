/*
 * Builds small scenes around the decoration scripts, runs frames and compares transforms,
 * materials, line points and animation states with computed values. Script fields are set between
 * adding the component and the first frame, because the start-up code reads them in that frame.
 * Timed behaviour is checked from both sides, by stopping shortly before the due time and then
 * stepping past it. Random draws are checked by their range and, where it applies, for being whole
 * numbers. The fixture keeps lists of the grids, materials and clips so that the teardown can
 * release what the scene does not own.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Renderers/LineRenderer.h"
#include "Scripts/EngineApi/Material.h"
#include "Scripts/EngineApi/Rendering/Renderer.h"
#include "Scripts/EngineApi/Rendering/SendMouseEvents.h"
#include "Scripts/Game/Staging/Decorations.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Scripts/EngineApi/EngineApiObjects.h"
#include "Tests/Scripts/Game/Mechanics/MechanicsFixtures.h"

using namespace TapToMoveTests;
using EngineApiTests::Raised;
using EngineApiTests::Text;
using Game::CircleLine;
using Game::HoverBob;
using Game::NoiseBlockGrid;
using Game::RandomAnimationPlayer;
using Game::TrailWanderer;
namespace Api = TavixEngine;
namespace Texts = Game::Texts;

namespace
{
constexpr const char* kNullReference = "System.NullReferenceException";

// Holds what the tests create beyond the scene's own objects. A grid, material or clip missing
// from its list is not released by this teardown.
class DecorationsTest : public TapToMoveScene
{
public:
    // The order matters: the containers are reached through the grid components, so they go while
    // those still exist, and the materials and clips are freed only after the base teardown has
    // dealt with the objects that use them.
    void TearDown() override
    {
        // The terrains' cubes and containers are made by the scripts, outside the fixture's list.
        for (NoiseBlockGrid* grid : m_Grids)
            if (Api::Object::IsAlive(grid->container))
                Api::Object::DestroyImmediate(grid->container, false);
        TapToMoveScene::TearDown();
        for (::Material* material : m_Materials)
            DestroyAndFreeObject(material);
        for (AnimationClip* clip : m_Clips)
            DestroyAndFreeObject(clip);
    }
    static GameObject* Native(Api::GameObject* object) { return static_cast<GameObject*>(ScriptingObjectToNative(object)); }
    static Api::Vector3 At(Api::GameObject* object) { return object->get_transform()->get_position(); }
    // Returns before the grid is built: the cubes appear in the next frame, so a test can still
    // change the fields until then.
    NoiseBlockGrid* Grid(Vector3f at, int32_t noiseScaleBase, Api::Vector2 size)
    {
        auto* grid = Object("Terrain", {}, at)->AddComponentOfType<NoiseBlockGrid>();
        grid->noiseScaleBase = noiseScaleBase;
        grid->gridSize = size;
        m_Grids.push_back(grid);
        return grid;
    }

    std::vector<NoiseBlockGrid*> m_Grids;
    std::vector<::Material*> m_Materials;
    std::vector<AnimationClip*> m_Clips;
    LogCapture m_Log;
};
} // namespace

// The draws land in their ranges and the material keeps its colour with the drawn alpha; the flip
// mirrors the targets at 0.01 s and every second after; the object goes at 15 s.
TEST_F(DecorationsTest, TheWandererDrawsItsTrailFlipsEverySecondAndGoesAfterFifteenSeconds)
{
    Api::GameObject* object = Object("Wanderer", {"TrailRenderer"});
    // The painted colour has alpha 1, and the material is kept for the teardown.
    m_Materials.push_back(Paint(object, ColorRGBAf(0.2f, 0.4f, 0.6f, 1.0f)));
    auto* wanderer = object->AddComponentOfType<TrailWanderer>();
    Frame();
    EXPECT_GE(wanderer->speed, TrailWanderer::kSpeedMin);
    EXPECT_LE(wanderer->speed, TrailWanderer::kSpeedMax);
    // The first frame is past 0.01 s: the first flip has run.
    const float pitch = -wanderer->targetPitch;
    const float yaw = -wanderer->targetYaw;
    for (float angle : {pitch, yaw})
    {
        // The drawn angles are whole degrees from 0 to 179.
        EXPECT_EQ(angle, std::floor(angle));
        EXPECT_GE(angle, 0.0f);
        EXPECT_LT(angle, 180.0f);
    }
    const Api::Color colour = object->GetComponentOfType<Api::Renderer>()->get_material()->GetMainColor();
    EXPECT_GE(colour.a, TrailWanderer::kAlphaMin - kEpsilon);
    EXPECT_LE(colour.a, TrailWanderer::kAlphaMax + kEpsilon);
    // One more second brings the second flip, due at 1.01 s, which mirrors the targets back to the
    // values first drawn.
    FramesFor(1.0);
    EXPECT_EQ(wanderer->targetPitch, pitch);
    // With the first frame and the second already run, this ends one frame after 14.8 s, just
    // short of the end of life; the 0.2 s that follow pass 15 s.
    FramesFor(TrailWanderer::kLifeSeconds - 1.2);
    EXPECT_TRUE(Api::Object::IsAlive(object));
    FramesFor(0.2);
    EXPECT_FALSE(Api::Object::IsAlive(object));
}

// Backwards along its forward axis at its speed; the yaw eases towards the target by speed × Δt × 3.
TEST_F(DecorationsTest, TheWandererTravelsBackwardsAndEasesItsHeading)
{
    Api::GameObject* object = Object("Wanderer", {"TrailRenderer"});
    m_Materials.push_back(Paint(object, ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f)));
    auto* wanderer = object->AddComponentOfType<TrailWanderer>();
    Frame();
    // Cancels the scheduled flips and the scheduled removal, so the values set by hand below stay
    // as they are for the measured frame.
    wanderer->CancelInvokeAll();
    wanderer->speed = 2.0f;
    wanderer->targetYaw = 90.0f;
    wanderer->targetPitch = 0.0f;
    object->get_transform()->set_position(Api::Vector3(0.0f, 0.0f, 0.0f));
    object->get_transform()->SetEulerDegrees(Api::Vector3(0.0f, 0.0f, 0.0f));
    Frame();
    const float dt = static_cast<float>(kFrameTime);
    EXPECT_NEAR(At(object).z, -2.0f * dt, kEpsilon);
    // The turn covers a share of the remaining angle: with a frame of 0.02 s, speed 2 and rate 3
    // the share is 0.12, so 10.8 of the 90 degrees.
    EXPECT_NEAR(object->get_transform()->GetEulerDegrees().y, 90.0f * 2.0f * dt * TrailWanderer::kTurnRate, 0.01f);
}

// Without a trail the draws fail at their first step, but the schedule still runs.
TEST_F(DecorationsTest, AWandererWithoutItsTrailDrawsNothingAndStillGoes)
{
    Api::GameObject* object = Object("Bare Trail");
    auto* wanderer = object->AddComponentOfType<TrailWanderer>();
    Frame();
    EXPECT_EQ(m_Log.CountContaining(kNullReference), 1u);
    // The draw that would replace the speed is not reached, so the field still holds its earlier
    // value.
    EXPECT_EQ(wanderer->speed, 2.0f);
    FramesFor(TrailWanderer::kLifeSeconds);
    EXPECT_FALSE(Api::Object::IsAlive(object));
}

// The first playback 3 s after start at a speed in [0.8, 1.6], the next 5 to 29 s later.
TEST_F(DecorationsTest, TheAnimationReplaysAtRandomSpeedsAndIntervals)
{
    Api::GameObject* object = Object("Animated");
    AnimationClip* clip = NewObject<AnimationClip>();
    clip->SetName(Texts::kDecorationClipName);
    // The Animation component plays legacy clips, so the clip has to be marked as one before it is
    // assigned.
    clip->SetLegacy(true);
    m_Clips.push_back(clip);
    auto* animation = static_cast<::Animation*>(AddComponentByName(Native(object), "Animation", nullptr));
    animation->SetClip(clip);
    animation->AddClip(clip);
    auto* player = object->AddComponentOfType<RandomAnimationPlayer>();
    // Ends 0.1 s before the first playback, while the delay still has its first value; the next
    // 0.2 s step over the due time and the script draws a new delay.
    FramesFor(RandomAnimationPlayer::kFirstDelaySeconds - 0.1);
    EXPECT_EQ(player->nextDelay, RandomAnimationPlayer::kFirstDelaySeconds);
    FramesFor(0.2);
    const float delay = player->nextDelay;
    EXPECT_EQ(delay, std::floor(delay));
    EXPECT_GE(delay, 5.0f);
    EXPECT_LE(delay, 29.0f);
    const float speed = animation->GetState(Texts::kDecorationClipName)->GetSpeed();
    EXPECT_GE(speed, RandomAnimationPlayer::kSpeedMin);
    EXPECT_LE(speed, RandomAnimationPlayer::kSpeedMax);
    EXPECT_TRUE(animation->IsPlaying());
    FramesFor(delay + 0.1);
    // The delay is a whole number from a small range and could repeat by chance. Adding the speed,
    // which has a fractional part, makes an equal sum after a new draw very unlikely.
    EXPECT_NE(player->nextDelay + animation->GetState(Texts::kDecorationClipName)->GetSpeed(), delay + speed) << "a second playback drew anew";

    // An object without an animation fails when its first playback comes due. The log is cleared
    // first so that the count covers this object's wait.
    Api::GameObject* bare = Object("Unanimated");
    bare->AddComponentOfType<RandomAnimationPlayer>();
    m_Log.Clear();
    FramesFor(RandomAnimationPlayer::kFirstDelaySeconds + 0.1);
    EXPECT_EQ(m_Log.CountContaining(kNullReference), 1u);
}

// Point i at 20 + i × (360 / segments, whole-number division) degrees in the local y-z plane.
TEST_F(DecorationsTest, TheCircleLineSetsSegmentsPlusOnePointsInWholeDegreeSteps)
{
    struct Case
    {
        float radius;
        int32_t segments;
        int expectedCount;
        float lastDegrees;
    };
    // The step is a whole number: 7 segments give 360 / 7 = 51 degrees, so the last point is at 20
    // + 7 × 51 = 377, not 380. With 4 segments the step is 90 and the last point is at 380. Zero
    // segments leave a single point at 20 degrees.
    for (const Case c : {Case{1.0f, 7, 8, 377.0f}, Case{2.0f, 0, 1, 20.0f}, Case{0.5f, 4, 5, 380.0f}, Case{1.0f, -1, 0, 0.0f}, Case{1.0f, -5, 0, 0.0f}})
    {
        SCOPED_TRACE(c.segments);
        Api::GameObject* object = Object("Circle", {"LineRenderer"});
        auto* circle = object->AddComponentOfType<CircleLine>();
        circle->radius = c.radius;
        circle->segments = c.segments;
        m_Log.Clear();
        Frame();
        auto* line = static_cast<::LineRenderer*>(ScriptingObjectToNative(circle->line));
        ASSERT_NE(line, nullptr);
        EXPECT_FALSE(line->GetUseWorldSpace());
        ASSERT_EQ(line->GetVertexCount(), c.expectedCount);
        // The point count is segments + 1: -1 asks for 0 points, which the line accepts, while -5
        // asks for -4 and is refused with a message.
        EXPECT_EQ(m_Log.CountContaining("negative"), c.segments < -1 ? 1u : 0u) << "the line's own refusal, no crash";
        // An empty line has no first or last point to read.
        if (c.expectedCount == 0)
            continue;
        const Vector3f first = line->GetPoints()->points[0];
        EXPECT_NEAR(first.x, 0.0f, kEpsilon);
        EXPECT_NEAR(first.y, c.radius * std::cos(20.0f * CircleLine::kRadiansPerDegree), kEpsilon);
        const Vector3f last = line->GetPoints()->points[static_cast<size_t>(c.expectedCount - 1)];
        EXPECT_NEAR(last.y, c.radius * std::cos(c.lastDegrees * CircleLine::kRadiansPerDegree), kEpsilon);
        EXPECT_NEAR(last.z, c.radius * std::sin(c.lastDegrees * CircleLine::kRadiansPerDegree), kEpsilon);
    }
}

// Raise lifts target to its start height + liftHeight with a 0.1 s tween; lower sets it back.
TEST_F(DecorationsTest, TheHoverBobLiftsOnEnterAndLowersOnExit)
{
    Api::GameObject* lifted = Object("Lifted", {}, Vector3f(1.0f, 0.25f, -1.0f));
    Api::GameObject* host = Object("Hover", {"BoxCollider"});
    auto* bob = host->AddComponentOfType<HoverBob>();
    bob->target = lifted;
    Frame();
    EXPECT_FLOAT_EQ(bob->baseY, 0.25f);
    // Both the mouse-enter message and a direct "Raise" must lift the target. The second round
    // also shows that the start height is not measured again, since the target returns to 0.25
    // each time.
    for (const char* raise : {Api::SendMouseEvents::kEnterMessage, "Raise"})
    {
        SCOPED_TRACE(raise);
        host->SendMessage(Text(raise), nullptr, Api::SendMessageOptions::RequireReceiver);
        FramesFor(HoverBob::kTweenSeconds + kSettleSeconds);
        // 0.25 + 0.1 = 0.35; the x of 1 must survive the tween.
        EXPECT_NEAR(At(lifted).y, 0.35f, kEpsilon);
        EXPECT_NEAR(At(lifted).x, 1.0f, kEpsilon);
        host->SendMessage(Text(Api::SendMouseEvents::kExitMessage), nullptr, Api::SendMessageOptions::RequireReceiver);
        FramesFor(HoverBob::kTweenSeconds + kSettleSeconds);
        EXPECT_NEAR(At(lifted).y, 0.25f, kEpsilon);
    }
    EXPECT_EQ(m_Log.CountContaining("Exception"), 0u) << "the lift's completion message finds its receiver";
}

// (gx + 1) × (gy + 1) cubes with whole indices up to the grid's size, placed at (i, h, j) / gx and
// then moved with the container, which ends at the origin.
TEST_F(DecorationsTest, TheTerrainBuildsItsCubeGridUnderAContainerAtTheOrigin)
{
    struct Case
    {
        Api::Vector2 size;
        int cubes;
    };
    // Whole indices from 0 up to the size count the cubes: 5 by 5 gives 6 × 6 = 36, 2.5 by 1 gives
    // 3 × 2 = 6, and 1 by 0 gives 2 × 1 = 2.
    for (const Case c : {Case{{5.0f, 5.0f}, 36}, Case{{2.5f, 1.0f}, 6}, Case{{1.0f, 0.0f}, 2}})
    {
        SCOPED_TRACE(c.cubes);
        NoiseBlockGrid* grid = Grid(Vector3f(3.0f, 1.0f, 0.0f), 50, c.size);
        Frame();
        ASSERT_TRUE(Api::Object::IsAlive(grid->container));
        Api::Transform* container = grid->container->get_transform();
        EXPECT_EQ(grid->container->get_name()->ToUtf8(), Texts::kGridContainerName);
        EXPECT_EQ(container->GetParent(), grid->get_transform());
        // The terrain itself stands at (3, 1, 0), so the container's world position differs from
        // its parent's.
        EXPECT_NEAR(Api::Vector3::Magnitude(container->get_position()), 0.0f, kEpsilon);
        // The scale uses the unrounded size: 2.5 gives 0.4, although the last index along that
        // side is 2.
        EXPECT_NEAR(container->get_localScale().x, 1.0f / c.size.x, kEpsilon);
        ASSERT_EQ(container->get_childCount(), c.cubes);
        const float gx = c.size.x;
        // The last cube: i = floor(gx), j = floor(gy), placed relative to the container's start at (3, 1, 0).
        const float i = std::floor(gx);
        const float j = std::floor(c.size.y);
        // The last child has the highest index on both axes. For the size 2.5 by 1 that is i = 2
        // and j = 1, so x = 2 / 2.5 - 3 = -2.2 and z = 1 / 2.5 = 0.4.
        const Api::Vector3 last = container->GetChild(c.cubes - 1)->get_position();
        EXPECT_NEAR(last.x, i / gx - 3.0f, kEpsilon);
        EXPECT_NEAR(last.z, j / gx, kEpsilon);
        // The container's move from y = 1 to the origin takes 1 off the height. The expected value
        // comes from the grid's own Height, so this checks the placement and not the noise.
        EXPECT_NEAR(last.y, grid->Height(i, j) / gx - 1.0f, 1e-3f);
        EXPECT_NEAR(container->GetChild(0)->get_lossyScale().x, 1.0f / gx, kEpsilon) << "each cube scaled by 1 / gx, kept in the world";
    }
}

// At y = -2 the noise scale base gains 24; a base of 0 elsewhere gives a noise scale of 0, whose
// meaningless heights must still be finite.
TEST_F(DecorationsTest, TheTerrainsNoiseScaleComesFromItsBaseAndAZeroScaleStaysFinite)
{
    // The base of 6 at the low height becomes 6 + 24 = 30, and the sum is written back to the
    // field.
    NoiseBlockGrid* low = Grid(Vector3f(0.0f, NoiseBlockGrid::kLowTerrainY, 0.0f), 6, {2.0f, 2.0f});
    // At y = 1 nothing is added, so the base of 0 reaches the noise scale unchanged.
    NoiseBlockGrid* flat = Grid(Vector3f(0.0f, 1.0f, 0.0f), 0, {2.0f, 2.0f});
    Frame();
    EXPECT_EQ(low->noiseScaleBase, 30);
    EXPECT_EQ(low->noiseScale, 30.0f);
    EXPECT_EQ(flat->noiseScale, 0.0f);
    Api::Transform* container = flat->container->get_transform();
    ASSERT_EQ(container->get_childCount(), 9);
    // Checks each of the 3 × 3 cubes, because a single non-finite height would spoil that cube's
    // position alone.
    for (int32_t k = 0; k < container->get_childCount(); ++k)
    {
        const Api::Vector3 p = container->GetChild(k)->get_position();
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) << k;
    }
    // Runs the grids on after the build, with the zero noise scale still in place.
    Frames(2);
}
