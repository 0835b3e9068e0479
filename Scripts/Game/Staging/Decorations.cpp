/*
 * Runs five independent scenery behaviours that share no state. The trail and the replayed
 * animation keep themselves going with delayed calls by name, and the hover lift answers pointer
 * messages with short tweens. The line circle and the cube terrain do their work once, at the
 * start. Names passed to Invoke must match the names in the class tables, which is why both sides
 * use the same text constants.
 */
#include "Scripts/Game/Staging/Decorations.h"

#include "Scripts/EngineApi/Animation.h"
#include "Scripts/EngineApi/InputApi.h"
#include "Scripts/EngineApi/Material.h"
#include "Scripts/EngineApi/Mathf.h"
#include "Scripts/EngineApi/Rendering/SendMouseEvents.h"
#include "Scripts/EngineApi/Transform.h"
#include "Scripts/Game/Core/ScriptImage.h"
#include "Scripts/Game/Core/GameManaged.h"
#include "Scripts/Game/Core/GameTexts.h"
#include "Scripts/Game/Core/GameTweens.h"
#include "Scripts/Support/Tween/Tweener.h"

using namespace Game;
using namespace TavixEngine;
using Texts::Managed;

// The schedule runs on the first start message, the draws on the second: a missing renderer ends the
// draws but not the schedule.
VORTAN_CLASS_BEGIN(Game::TrailWanderer, kImage, kNamespace, "TrailWanderer", kVortanTypeAttrPublic)
    VORTAN_FIELD(speed, kVortanFieldAttrPublic);
    VORTAN_FIELD(targetPitch, kVortanFieldAttrPublic);
    VORTAN_FIELD(targetYaw, kVortanFieldAttrPublic);
    VORTAN_METHOD_NAMED(Schedule, "Main", kVortanMethodAttrPrivate);
    VORTAN_METHOD_NAMED(Randomise, "Start", kVortanMethodAttrPrivate);
    VORTAN_METHOD(Update, kVortanMethodAttrPrivate);
    VORTAN_METHOD_NAMED(FlipTargets, Texts::kWanderFlipMethod, kVortanMethodAttrPublic);
    VORTAN_METHOD_NAMED(RemoveSelf, Texts::kWanderRemoveMethod, kVortanMethodAttrPublic);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(Game::RandomAnimationPlayer, kImage, kNamespace, "RandomAnimationPlayer", kVortanTypeAttrPublic)
    VORTAN_FIELD(nextDelay, kVortanFieldAttrPublic);
    VORTAN_METHOD(Start, kVortanMethodAttrPrivate);
    VORTAN_METHOD_NAMED(PlayRandomly, Texts::kAnimationReplayMethod, kVortanMethodAttrPublic);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(Game::CircleLine, kImage, kNamespace, "CircleLine", kVortanTypeAttrPublic)
    VORTAN_FIELD(radius, kVortanFieldAttrPublic);
    VORTAN_FIELD(segments, kVortanFieldAttrPublic);
    VORTAN_FIELD(line, kVortanFieldAttrPublic);
    VORTAN_METHOD(Start, kVortanMethodAttrPrivate);
    VORTAN_METHOD(Draw, kVortanMethodAttrPublic);
VORTAN_CLASS_END()

// The pointer's hover raises and lowers; "Raise" is the second entry of the lift.
VORTAN_CLASS_BEGIN(Game::HoverBob, kImage, kNamespace, "HoverBob", kVortanTypeAttrPublic)
    VORTAN_FIELD(target, kVortanFieldAttrPublic);
    VORTAN_FIELD(liftHeight, kVortanFieldAttrPublic);
    VORTAN_FIELD(baseY, kVortanFieldAttrPublic);
    VORTAN_METHOD(Start, kVortanMethodAttrPrivate);
    VORTAN_METHOD(Raise, kVortanMethodAttrPublic);
    VORTAN_METHOD_NAMED(RaiseOnHover, SendMouseEvents::kEnterMessage, kVortanMethodAttrPrivate);
    VORTAN_METHOD_NAMED(Lower, SendMouseEvents::kExitMessage, kVortanMethodAttrPrivate);
    VORTAN_METHOD_NAMED(LiftDone, Texts::kLiftDoneMessage, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(Game::NoiseBlockGrid, kImage, kNamespace, "NoiseBlockGrid", kVortanTypeAttrPublic)
    VORTAN_FIELD(noiseScaleBase, kVortanFieldAttrPublic);
    VORTAN_FIELD(container, kVortanFieldAttrPublic);
    VORTAN_FIELD(gridSize, kVortanFieldAttrPublic);
    VORTAN_FIELD(heightScale, kVortanFieldAttrPublic);
    VORTAN_FIELD(noiseScale, kVortanFieldAttrPublic);
    VORTAN_METHOD(Start, kVortanMethodAttrPrivate);
    VORTAN_METHOD(Height, kVortanMethodSlot);
    VORTAN_METHOD(Build, kVortanMethodAttrPublic);
VORTAN_CLASS_END()

// --- TrailWanderer ---

void TrailWanderer::Randomise()
{
    TrailRenderer* trail = ComponentOf<TrailRenderer>(this);
    // The integer range leaves out its end, so the trail lasts 1, 2 or 3 whole seconds. The angles
    // below likewise run from 0 to 179.
    trail->set_time(static_cast<float>(Random::RangeInt(kTrailSecondsMin, kTrailSecondsEnd)));
    trail->set_startWidth(Random::Range(kWidthMin, kWidthMax));
    speed = Random::Range(kSpeedMin, kSpeedMax);
    targetPitch = static_cast<float>(Random::RangeInt(0, kAngleEnd));
    targetYaw = static_cast<float>(Random::RangeInt(0, kAngleEnd));
    const float alpha = Random::Range(kAlphaMin, kAlphaMax);
    Material* material = Checked(ComponentOf<Renderer>(this)->get_material());
    // The colour is read, given a new alpha and written back, so the material keeps its own red,
    // green and blue.
    Color colour = material->GetMainColor();
    colour.a = alpha;
    material->SetMainColor(colour);
}

void TrailWanderer::Schedule()
{
    // The first flip comes after 0.01 s, so the drawn heading is mirrored almost at once, and
    // later flips follow at 1.01 s, 2.01 s and so on until the removal at 15 s.
    InvokeRepeating(Managed(Texts::kWanderFlipMethod), kFlipFirstSeconds, kFlipEverySeconds);
    Invoke(Managed(Texts::kWanderRemoveMethod), kLifeSeconds);
}

void TrailWanderer::Update()
{
    Transform* t = get_transform();
    const float dt = Time::get_deltaTime();
    t->set_position(t->get_position() - t->GetForwardAxis() * (speed * dt));
    // The step is the share of the remaining angle covered in this frame. At speed 2 and a frame
    // of 0.02 s the object moves 0.04 units and the step is 0.12, or 12 percent. The clamped blend
    // keeps a long frame from overshooting. It works on plain degree values and does not look for
    // the shorter way round.
    const float step = speed * dt * kTurnRate;
    Vector3 e = t->GetEulerDegrees();
    t->SetEulerDegrees(Vector3(e.x, Mathf::LerpClamped(e.y, targetYaw, step), e.z));
    // The angles are read again because setting the yaw may change how the rotation is expressed
    // in degrees; the pitch step has to start from the current values.
    e = t->GetEulerDegrees();
    t->SetEulerDegrees(Vector3(Mathf::LerpClamped(e.x, targetPitch, step), e.y, e.z));
}

void TrailWanderer::FlipTargets()
{
    targetPitch = -targetPitch;
    targetYaw = -targetYaw;
}

void TrailWanderer::RemoveSelf()
{
    Object::DestroyZeroDelay(get_gameObject());
}

// --- RandomAnimationPlayer ---

void RandomAnimationPlayer::Start()
{
    // The first wait is the constant; nextDelay plays no part in it and is overwritten by each
    // replay.
    Invoke(Managed(Texts::kAnimationReplayMethod), kFirstDelaySeconds);
}

void RandomAnimationPlayer::PlayRandomly()
{
    Animation* animation = ComponentOf<Animation>(this);
    // The speed is set on the named clip while PlayDefault starts the default one, so the draw
    // affects playback only if they are the same clip.
    Checked(animation->StateByName(Managed(Texts::kDecorationClipName)))->set_speed(Random::Range(kSpeedMin, kSpeedMax));
    animation->PlayDefault();
    nextDelay = static_cast<float>(Random::RangeInt(kDelayMin, kDelayEnd));
    // Each replay schedules the next, which allows a fresh delay every time where a repeating call
    // would keep one period. The wait counts from the start of the animation, not from its end.
    Invoke(Managed(Texts::kAnimationReplayMethod), nextDelay);
}

// --- CircleLine ---

void CircleLine::Start()
{
    line = ComponentOf<LineRenderer>(this);
    line->set_numPositions(0);
    // Draw writes points 0 to segments inclusive, hence one more position than segments. Draw does
    // not resize the line, so if segments changes later the count has to be set again before
    // drawing.
    line->set_numPositions(segments + 1);
    line->set_useWorldSpace(false);
    Draw();
}

Vector3 CircleLine::Point(float radius, int32_t segments, int32_t i)
{
    // With no segments the step is 0, which avoids a division by zero and leaves a single point at
    // 20 degrees. Twelve segments give steps of 30 and end at 380 degrees, on the first point.
    // Seven give steps of 51 and end at 377, 3 degrees short of closing. Above 360 segments the
    // step becomes 0 and all points coincide.
    const int32_t step = segments == 0 ? 0 : kFullCircleDegrees / segments;
    const float angle = static_cast<float>(kStartDegrees + i * step) * kRadiansPerDegree;
    return Vector3(0.0f, radius * std::cos(angle), radius * std::sin(angle));
}

void CircleLine::Draw()
{
    if (segments < 0)
        return;
    LineRenderer* own = Checked(line);
    for (int32_t i = 0; i <= segments; ++i)
        own->SetPosition(i, Point(radius, segments, i));
}

// --- HoverBob ---

void HoverBob::Start()
{
    // Height is stored once, and both tweens aim relative to it instead of the current height.
    // With a base of 1.0 and a lift of 0.1, a hover that begins halfway down at 1.05 still aims
    // for 1.1, so repeated hovers do not add up.
    baseY = Checked(target)->get_transform()->get_position().y;
}

void HoverBob::Raise()
{
    const Vector3 p = Checked(target)->get_transform()->get_position();
    // The current x and z are passed as targets so that only the height changes. The completion
    // message is directed to this object because target may be a different one, without a
    // LiftDone.
    Tween::MoveTo(target)
        .X(p.x)
        .Y(baseY + liftHeight)
        .Z(p.z)
        .Seconds(kTweenSeconds)
        .OnFinish(Texts::kLiftDoneMessage)
        .OnFinishTo(get_gameObject())
        .Ease(Tween::kLiftEase)
        .Start();
}

void HoverBob::Lower()
{
    const Vector3 p = Checked(target)->get_transform()->get_position();
    Tween::MoveTo(target).X(p.x).Y(baseY).Z(p.z).Seconds(kTweenSeconds).Ease(Tween::kGoalMarkerEase).Start();
}

// --- NoiseBlockGrid ---

void NoiseBlockGrid::Start()
{
    // This is an exact float comparison, so only a terrain placed at precisely -2 gets the extra.
    // The extra is added to the field itself: a base of 10 becomes 34, and noiseScale then takes
    // that value in place of its default.
    if (get_transform()->get_position().y == kLowTerrainY)
        noiseScaleBase += kLowTerrainScaleExtra;
    noiseScale = static_cast<float>(noiseScaleBase);
    Build();
}

float NoiseBlockGrid::Height(float x, float z)
{
    // Dividing the coordinates stretches the noise, so a larger noiseScale gives smoother ground.
    // The divisor must not be 0.
    return Mathf::PerlinNoise(x / noiseScale, z / noiseScale) * heightScale;
}

// Lays out cubes on whole grid steps and divides sizes and positions by gridSize.x, so the x side
// spans one unit between its first and last cube centres. A grid of 5 by 5 gives 36 cubes, each a
// fifth of its normal size, at x 0, 0.2 and so on to 1. The z side is divided by the same number,
// so a grid of 5 by 10 spans one unit by two. gridSize.x must not be 0.
void NoiseBlockGrid::Build()
{
    container = VortanNew<GameObject>(Managed(Texts::kGridContainerName));
    Transform* holder = container->get_transform();
    holder->SetParentKeepWorld(get_transform());
    holder->set_position(get_transform()->get_position());
    const float gx = gridSize.x;
    holder->set_localScale(Vector3(1.0f, 1.0f, 1.0f) / gx);
    for (int32_t i = 0; static_cast<float>(i) <= gx; ++i)
    {
        for (int32_t j = 0; static_cast<float>(j) <= gridSize.y; ++j)
        {
            Transform* cube = GameObject::CreatePrimitive(PrimitiveType::Cube)->get_transform();
            cube->set_localScale(cube->get_localScale() / gx);
            const float fi = static_cast<float>(i);
            const float fj = static_cast<float>(j);
            // The height is divided along with the grid position: with heightScale 10 and a
            // gridSize.x of 5, a noise value of 0.5 gives 5 and then a y of 1. The virtual call
            // lets a derived class supply another height.
            cube->set_position(Vector3(fi, VortanCallVirtual<&NoiseBlockGrid::Height>(this, fi, fj), fj) / gx);
            // Attached after scaling and placing, with world values kept, so the container's own
            // small scale does not shrink the cube a second time.
            cube->SetParentKeepWorld(holder);
        }
    }
    // Moved only once the cubes are attached, so that they shift along with the container; moved
    // before the loop, it would leave them where they were placed.
    holder->set_position(Vector3(0.0f, 0.0f, 0.0f));
}
