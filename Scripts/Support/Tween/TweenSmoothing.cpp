/*
 * Moves an object's colour, sound, rotation, scale, position or facing part of the way to a goal
 * on each call, and keeps no velocity in between, so a caller repeats the call to get there. The
 * table forms do the work: they read the current value, lay the table's goal over it, damp and
 * write back. The forms with plain arguments pack them into a table and pass it on. The table also
 * links the methods, as opacity reaches colour and position reaches facing through keys written
 * into it.
 */
#include "Scripts/EngineApi/InputApi.h"
#include "Scripts/EngineApi/Logging.h"
#include "Scripts/EngineApi/Mathf.h"
#include "Scripts/EngineApi/PhysicsComponents.h"
#include "Scripts/EngineApi/Quaternion.h"
#include "Scripts/Support/Tween/TweenColorHolders.h"
#include "Scripts/Support/Tween/TweenTable.h"
#include "Scripts/Support/Tween/Tweener.h"

using namespace Support::TweenTable;
using System::Collections::Hashtable;
using TavixEngine::Color;
using TavixEngine::GameObject;
using TavixEngine::Mathf;
using TavixEngine::Rect;
using TavixEngine::Transform;
using TavixEngine::Vector2;
using TavixEngine::Vector3;

namespace
{
// The facing smoothing takes a share of the duration on top of the step fraction.
constexpr float kFacingDurationShare = 0.15f;

// A given duration is scaled by stepFraction, while the fallback is used as it stands. The value
// must be a boxed float; the callers run NumbersToFloats on the table first.
float SmoothingTime(Hashtable* args)
{
    System::Object* value = nullptr;
    if (TryGet(args, Support::KeyDuration, value))
        return VortanUnbox<float>(value) * Support::TweenDefaults::stepFraction;
    return Support::TweenDefaults::stepTime;
}

// A smoothing time meant for facing wins over the general duration. With only a duration of 2, the
// result is 2 * 0.15 = 0.3 times stepFraction, so facing settles sooner than the movement it goes
// with.
float FacingSmoothingTime(Hashtable* args)
{
    System::Object* value = nullptr;
    if (TryGet(args, Support::KeyFaceSmoothTime, value))
        return VortanUnbox<float>(value) * Support::TweenDefaults::stepFraction;
    if (TryGet(args, Support::KeyDuration, value))
        return VortanUnbox<float>(value) * kFacingDurationShare * Support::TweenDefaults::stepFraction;
    return Support::TweenDefaults::stepTime;
}

// Each call starts from rest: a fresh zero velocity per component.
float Damp(float current, float target, float time)
{
    float velocity = 0.0f;
    return Mathf::SmoothDamp(current, target, velocity, time);
}

// Takes the short way round the circle: 350 towards 10 moves up through 360 and not back through
// 180.
float DampAngle(float current, float target, float time)
{
    float velocity = 0.0f;
    return Mathf::SmoothDampAngle(current, target, velocity, time);
}

Vector3 DampVector(Vector3 current, Vector3 target, float time)
{
    const float x = Damp(current.x, target.x, time);
    const float y = Damp(current.y, target.y, time);
    const float z = Damp(current.z, target.z, time);
    return Vector3(x, y, z);
}

Vector3 DampAngles(Vector3 current, Vector3 target, float time)
{
    const float x = DampAngle(current.x, target.x, time);
    const float y = DampAngle(current.y, target.y, time);
    const float z = DampAngle(current.z, target.z, time);
    return Vector3(x, y, z);
}

} // namespace

// Covers a share of the remaining gap: from 0 towards 10 at speed 2 in a frame of 0.1 seconds
// gives 0 + 10 * 2 * 0.1 = 2. The steps shrink as the gap closes, and the result stays between the
// two values while speed times frame time is within 0 to 1.
float Support::Tweener::ApproachFloat(float current, float target, float speed)
{
    return current + (target - current) * speed * TavixEngine::Time::get_deltaTime();
}

Vector2 Support::Tweener::ApproachVector2(Vector2 current, Vector2 target, float speed)
{
    return Vector2(ApproachFloat(current.x, target.x, speed), ApproachFloat(current.y, target.y, speed));
}

Vector3 Support::Tweener::ApproachVector3(Vector3 current, Vector3 target, float speed)
{
    return Vector3(ApproachFloat(current.x, target.x, speed), ApproachFloat(current.y, target.y, speed),
                   ApproachFloat(current.z, target.z, speed));
}

// Position and size are four independent numbers here, so a rectangle can move and resize at once.
Rect Support::Tweener::ApproachRect(Rect current, Rect target, float speed)
{
    return Rect(ApproachFloat(current.m_XMin, target.m_XMin, speed), ApproachFloat(current.m_YMin, target.m_YMin, speed),
                ApproachFloat(current.m_Width, target.m_Width, speed), ApproachFloat(current.m_Height, target.m_Height, speed));
}

// Recurses into the children with the same table before it treats the object itself. Each object
// is damped from its own current colour, so children that differ approach the goal from different
// sides.
void Support::Tweener::SmoothColourTowards(GameObject* target, Hashtable* args)
{
    NumbersToFloats(args);
    System::Object* recurse = nullptr;
    // Children are included unless the table holds the key with false.
    if (!TryGet(args, KeyRecurseChildren, recurse) || VortanUnbox<bool>(recurse))
    {
        ForEachChildObject(target, [&](GameObject* child) { SmoothColourTowards(child, args); });
    }
    const float time = SmoothingTime(args);
    Color current(0.0f, 0.0f, 0.0f, 0.0f);
    ColourHolders::Read(VortanNotNull(target), current);
    // Starts as the current colour, so parts the table does not name have no gap to close.
    Color goal = current;
    ReadColourOrParts(args, goal);
    const Color result(Damp(current.r, goal.r, time), Damp(current.g, goal.g, time), Damp(current.b, goal.b, time),
                       Damp(current.a, goal.a, time));
    ColourHolders::Write(target, result);
}

// The table built here has no KeyRecurseChildren, so this form reaches the children too.
void Support::Tweener::SmoothColourTowards(GameObject* target, Color colour, float time)
{
    SmoothColourTowards(target, ShortForm({{KeyColour, VortanBoxValue(colour)}, {KeyDuration, VortanBoxValue(time)}}));
}

// Reuses the colour path by presenting the opacity as the alpha part. The caller's table keeps the
// added key afterwards.
void Support::Tweener::SmoothOpacityTowards(GameObject* target, Hashtable* args)
{
    VortanNotNull(args)->set_Item(TweenText(KeyAlphaPart), args->get_Item(TweenText(KeyOpacity)));
    SmoothColourTowards(target, args);
}

void Support::Tweener::SmoothOpacityTowards(GameObject* target, float opacity, float time)
{
    SmoothOpacityTowards(target, ShortForm({{KeyOpacity, VortanBoxValue(opacity)}, {KeyDuration, VortanBoxValue(time)}}));
}

// With no sound source it logs an error and changes nothing.
void Support::Tweener::SmoothSoundTowards(GameObject* target, Hashtable* args)
{
    NumbersToFloats(args);
    const float time = SmoothingTime(args);
    TavixEngine::AudioSource* source = SoundSourceOf(args, target);
    if (source == nullptr)
    {
        TavixEngine::Debug::LogError(TweenText(kNoSoundSource));
        return;
    }
    const Vector2 current(source->get_volume(), source->get_pitch());
    // A missing key makes the goal equal to the current value, so that setting holds still.
    const Vector2 goal(FloatOr(args, KeyVolume, current.x), FloatOr(args, KeyPitch, current.y));
    // The angle form, as the other sound operations of this library were written.
    const float volume = DampAngle(current.x, goal.x, time);
    // For gaps under 180 the angle form gives the same result as the plain one, apart from
    // rounding.
    const float pitch = DampAngle(current.y, goal.y, time);
    source->set_volume(volume);
    source->set_pitch(pitch);
}

void Support::Tweener::SmoothSoundTowards(GameObject* target, float volume, float pitch, float time)
{
    SmoothSoundTowards(target, ShortForm({{KeyVolume, VortanBoxValue(volume)}, {KeyPitch, VortanBoxValue(pitch)},
                                          {KeyDuration, VortanBoxValue(time)}}));
}

// Damps in local or world angles by KeyUseLocal. An object with a live Rigidbody is handed to
// physics at the end and not left turned by its transform.
void Support::Tweener::SmoothRotationTowards(GameObject* target, Hashtable* args)
{
    NumbersToFloats(args);
    Transform* transform = VortanNotNull(target)->get_transform();
    // World angles, kept for the Rigidbody branch whichever space the damping uses.
    const Vector3 before = transform->GetEulerDegrees();
    const float time = SmoothingTime(args);
    const bool local = BoolOr(args, KeyUseLocal, TweenDefaults::useLocal);
    const Vector3 current = local ? transform->GetLocalEulerDegrees() : transform->GetEulerDegrees();
    Vector3 goal = current;
    ReadTransformOrVector(args, KeyRotation, goal, [](Transform* t) { return t->GetEulerDegrees(); });
    const Vector3 result = DampAngles(current, goal, time);
    if (local)
        transform->SetLocalEulerDegrees(result);
    else
        transform->SetEulerDegrees(result);
    if (auto* body = target->GetComponentOfType<TavixEngine::Rigidbody>(); TavixEngine::Object::IsAlive(body))
    {
        // MoveRotation takes a world rotation, so the result is read back in world angles even if
        // it was set as local ones. The transform then returns to its old angles, leaving the turn
        // to the body.
        const Vector3 after = transform->GetEulerDegrees();
        transform->SetEulerDegrees(before);
        body->MoveRotation(TavixEngine::Quaternion::FromEulerVector(after));
    }
}

void Support::Tweener::SmoothRotationTowards(GameObject* target, Vector3 angles, float time)
{
    SmoothRotationTowards(target, ShortForm({{KeyRotation, VortanBoxValue(angles)}, {KeyDuration, VortanBoxValue(time)}}));
}

// Scale is always local, so there is no choice of space, and no Rigidbody step follows.
void Support::Tweener::SmoothScaleTowards(GameObject* target, Hashtable* args)
{
    NumbersToFloats(args);
    Transform* transform = VortanNotNull(target)->get_transform();
    const float time = SmoothingTime(args);
    const Vector3 current = transform->get_localScale();
    Vector3 goal = current;
    ReadVectorOrAxes(args, KeyScale, goal, [](Transform* t) { return t->get_localScale(); }, [](float, float given) { return given; });
    transform->set_localScale(DampVector(current, goal, time));
}

void Support::Tweener::SmoothScaleTowards(GameObject* target, Vector3 scale, float time)
{
    SmoothScaleTowards(target, ShortForm({{KeyScale, VortanBoxValue(scale)}, {KeyDuration, VortanBoxValue(time)}}));
}

// Computes the new position first, then turns the object, and moves it last. The order matters
// because the facing is worked out from where the object stands.
void Support::Tweener::SmoothPositionTowards(GameObject* target, Hashtable* args)
{
    NumbersToFloats(args);
    Transform* transform = VortanNotNull(target)->get_transform();
    const Vector3 before = transform->get_position();
    const float time = SmoothingTime(args);
    const bool local = BoolOr(args, KeyUseLocal, TweenDefaults::useLocal);
    const Vector3 current = local ? transform->get_localPosition() : transform->get_position();
    Vector3 goal = current;
    ReadVectorOrAxes(args, KeyPosition, goal, [](Transform* t) { return t->get_position(); }, [](float, float given) { return given; });
    const Vector3 result = DampVector(current, goal, time);
    // The face target is this call's damped position, not the final goal, so the object looks
    // along the step it is about to take.
    if (IsTrue(args, KeyFacePath))
        SetValue(args, KeyFaceTarget, result);
    // Done before the move: in world space the target would otherwise be the object's own position
    // and give no direction.
    if (Has(args, KeyFaceTarget))
        SmoothFacingTowards(target, args);
    if (local)
        transform->set_localPosition(result);
    else
        transform->set_position(result);
    if (auto* body = target->GetComponentOfType<TavixEngine::Rigidbody>(); TavixEngine::Object::IsAlive(body))
    {
        // As with rotation, the transform serves to convert the result to world space, is put
        // back, and the body makes the move.
        const Vector3 after = transform->get_position();
        transform->set_position(before);
        body->MovePosition(after);
    }
}

void Support::Tweener::SmoothPositionTowards(GameObject* target, Vector3 position, float time)
{
    SmoothPositionTowards(target, ShortForm({{KeyPosition, VortanBoxValue(position)}, {KeyDuration, VortanBoxValue(time)}}));
}

// Turns the transform fully to the target to learn the goal angles, then sets it to angles damped
// from the ones it had. Without a face target it logs an error and leaves the rotation alone.
void Support::Tweener::SmoothFacingTowards(GameObject* target, Hashtable* args)
{
    NumbersToFloats(args);
    Transform* transform = VortanNotNull(target)->get_transform();
    const float time = FacingSmoothingTime(args);
    // Read before the trial turn below, which overwrites the transform's angles.
    const Vector3 current = transform->GetEulerDegrees();
    System::Object* faceTarget = nullptr;
    if (!TryGet(args, KeyFaceTarget, faceTarget))
    {
        TavixEngine::Debug::LogError(TweenText("Facing: the table names no face target."));
        return;
    }
    TurnToFaceTarget(transform, args, faceTarget);
    const Vector3 goal = transform->GetEulerDegrees();
    transform->SetEulerDegrees(current);
    transform->SetEulerDegrees(DampAngles(current, goal, time));
    System::Object* axis = nullptr;
    // The restriction comes after the damping and is given the angles from before the call as its
    // reference.
    if (TryGet(args, KeySingleAxis, axis))
        transform->SetEulerDegrees(RestrictToAxis(VortanCast<System::String>(axis), transform->GetEulerDegrees(), current));
}

void Support::Tweener::SmoothFacingTowards(GameObject* target, Vector3 point, float time)
{
    SmoothFacingTowards(target, ShortForm({{KeyFaceTarget, VortanBoxValue(point)}, {KeyDuration, VortanBoxValue(time)}}));
}
