/*
 * Starts tweens of values, sound, colour, facing, position, scale, rotation, shakes and impulses.
 * Short forms pack their arguments into a table and call the table form, which normalises it,
 * marks kind and variant and passes it to QueueAndAttach. Most From forms put the object into its
 * start state at once, store the state it had as the goal and queue a To tween. Normalising comes
 * first, so that lookups meet lower-case keys and float numbers and later entries go into a new
 * table, not the caller's.
 */
#include "Scripts/EngineApi/Logging.h"
#include "Scripts/Support/Tween/TweenColorHolders.h"
#include "Scripts/Support/Tween/TweenTable.h"
#include "Scripts/Support/Tween/Tweener.h"

using namespace Support::TweenTable;
using System::Collections::Hashtable;
using TavixEngine::Color;
using TavixEngine::GameObject;
using TavixEngine::Transform;
using TavixEngine::Vector3;

namespace
{
// Stored as the enumeration: a plain number would have become a float, which names no curve.
constexpr Support::EaseCurve kImpulseEasing = Support::EaseCurve::None;

System::Object* Box(float value)
{
    return VortanBoxValue(value);
}

System::Object* Box(Vector3 value)
{
    return VortanBoxValue(value);
}

void MarkKind(Hashtable* args, const char* kind, const char* variant)
{
    // The kept strings: texts are immutable, so every table may share them as values.
    Set(args, Support::KeyKind, Support::TweenKey(kind));
    Set(args, Support::KeyVariant, Support::TweenKey(variant));
}

void EaseLinearUnlessGiven(Hashtable* args)
{
    // Fills only a missing key, so a curve given by the caller wins. Value, sound and colour
    // tweens use this default; the move, scale and rotate creators leave the key absent.
    if (!Has(args, Support::KeyEaseCurve))
        SetValue(args, Support::KeyEaseCurve, Support::kColourEaseCurve);
}

// A Transform under the key becomes three fresh values: world position, world angles, local scale.
void ExpandTransform(Hashtable* args, const char* key)
{
    System::Object* value = nullptr;
    // A missing key or a plain vector is left as it is for the tween to read.
    if (!TryGet(args, key, value) || !IsTransform(value))
        return;
    auto* transform = static_cast<Transform*>(value);
    // The Transform is read once, here, so the goal does not follow it if it moves later. All
    // three values are stored whichever key held it: a move to a Transform also puts that
    // Transform's angles and scale into the table.
    SetValue(args, Support::KeyPosition, transform->get_position());
    SetValue(args, Support::KeyRotation, transform->GetEulerDegrees());
    SetValue(args, Support::KeyScale, transform->get_localScale());
}

// A Transform or Vector3 under the key replaces start; without the key the per-axis keys do.
void ReadStart(Hashtable* args, const char* key, Vector3& start, Vector3 (*fromTransform)(Transform*))
{
    // The axis function returns the given number unchanged, so a per-axis key sets that part of
    // the start outright instead of adding to it.
    ReadVectorOrAxes(args, key, start, fromTransform, [](float, float given) { return given; });
}

void SetPosition(Transform* transform, bool local, Vector3 position)
{
    if (local)
        transform->set_localPosition(position);
    else
        transform->set_position(position);
}

bool UseLocal(Hashtable* args)
{
    return BoolOr(args, Support::KeyUseLocal, Support::TweenDefaults::useLocal);
}

// The creators' common road over a normalised table.
void Queue(GameObject* host, Hashtable* args, const char* kind, const char* variant)
{
    // The marks have to be in the table before it is queued, because CountKind matches pending
    // tables by them.
    MarkKind(args, kind, variant);
    Support::Tweener::QueueAndAttach(host, args);
}

// Each child gets its own tween (recursing) before the parent's table is queued.
void ColourChildren(GameObject* host, Hashtable* args, void (*creator)(GameObject*, Hashtable*))
{
    System::Object* recurse = nullptr;
    // Children are included unless the key is there and false. The value has to be a boxed bool,
    // since it is unboxed without a type test.
    if (TryGet(args, Support::KeyRecurseChildren, recurse) && !VortanUnbox<bool>(recurse))
        return;
    ForEachChildObject(host, [&](GameObject* child) {
        // Each child needs its own table, cloned before the parent's is queued. QueueAndAttach
        // adds an id and a host only where they are missing, so a clone taken after it would keep
        // the parent's host and id.
        Hashtable* copy = args->Clone();
        SetValue(copy, Support::KeyChildCopy, true);
        // The creator calls this function again for the child, which carries the walk through the
        // whole subtree. In a From tween each object thereby records its own current colour as its
        // goal.
        creator(child, copy);
    });
}

bool ScreenFadeReady()
{
    if (TavixEngine::Object::IsAlive(Support::Tweener::screenFadeObject))
        return true;
    // Logged here so that a fade without an overlay ends quietly; passed on, the dead host would
    // make QueueAndAttach raise.
    TavixEngine::Debug::LogError(Support::TweenText("Screen fade: there is no screen-fade overlay; add one before fading."));
    return false;
}
} // namespace

void Support::Tweener::TweenValue(GameObject* host, Hashtable* args)
{
    args = NormaliseArguments(args);
    // A table that fails this test is neither queued nor given a component, so the host stays as
    // it was.
    if (!Has(args, KeyOnStep) || !Has(args, KeyStartValue) || !Has(args, KeyEndValue))
    {
        TavixEngine::Debug::LogError(TweenText("Value tween: the table needs an on-step message, a start value and an end value."));
        return;
    }
    Set(args, KeyKind, TweenText(KindValue));
    // The start value alone picks the variant; the end value's type is not looked at here.
    // Normalising has already turned int and double into float, so a start of 3 selects the float
    // variant.
    System::Object* start = VortanNotNull(Get(args, KeyStartValue));
    const char* variantText = nullptr;
    if (VortanIsBoxOf<TavixEngine::Vector2>(start))
        variantText = VariantVector2;
    else if (VortanIsBoxOf<Vector3>(start))
        variantText = VariantVector3;
    else if (VortanIsBoxOf<TavixEngine::Rect>(start))
        variantText = VariantRect;
    else if (VortanIsBoxOf<float>(start))
        variantText = VariantFloat;
    else if (VortanIsBoxOf<Color>(start))
        variantText = VariantColour;
    if (variantText == nullptr)
    {
        TavixEngine::Debug::LogError(TweenText("Value tween: the start value's type is not supported (float, Vector2, Vector3, Rect or Color)."));
        return;
    }
    Set(args, KeyVariant, TweenText(variantText));
    EaseLinearUnlessGiven(args);
    // Calls QueueAndAttach directly, since Queue would set kind and variant again from fixed
    // texts.
    QueueAndAttach(host, args);
}

void Support::Tweener::TweenSoundTo(GameObject* host, Hashtable* args)
{
    args = NormaliseArguments(args);
    EaseLinearUnlessGiven(args);
    Queue(host, args, KindSound, VariantTo);
}

void Support::Tweener::TweenSoundTo(GameObject* host, float volume, float pitch, float time)
{
    TweenSoundTo(host, ShortForm({{KeyVolume, Box(volume)}, {KeyPitch, Box(pitch)}, {KeyDuration, Box(time)}}));
}

void Support::Tweener::TweenSoundFrom(GameObject* host, Hashtable* args)
{
    args = NormaliseArguments(args);
    // The source is needed now because the start values are applied in this call. TweenSoundTo
    // makes no such search before queueing.
    TavixEngine::AudioSource* source = SoundSourceOf(args, host);
    if (source == nullptr)
    {
        TavixEngine::Debug::LogError(TweenText(kNoSoundSource));
        return;
    }
    // Read before the source is changed, as these become the goal. A source at volume 0.8 started
    // from 0 goes silent at once and then rises back to 0.8.
    const float currentVolume = source->get_volume();
    const float currentPitch = source->get_pitch();
    // A key that is missing falls back to the current value, so that property neither jumps nor
    // changes during the tween.
    source->set_volume(FloatOr(args, KeyVolume, currentVolume));
    source->set_pitch(FloatOr(args, KeyPitch, currentPitch));
    SetValue(args, KeyVolume, currentVolume);
    SetValue(args, KeyPitch, currentPitch);
    EaseLinearUnlessGiven(args);
    Queue(host, args, KindSound, VariantTo);
}

void Support::Tweener::TweenSoundFrom(GameObject* host, float volume, float pitch, float time)
{
    TweenSoundFrom(host, ShortForm({{KeyVolume, Box(volume)}, {KeyPitch, Box(pitch)}, {KeyDuration, Box(time)}}));
}

void Support::Tweener::TweenSoundShot(GameObject* host, Hashtable* args)
{
    args = NormaliseArguments(args);
    // The one-shot kind has no variant.
    Set(args, KeyKind, TweenText(KindSoundShot));
    QueueAndAttach(host, args);
}

void Support::Tweener::TweenSoundShot(GameObject* host, TavixEngine::AudioClip* clip, float delay)
{
    // The delay goes under the common start-delay key; no duration is given.
    TweenSoundShot(host, ShortForm({{KeySoundClip, clip}, {KeyStartDelay, Box(delay)}}));
}

void Support::Tweener::TweenColourTo(GameObject* host, Hashtable* args)
{
    args = NormaliseArguments(args);
    // Done before the parent's own entries are filled in; each child's creator call adds its own
    // defaults.
    ColourChildren(host, args, &Tweener::TweenColourTo);
    EaseLinearUnlessGiven(args);
    Queue(host, args, KindColour, VariantTo);
}

void Support::Tweener::TweenColourTo(GameObject* host, Color colour, float time)
{
    TweenColourTo(host, ShortForm({{KeyColour, VortanBoxValue(colour)}, {KeyDuration, Box(time)}}));
}

void Support::Tweener::TweenColourFrom(GameObject* host, Hashtable* args)
{
    args = NormaliseArguments(args);
    ColourChildren(host, args, &Tweener::TweenColourFrom);
    EaseLinearUnlessGiven(args);

    // An object without a colour holder keeps this value: Read leaves it untouched, Write then
    // does nothing, and it becomes the stored goal.
    Color current(0.0f, 0.0f, 0.0f, 0.0f);
    ColourHolders::Read(VortanNotNull(host), current);
    // Starts as the current colour, so whatever ReadColourOrParts does not replace stays as it is
    // on the object.
    Color from = current;
    ReadColourOrParts(args, from);
    System::Object* value = nullptr;
    // Amount is preferred over opacity when both are given. The key used is removed because it
    // described the start; the goal is stored below as a full colour with its own opacity.
    if (TryGet(args, KeyAmount, value))
    {
        from.a = VortanUnbox<float>(value);
        args->Remove(TweenText(KeyAmount));
    }
    else if (TryGet(args, KeyOpacity, value))
    {
        from.a = VortanUnbox<float>(value);
        args->Remove(TweenText(KeyOpacity));
    }
    ColourHolders::Write(host, from);
    // Replaces a start colour given under the same key with the colour the object had before
    // Write.
    SetValue(args, KeyColour, current);
    Queue(host, args, KindColour, VariantTo);
}

void Support::Tweener::TweenColourFrom(GameObject* host, Color colour, float time)
{
    TweenColourFrom(host, ShortForm({{KeyColour, VortanBoxValue(colour)}, {KeyDuration, Box(time)}}));
}

void Support::Tweener::TweenFadeTo(GameObject* host, Hashtable* args)
{
    // A fade is an ordinary colour tween and carries the colour kind, so stopping or pausing that
    // kind affects fades too, and children are included in the same way.
    TweenColourTo(host, args);
}

void Support::Tweener::TweenFadeTo(GameObject* host, float opacity, float time)
{
    TweenColourTo(host, ShortForm({{KeyOpacity, Box(opacity)}, {KeyDuration, Box(time)}}));
}

void Support::Tweener::TweenFadeFrom(GameObject* host, Hashtable* args)
{
    TweenColourFrom(host, args);
}

void Support::Tweener::TweenFadeFrom(GameObject* host, float opacity, float time)
{
    TweenColourFrom(host, ShortForm({{KeyOpacity, Box(opacity)}, {KeyDuration, Box(time)}}));
}

void Support::Tweener::ScreenFadeTo(Hashtable* args)
{
    // The test comes first, so a missing overlay logs one error and no table is prepared.
    if (ScreenFadeReady())
        TweenColourTo(screenFadeObject, args);
}

void Support::Tweener::ScreenFadeTo(float amount, float time)
{
    if (ScreenFadeReady())
        TweenColourTo(screenFadeObject, ShortForm({{KeyAmount, Box(amount)}, {KeyDuration, Box(time)}}));
}

void Support::Tweener::ScreenFadeFrom(Hashtable* args)
{
    if (ScreenFadeReady())
        TweenColourFrom(screenFadeObject, args);
}

void Support::Tweener::ScreenFadeFrom(float amount, float time)
{
    if (ScreenFadeReady())
        TweenColourFrom(screenFadeObject, ShortForm({{KeyAmount, Box(amount)}, {KeyDuration, Box(time)}}));
}

void Support::Tweener::TweenFaceTo(GameObject* host, Hashtable* args)
{
    args = NormaliseArguments(args);
    System::Object* target = nullptr;
    // A Transform target adds its present position and angles to the table, and the target entry
    // itself stays. A point needs no preparation and is passed on as given.
    if (TryGet(args, KeyFaceTarget, target) && IsTransform(target))
    {
        auto* transform = static_cast<Transform*>(target);
        SetValue(args, KeyPosition, transform->get_position());
        SetValue(args, KeyRotation, transform->GetEulerDegrees());
    }
    Queue(host, args, KindFace, VariantTo);
}

void Support::Tweener::TweenFaceTo(GameObject* host, Vector3 point, float time)
{
    TweenFaceTo(host, ShortForm({{KeyFaceTarget, Box(point)}, {KeyDuration, Box(time)}}));
}

void Support::Tweener::TweenFaceFrom(GameObject* host, Hashtable* args)
{
    args = NormaliseArguments(args);
    Transform* transform = VortanNotNull(host)->get_transform();
    // Taken before the object is turned, because it is both the goal of the tween and the
    // reference for the single-axis case.
    const Vector3 current = transform->GetEulerDegrees();
    const Vector3 up = ValueOr<Vector3>(args, KeyUpVector, TweenDefaults::up);
    System::Object* target = nullptr;
    TryGet(args, KeyFaceTarget, target);
    // A From tween cannot start without a target, so a missing or null one raises before the
    // object has been turned.
    VortanNotNull(target);
    if (IsTransform(target))
    {
        // A target whose engine object is gone turns nothing.
        if (TavixEngine::Object::IsAlive(static_cast<Transform*>(target)))
            transform->LookAtTarget(static_cast<Transform*>(target), up);
    }
    else if (IsVector3(target))
        transform->LookAt(VortanUnbox<Vector3>(target), up);
    System::Object* axis = nullptr;
    // The object is first turned fully towards the target; the angles it then has are narrowed to
    // the named axis, with the earlier angles supplied for comparison.
    if (TryGet(args, KeySingleAxis, axis))
        transform->SetEulerDegrees(RestrictToAxis(VortanCast<System::String>(axis), transform->GetEulerDegrees(), current));
    SetValue(args, KeyRotation, current);
    // Queued as a rotation, since the goal is now a set of angles and no longer a target. Control
    // calls by kind therefore find it among the rotations, not the face tweens.
    Queue(host, args, KindRotate, VariantTo);
}

void Support::Tweener::TweenFaceFrom(GameObject* host, Vector3 point, float time)
{
    TweenFaceFrom(host, ShortForm({{KeyFaceTarget, Box(point)}, {KeyDuration, Box(time)}}));
}

void Support::Tweener::TweenPositionTo(GameObject* host, Hashtable* args)
{
    args = NormaliseArguments(args);
    ExpandTransform(args, KeyPosition);
    Queue(host, args, KindMove, VariantTo);
}

void Support::Tweener::TweenPositionFrom(GameObject* host, Hashtable* args)
{
    args = NormaliseArguments(args);
    Transform* transform = VortanNotNull(host)->get_transform();
    const bool local = UseLocal(args);
    System::Object* waypoints = nullptr;
    if (TryGet(args, KeyWaypoints, waypoints))
    {
        // Working on a copy turns transforms into positions and keeps the caller's array as it
        // was. An empty path fails at the bounds check on the next step.
        Vector3Array* points = CopyWaypoints(waypoints);
        const Vector3 last = (*points)[points->Length() - 1];
        // The tween has to end where the object stands now. For waypoints A and B and an object at
        // C, the table gets A, B, C and the object jumps to A. If the path already ends at the
        // object, nothing is appended, which avoids a last section of almost no length.
        if (Vector3::ApproxNotEqual(last, transform->get_position()))
        {
            auto* extended = Vector3Array::New(points->Length() + 1);
            for (int32_t i = 0; i < points->Length(); ++i)
                extended->Data()[i] = points->Data()[i];
            // Has to be read before the object is moved to the first waypoint, or the path would
            // lead back to its own start.
            extended->Data()[points->Length()] = local ? transform->get_localPosition() : transform->get_position();
            SetPosition(transform, local, (*points)[0]);
            Set(args, KeyWaypoints, extended);
        }
        else
        {
            SetPosition(transform, local, (*points)[0]);
            Set(args, KeyWaypoints, points);
        }
    }
    else
    {
        // Without waypoints the current position becomes the goal, read before the object is moved
        // to the start.
        const Vector3 current = local ? transform->get_localPosition() : transform->get_position();
        Vector3 start = current;
        ReadStart(args, KeyPosition, start, [](Transform* t) { return t->get_position(); });
        SetPosition(transform, local, start);
        // Overwrites the start given under the same key, so the queued table looks like that of an
        // ordinary move to a position.
        SetValue(args, KeyPosition, current);
    }
    Queue(host, args, KindMove, VariantTo);
}

void Support::Tweener::TweenPositionAdd(GameObject* host, Hashtable* args)
{
    // The amount stays in the table as given; unlike the From forms, the Add and By forms neither
    // read nor move the object here.
    Queue(host, NormaliseArguments(args), KindMove, VariantAdd);
}

void Support::Tweener::TweenPositionBy(GameObject* host, Hashtable* args)
{
    Queue(host, NormaliseArguments(args), KindMove, VariantBy);
}

void Support::Tweener::TweenScaleTo(GameObject* host, Hashtable* args)
{
    args = NormaliseArguments(args);
    ExpandTransform(args, KeyScale);
    Queue(host, args, KindScale, VariantTo);
}

void Support::Tweener::TweenScaleFrom(GameObject* host, Hashtable* args)
{
    args = NormaliseArguments(args);
    Transform* transform = VortanNotNull(host)->get_transform();
    // Scale is handled as local scale only, so the use-local key plays no part here.
    const Vector3 current = transform->get_localScale();
    Vector3 start = current;
    ReadStart(args, KeyScale, start, [](Transform* t) { return t->get_localScale(); });
    transform->set_localScale(start);
    // The old scale replaces the given start: an object at scale 1 started from 0 shrinks to 0 at
    // once and grows back to 1.
    SetValue(args, KeyScale, current);
    Queue(host, args, KindScale, VariantTo);
}

void Support::Tweener::TweenScaleAdd(GameObject* host, Hashtable* args)
{
    Queue(host, NormaliseArguments(args), KindScale, VariantAdd);
}

void Support::Tweener::TweenScaleBy(GameObject* host, Hashtable* args)
{
    Queue(host, NormaliseArguments(args), KindScale, VariantBy);
}

void Support::Tweener::TweenRotationTo(GameObject* host, Hashtable* args)
{
    args = NormaliseArguments(args);
    // As in the move form, a Transform goal also leaves its position and scale in the table,
    // though the kind marked is rotation.
    ExpandTransform(args, KeyRotation);
    Queue(host, args, KindRotate, VariantTo);
}

void Support::Tweener::TweenRotationFrom(GameObject* host, Hashtable* args)
{
    args = NormaliseArguments(args);
    Transform* transform = VortanNotNull(host)->get_transform();
    const bool local = UseLocal(args);
    // Read in the same space the start is written in below. The use-local key stays in the table,
    // so the goal stored under the rotation key fits the space it names.
    const Vector3 current = local ? transform->GetLocalEulerDegrees() : transform->GetEulerDegrees();
    Vector3 start = current;
    ReadStart(args, KeyRotation, start, [](Transform* t) { return t->GetEulerDegrees(); });
    if (local)
        transform->SetLocalEulerDegrees(start);
    else
        transform->SetEulerDegrees(start);
    SetValue(args, KeyRotation, current);
    Queue(host, args, KindRotate, VariantTo);
}

void Support::Tweener::TweenRotationAdd(GameObject* host, Hashtable* args)
{
    Queue(host, NormaliseArguments(args), KindRotate, VariantAdd);
}

void Support::Tweener::TweenRotationTurns(GameObject* host, Hashtable* args)
{
    // Marked with the By variant, so control calls by kind have to use that variant's text and not
    // the word in this method's name.
    Queue(host, NormaliseArguments(args), KindRotate, VariantBy);
}

void Support::Tweener::TweenShakePosition(GameObject* host, Hashtable* args)
{
    // For shakes and impulses the variant says which property is moved, not how the goal is given.
    Queue(host, NormaliseArguments(args), KindShake, VariantPosition);
}

void Support::Tweener::TweenShakeScale(GameObject* host, Hashtable* args)
{
    Queue(host, NormaliseArguments(args), KindShake, VariantScale);
}

void Support::Tweener::TweenShakeRotation(GameObject* host, Hashtable* args)
{
    Queue(host, NormaliseArguments(args), KindShake, VariantRotation);
}

namespace
{
void QueueImpulse(GameObject* host, Hashtable* args, const char* variant)
{
    args = Support::Tweener::NormaliseArguments(args);
    // Set without a test, so it replaces a curve from the caller, unlike EaseLinearUnlessGiven.
    SetValue(args, Support::KeyEaseCurve, kImpulseEasing); // the impulse steps use their own curve
    Queue(host, args, Support::KindImpulse, variant);
}
} // namespace

void Support::Tweener::TweenImpulsePosition(GameObject* host, Hashtable* args)
{
    QueueImpulse(host, args, VariantPosition);
}

void Support::Tweener::TweenImpulseRotation(GameObject* host, Hashtable* args)
{
    QueueImpulse(host, args, VariantRotation);
}

void Support::Tweener::TweenImpulseScale(GameObject* host, Hashtable* args)
{
    QueueImpulse(host, args, VariantScale);
}

// The short forms of the vector creators: (key, value), then the duration.
#define TAVIX_TWEEN_SHORT_FORM(name, key)                                                                      \
    void Support::Tweener::name(GameObject* host, Vector3 value, float time)                                   \
    {                                                                                                          \
        name(host, ShortForm({{key, Box(value)}, {KeyDuration, Box(time)}}));                                  \
    }
// Each line defines a Vector3 overload that calls the table overload of the same name; ShortForm's
// result selects that one, so the call does not come back to itself. The To and From forms store
// the vector under the property's own key, the others under the amount key.
TAVIX_TWEEN_SHORT_FORM(TweenPositionTo, KeyPosition)
TAVIX_TWEEN_SHORT_FORM(TweenPositionFrom, KeyPosition)
TAVIX_TWEEN_SHORT_FORM(TweenPositionAdd, KeyAmount)
TAVIX_TWEEN_SHORT_FORM(TweenPositionBy, KeyAmount)
TAVIX_TWEEN_SHORT_FORM(TweenScaleTo, KeyScale)
TAVIX_TWEEN_SHORT_FORM(TweenScaleFrom, KeyScale)
TAVIX_TWEEN_SHORT_FORM(TweenScaleAdd, KeyAmount)
TAVIX_TWEEN_SHORT_FORM(TweenScaleBy, KeyAmount)
TAVIX_TWEEN_SHORT_FORM(TweenRotationTo, KeyRotation)
TAVIX_TWEEN_SHORT_FORM(TweenRotationFrom, KeyRotation)
TAVIX_TWEEN_SHORT_FORM(TweenRotationAdd, KeyAmount)
TAVIX_TWEEN_SHORT_FORM(TweenRotationTurns, KeyAmount)
TAVIX_TWEEN_SHORT_FORM(TweenShakePosition, KeyAmount)
TAVIX_TWEEN_SHORT_FORM(TweenShakeScale, KeyAmount)
TAVIX_TWEEN_SHORT_FORM(TweenShakeRotation, KeyAmount)
TAVIX_TWEEN_SHORT_FORM(TweenImpulsePosition, KeyAmount)
TAVIX_TWEEN_SHORT_FORM(TweenImpulseRotation, KeyAmount)
TAVIX_TWEEN_SHORT_FORM(TweenImpulseScale, KeyAmount)
#undef TAVIX_TWEEN_SHORT_FORM

void Support::Tweener::TweenZeroMove(GameObject* host)
{
    // A move by nothing in no time: the object stays in place, but a table is queued and a
    // component attached as for other tweens.
    TweenPositionBy(host, Vector3(0.0f, 0.0f, 0.0f), 0.0f);
}
