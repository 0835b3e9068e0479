/*
 * Turns a tween's arguments into start and end values and picks the step function that will drive
 * it. PrepareEndpoints maps the kind text to an index, finds the variant in that kind's table,
 * runs the matching prepare method and then stores the step in applyStep. Apart from paths and
 * one-shot sounds, the prepare methods share a layout: slot 0 holds the start, slot 1 the end or
 * the amplitude, and slot 2 is not filled here. ReadArguments has to run first, because kind,
 * variant, useLocal, ownTransform and the default duration come from it.
 */
#include <cmath>

#include "Scripts/EngineApi/GUI.h"
#include "Scripts/EngineApi/Logging.h"
#include "Scripts/EngineApi/Material.h"
#include "Scripts/EngineApi/Rendering/Renderer.h"
#include "Scripts/Support/Tween/TweenTable.h"
#include "Scripts/Support/Tween/Tweener.h"

using namespace Support::TweenTable;
using System::Collections::Hashtable;
using TavixEngine::Color;
using TavixEngine::Rect;
using TavixEngine::Transform;
using TavixEngine::Vector2;
using TavixEngine::Vector3;

namespace
{
// Sizes the text array and bounds the loop that fills the lookup, so it must grow with both the
// texts and the enumerators below.
constexpr int32_t kKindCount = 10;
constexpr float kFullTurn = 360.0f;
constexpr float kHalfTurn = 180.0f;

// The kind texts in the order of their dispatch indices.
constexpr const char* kKindTexts[kKindCount] = {
    Support::KindValue, Support::KindColour, Support::KindSound,   Support::KindMove, Support::KindScale,
    Support::KindRotate, Support::KindShake, Support::KindImpulse, Support::KindFace, Support::KindSoundShot,
};
// The order must match kKindTexts: the position of a text there is the number the switch in
// PrepareEndpoints receives. KindMove is the fourth text, so it is stored as 3 and has to meet
// kMove.
enum KindIndex : int32_t
{
    kValue,
    kColour,
    kSound,
    kMove,
    kScale,
    kRotate,
    kShake,
    kImpulse,
    kFace,
    // Has no variant table; the switch reaches it through its default branch.
    kSoundShot,
};

// One line of a kind's dispatch table. The two functions of a row have to agree on the array and
// slots they use, since the step works on what prepare has filled.
struct VariantRow
{
    const char* variant;
    // Fills the endpoints. Null marks the row whose pair is chosen at run time, by whether the
    // table has waypoints.
    void (Support::Tweener::*prepare)();
    Support::Tweener::StepOperation step;
};

// A new array for each prepare call, so nothing from an earlier tween remains in it. ReadAmplitude
// counts on the untouched slots being zero.
template <class T>
System::ArrayOf<T>* Fresh(int64_t length)
{
    return System::ArrayOf<T>::New(length);
}

// One row for each thing that is coloured, with three colours in a row: start, end and a slot not
// filled here. The outer array is created without rows, so each one is allocated before anybody
// indexes into it.
System::ArrayOf<System::ArrayOf<Color>*>* FreshColours(int32_t rows)
{
    auto* colours = System::ArrayOf<System::ArrayOf<Color>*>::New(rows);
    for (int32_t i = 0; i < rows; ++i)
        colours->Data()[i] = System::ArrayOf<Color>::New(3);
    return colours;
}

// Shifts the end angles so that plain interpolation from start takes the short way on each axis.
// Passing 1 as t asks WrapAngleLerp for the final angle itself.
Vector3 WrapEach(Vector3 start, Vector3 end)
{
    return Vector3(Support::Tweener::WrapAngleLerp(start.x, end.x, 1.0f),
                   Support::Tweener::WrapAngleLerp(start.y, end.y, 1.0f),
                   Support::Tweener::WrapAngleLerp(start.z, end.z, 1.0f));
}

// The amount under KeyAmount changes the end whole; else the per-axis keys change components.
template <class Whole, class Change>
void ReadAmount(Hashtable* args, Vector3& end, Whole whole, Change change)
{
    // The whole amount wins: when it is present the axis keys are not read, even if the table
    // holds both. It must be a boxed Vector3.
    System::Object* value = nullptr;
    if (TryGet(args, Support::KeyAmount, value))
        end = whole(end, VortanUnbox<Vector3>(value));
    else
        ForEachAxisKey(args, end, change);
}

// Has the (current, given) shape that the axis readers call. Ignoring the current value makes an
// axis key absolute.
float Replace(float, float given)
{
    return given;
}

float Sum(float current, float given)
{
    return current + given;
}

// Makes an axis key a factor: a current value of 3 with 2 given becomes 6.
float Product(float current, float given)
{
    return current * given;
}
} // namespace

// Interpolates between two angles by the shorter way round. It expects both within 0 to 360, and
// the result may lie outside that range. A difference of exactly 180 either way takes the plain
// last line.
float Support::Tweener::WrapAngleLerp(float start, float end, float t)
{
    const float d = end - start;
    // From 350 to 10 the difference is -340, so the way leads up through 360: 350 + ((360 - 350) +
    // 10) * t, which ends at 370 when t is 1.
    if (d < -kHalfTurn)
        return start + ((kFullTurn - start) + end) * t;
    // From 10 to 350 the difference is 340, so the way leads down through 0: 10 - ((360 - 350) +
    // 10) * t, which ends at -10 when t is 1.
    if (d > kHalfTurn)
        return start - ((kFullTurn - end) + start) * t;
    return start + d * t;
}

// With a null or unknown kind, or a variant that no row names, it returns without preparing
// endpoints and leaves applyStep as it was.
void Support::Tweener::PrepareEndpoints()
{
    if (kind == nullptr)
        return;
    // Filled by the first call that finds it null; later calls reuse it.
    if (kindIndices == nullptr)
    {
        // The runtime's dictionary takes no initial capacity; ten kinds never make it grow far.
        kindIndices = System::Collections::Generic::Dictionary<System::String*, int32_t>::New();
        for (int32_t i = 0; i < kKindCount; ++i)
            kindIndices->Add(TweenText(kKindTexts[i]), i);
    }
    int32_t index = -1;
    if (!kindIndices->TryGetValue(kind, index))
        return;

    // These tables are static and shared by all tweens, so they must stay unchanged. A row added
    // or removed also needs the matching count in the switch below.
    static const VariantRow kValueRows[] = {
        {VariantFloat, &Tweener::PrepareFloatValue, StepThrough<&Tweener::StepFloatValue>},
        {VariantVector2, &Tweener::PrepareVector2Value, StepThrough<&Tweener::StepVector2Value>},
        {VariantVector3, &Tweener::PrepareVector3Value, StepThrough<&Tweener::StepVector3Value>},
        {VariantColour, &Tweener::PrepareColourValue, StepThrough<&Tweener::StepColourValue>},
        {VariantRect, &Tweener::PrepareRectValue, StepThrough<&Tweener::StepRectValue>},
    };
    static const VariantRow kColourRows[] = {{VariantTo, &Tweener::PrepareColourTo, StepThrough<&Tweener::StepColourTo>}};
    static const VariantRow kMoveRows[] = {
        {VariantTo, nullptr, nullptr}, // path or straight, by the table (below)
        {VariantBy, &Tweener::PrepareMoveRelative, StepThrough<&Tweener::StepMoveRelative>},
        {VariantAdd, &Tweener::PrepareMoveRelative, StepThrough<&Tweener::StepMoveRelative>},
    };
    // The three scale variants differ only in how the end is worked out, so one step serves them
    // all.
    static const VariantRow kScaleRows[] = {
        {VariantTo, &Tweener::PrepareScaleTo, StepThrough<&Tweener::StepScale>},
        {VariantBy, &Tweener::PrepareScaleBy, StepThrough<&Tweener::StepScale>},
        {VariantAdd, &Tweener::PrepareScaleAdd, StepThrough<&Tweener::StepScale>},
    };
    static const VariantRow kRotateRows[] = {
        {VariantTo, &Tweener::PrepareRotateTo, StepThrough<&Tweener::StepRotateTo>},
        {VariantAdd, &Tweener::PrepareRotateAdd, StepThrough<&Tweener::StepRotateRelative>},
        {VariantBy, &Tweener::PrepareRotateTurns, StepThrough<&Tweener::StepRotateRelative>},
    };
    static const VariantRow kShakeRows[] = {
        {VariantPosition, &Tweener::PrepareShakePosition, StepThrough<&Tweener::StepShakePosition>},
        {VariantScale, &Tweener::PrepareShakeScale, StepThrough<&Tweener::StepShakeScale>},
        {VariantRotation, &Tweener::PrepareShakeRotation, StepThrough<&Tweener::StepShakeRotation>},
    };
    static const VariantRow kImpulseRows[] = {
        {VariantPosition, &Tweener::PrepareImpulsePosition, StepThrough<&Tweener::StepImpulsePosition>},
        {VariantRotation, &Tweener::PrepareImpulseRotation, StepThrough<&Tweener::StepImpulseRotation>},
        {VariantScale, &Tweener::PrepareImpulseScale, StepThrough<&Tweener::StepImpulseScale>},
    };
    static const VariantRow kFaceRows[] = {{VariantTo, &Tweener::PrepareFace, StepThrough<&Tweener::StepFace>}};
    static const VariantRow kSoundRows[] = {{VariantTo, &Tweener::PrepareSoundTo, StepThrough<&Tweener::StepSoundTo>}};

    const VariantRow* rows = nullptr;
    int32_t count = 0;
    switch (index)
    {
    case kValue: rows = kValueRows; count = 5; break;
    case kColour: rows = kColourRows; count = 1; break;
    case kMove: rows = kMoveRows; count = 3; break;
    case kScale: rows = kScaleRows; count = 3; break;
    case kRotate: rows = kRotateRows; count = 3; break;
    case kShake: rows = kShakeRows; count = 3; break;
    case kImpulse: rows = kImpulseRows; count = 3; break;
    case kFace: rows = kFaceRows; count = 1; break;
    case kSound: rows = kSoundRows; count = 1; break;
    default:
        // The one-shot sound: no variant test.
        PrepareSoundShot();
        applyStep = StepThrough<&Tweener::StepSoundShot>;
        return;
    }
    // Tested after the switch because the one-shot sound needs no variant and has already
    // returned.
    if (variant == nullptr)
        return;
    for (int32_t i = 0; i < count; ++i)
    {
        if (!TextIs(variant, rows[i].variant))
            continue;
        // A copy, because the move row is completed below and the shared table must keep its null
        // for the next tween.
        VariantRow row = rows[i];
        if (row.prepare == nullptr)
        {
            // Both pointers are chosen by the same flag, so a path is never prepared with the
            // straight step or the reverse.
            const bool path = Has(arguments, KeyWaypoints);
            row.prepare = path ? &Tweener::PrepareMoveAlongPath : &Tweener::PrepareMoveTo;
            row.step = path ? StepThrough<&Tweener::StepMoveAlongPath> : StepThrough<&Tweener::StepMoveTo>;
        }
        (this->*row.prepare)();
        applyStep = row.step;
        return;
    }
}

// Replaces the duration when the table has KeyRate; otherwise the value from ReadArguments stands.
// The sign of the distance is dropped: a float tween from 2 to 10 at a rate of 4 passes -8 and
// gets 8 / 4 = 2.
void Support::Tweener::ApplyRate(float distance)
{
    System::Object* rate = nullptr;
    if (TryGet(arguments, KeyRate, rate))
        duration = std::fabs(distance) / VortanUnbox<float>(rate);
}

// A value tween has no component to take a start from, so both ends are read from the table.
void Support::Tweener::PrepareFloatValue()
{
    floats = Fresh<float>(3);
    floats->Data()[0] = Value<float>(arguments, KeyStartValue);
    floats->Data()[1] = Value<float>(arguments, KeyEndValue);
    ApplyRate(floats->Data()[0] - floats->Data()[1]);
}

void Support::Tweener::PrepareVector2Value()
{
    vectors2 = Fresh<Vector2>(3);
    vectors2->Data()[0] = Value<Vector2>(arguments, KeyStartValue);
    vectors2->Data()[1] = Value<Vector2>(arguments, KeyEndValue);
    ApplyRate(Vector3::Distance(vectors2->Data()[0], vectors2->Data()[1]));
}

void Support::Tweener::PrepareVector3Value()
{
    vectors3 = Fresh<Vector3>(3);
    vectors3->Data()[0] = Value<Vector3>(arguments, KeyStartValue);
    vectors3->Data()[1] = Value<Vector3>(arguments, KeyEndValue);
    ApplyRate(Vector3::Distance(vectors3->Data()[0], vectors3->Data()[1]));
}

// No rate is applied to colours or rectangles; their duration stays as ReadArguments set it.
void Support::Tweener::PrepareColourValue()
{
    colours = FreshColours(1);
    colours->Data()[0]->Data()[0] = Value<Color>(arguments, KeyStartValue);
    colours->Data()[0]->Data()[1] = Value<Color>(arguments, KeyEndValue);
}

void Support::Tweener::PrepareRectValue()
{
    rects = Fresh<Rect>(3);
    rects->Data()[0] = Value<Rect>(arguments, KeyStartValue);
    rects->Data()[1] = Value<Rect>(arguments, KeyEndValue);
}

// Takes the start colours from the first component found, in the order GUI texture, GUI text,
// renderer, light. A renderer gets one row per material, so two materials with different colours
// each tween from their own; the other cases use a single row.
void Support::Tweener::PrepareColourTo()
{
    TavixEngine::GameObject* self = get_gameObject();
    // Writes through the colours field, so FreshColours has to run before it. The end begins equal
    // to the start, so whatever the table leaves out does not change.
    auto startRow = [&](int32_t row, Color colour) {
        colours->Data()[row]->Data()[0] = colour;
        colours->Data()[row]->Data()[1] = colour;
    };
    if (auto* texture = self->GetComponentOfType<TavixEngine::GUITexture>(); TavixEngine::Object::IsAlive(texture))
    {
        colours = FreshColours(1);
        startRow(0, texture->get_color());
    }
    else if (auto* text = self->GetComponentOfType<TavixEngine::GUIText>(); TavixEngine::Object::IsAlive(text))
    {
        colours = FreshColours(1);
        startRow(0, VortanNotNull(text->get_material())->GetMainColor());
    }
    else if (auto* renderer = self->GetComponentOfType<TavixEngine::Renderer>(); TavixEngine::Object::IsAlive(renderer))
    {
        System::ArrayOf<TavixEngine::Material*>* materials = VortanNotNull(renderer->get_materials());
        colours = FreshColours(materials->Length());
        System::String* property = TweenText(ColourPropertyName(colourProperty));
        for (int32_t i = 0; i < materials->Length(); ++i)
            startRow(i, VortanNotNull(materials->Data()[i])->GetColorByName(property));
    }
    else if (auto* light = self->GetComponentOfType<TavixEngine::Light>(); TavixEngine::Object::IsAlive(light))
    {
        colours = FreshColours(1);
        startRow(0, light->get_color());
    }
    else
        colours = FreshColours(1);

    for (int32_t i = 0; i < colours->Length(); ++i)
    {
        ReadColourOrParts(arguments, colours->Data()[i]->Data()[1]);
    }
    // Runs after the colours are read, so that a separate amount or opacity overrides the alpha
    // set above. KeyAmount is tried first and hides KeyOpacity.
    for (int32_t i = 0; i < colours->Length(); ++i)
    {
        Color& end = colours->Data()[i]->Data()[1];
        System::Object* value = nullptr;
        if (TryGet(arguments, KeyAmount, value))
            end.a = VortanUnbox<float>(value);
        else if (TryGet(arguments, KeyOpacity, value))
            end.a = VortanUnbox<float>(value);
    }
}

// The end begins as a copy of the start, so a table that names one axis leaves the other two where
// they are.
void Support::Tweener::PrepareMoveTo()
{
    vectors3 = Fresh<Vector3>(3);
    Vector3* slots = vectors3->Data();
    slots[0] = slots[1] = useLocal ? ownTransform->get_localPosition() : ownTransform->get_position();
    ReadVectorOrAxes(arguments, KeyPosition, slots[1], [](Transform* t) { return t->get_position(); }, &Replace);
    // Stores the end in the table as the face target, replacing one that was given, so later
    // readers of the arguments find it under the usual key.
    if (IsTrue(arguments, KeyFacePath))
        SetValue(arguments, KeyFaceTarget, slots[1]);
    ApplyRate(Vector3::Distance(slots[0], slots[1]));
}

// Works in world space whatever useLocal says. Slot 3 keeps a second copy of the starting position
// and slot 4 the starting angles.
void Support::Tweener::PrepareMoveRelative()
{
    vectors3 = Fresh<Vector3>(5);
    Vector3* slots = vectors3->Data();
    slots[4] = ownTransform->GetEulerDegrees();
    slots[0] = slots[1] = slots[3] = ownTransform->get_position();
    ReadAmount(arguments, slots[1], [](Vector3 end, Vector3 amount) { return end + amount; }, &Sum);
    if (IsTrue(arguments, KeyFacePath))
        SetValue(arguments, KeyFaceTarget, slots[1]);
    ApplyRate(Vector3::Distance(slots[0], slots[1]));
}

void Support::Tweener::PrepareMoveAlongPath()
{
    Vector3Array* points = CopyWaypoints(Get(arguments, KeyWaypoints));
    const int32_t n = points->Length();
    if (n == 1)
    {
        TavixEngine::Debug::LogError(TweenText("Path tween: a path needs at least two waypoints."));
        Dispose();
    }

    // The approach point (the host's position) leads the waypoints when the host is elsewhere.
    const Vector3 current = ownTransform->get_position();
    // KeyApproachPath is looked up only when the host is not already at the first waypoint; if it
    // is, an approach point would just repeat that waypoint.
    bool approach = false;
    if (Vector3::ApproxNotEqual(current, (*points)[0]))
        approach = BoolOr(arguments, KeyApproachPath, true);
    Vector3Array* inner = points;
    if (approach)
    {
        // Three waypoints with an approach make four points: the host's position at 0 and the
        // waypoints moved up to 1, 2 and 3.
        inner = Vector3Array::New(n + 1);
        inner->Data()[0] = current;
        for (int32_t i = 0; i < n; ++i)
            inner->Data()[i + 1] = points->Data()[i];
    }
    // The same padded array goes to vectors3, the spline and the length measurement, so all of
    // them describe one curve.
    Vector3Array* controls = PadPathControlPoints(inner);
    vectors3 = controls;
    pathSpline = VortanNew<PathSpline>(controls);
    System::Object* rate = nullptr;
    // Divides the length of the path by the rate, where the other moves use the straight distance
    // between their ends.
    if (TryGet(arguments, KeyRate, rate))
        duration = MeasurePath(controls) / VortanUnbox<float>(rate);
}

void Support::Tweener::PrepareScaleTo()
{
    vectors3 = Fresh<Vector3>(3);
    Vector3* slots = vectors3->Data();
    slots[0] = slots[1] = ownTransform->get_localScale();
    ReadVectorOrAxes(arguments, KeyScale, slots[1], [](Transform* t) { return t->get_localScale(); }, &Replace);
    ApplyRate(Vector3::Distance(slots[0], slots[1]));
}

// The amount is a factor per component: a scale of (1, 2, 3) with an amount of (2, 2, 2) ends at
// (2, 4, 6).
void Support::Tweener::PrepareScaleBy()
{
    vectors3 = Fresh<Vector3>(3);
    Vector3* slots = vectors3->Data();
    slots[0] = slots[1] = ownTransform->get_localScale();
    ReadAmount(arguments, slots[1], [](Vector3 end, Vector3 amount) { return Vector3::Scale(end, amount); }, &Product);
    ApplyRate(Vector3::Distance(slots[0], slots[1]));
}

// The amount is an offset: a scale of (1, 2, 3) with an amount of (2, 2, 2) ends at (3, 4, 5).
void Support::Tweener::PrepareScaleAdd()
{
    vectors3 = Fresh<Vector3>(3);
    Vector3* slots = vectors3->Data();
    slots[0] = slots[1] = ownTransform->get_localScale();
    ReadAmount(arguments, slots[1], [](Vector3 end, Vector3 amount) { return end + amount; }, &Sum);
    ApplyRate(Vector3::Distance(slots[0], slots[1]));
}

void Support::Tweener::PrepareRotateTo()
{
    vectors3 = Fresh<Vector3>(3);
    Vector3* slots = vectors3->Data();
    slots[0] = slots[1] = useLocal ? ownTransform->GetLocalEulerDegrees() : ownTransform->GetEulerDegrees();
    ReadVectorOrAxes(arguments, KeyRotation, slots[1], [](Transform* t) { return t->GetEulerDegrees(); }, &Replace);
    // Wrapped before the rate is applied, so the duration follows the short way: 350 to 10 counts
    // as 20 degrees and takes 2 seconds at a rate of 10.
    slots[1] = WrapEach(slots[0], slots[1]);
    ApplyRate(Vector3::Distance(slots[0], slots[1]));
}

// The end is not wrapped, so an amount of 270 turns 270 degrees forward and not 90 back.
void Support::Tweener::PrepareRotateAdd()
{
    vectors3 = Fresh<Vector3>(4);
    Vector3* slots = vectors3->Data();
    slots[0] = slots[1] = slots[3] = ownTransform->GetEulerDegrees();
    ReadAmount(arguments, slots[1], [](Vector3 end, Vector3 amount) { return end + amount; }, &Sum);
    ApplyRate(Vector3::Distance(slots[0], slots[1]));
}

// Amounts are in full turns: 0.5 adds 180 degrees and 2 adds 720. The end is left unwrapped, or
// the extra turns would be lost.
void Support::Tweener::PrepareRotateTurns()
{
    vectors3 = Fresh<Vector3>(4);
    Vector3* slots = vectors3->Data();
    slots[0] = slots[1] = slots[3] = ownTransform->GetEulerDegrees();
    ReadAmount(
        arguments, slots[1], [](Vector3 end, Vector3 turns) { return end + turns * kFullTurn; },
        [](float current, float turns) { return current + turns * kFullTurn; });
    ApplyRate(Vector3::Distance(slots[0], slots[1]));
}

namespace
{
// The amplitude slot: zero, replaced whole by KeyAmount, else per-axis keys set its components.
void ReadAmplitude(Hashtable* args, Vector3& amplitude)
{
    ReadAmount(args, amplitude, [](Vector3, Vector3 amount) { return amount; }, &Replace);
}
} // namespace

// Slot 0 is the position to shake around, local or world by useLocal. Slot 1 is a size and not a
// destination, so there is no distance to apply a rate to.
void Support::Tweener::PrepareShakePosition()
{
    vectors3 = Fresh<Vector3>(3);
    vectors3->Data()[0] = useLocal ? ownTransform->get_localPosition() : ownTransform->get_position();
    ReadAmplitude(arguments, vectors3->Data()[1]);
}

void Support::Tweener::PrepareShakeScale()
{
    vectors3 = Fresh<Vector3>(3);
    vectors3->Data()[0] = ownTransform->get_localScale();
    ReadAmplitude(arguments, vectors3->Data()[1]);
}

void Support::Tweener::PrepareShakeRotation()
{
    vectors3 = Fresh<Vector3>(3);
    vectors3->Data()[0] = ownTransform->GetEulerDegrees();
    ReadAmplitude(arguments, vectors3->Data()[1]);
}

// Slot 4 keeps the starting angles, the same place PrepareMoveRelative uses.
void Support::Tweener::PrepareImpulsePosition()
{
    vectors3 = Fresh<Vector3>(5);
    vectors3->Data()[4] = ownTransform->GetEulerDegrees();
    vectors3->Data()[0] = ownTransform->get_position();
    ReadAmplitude(arguments, vectors3->Data()[1]);
}

void Support::Tweener::PrepareImpulseRotation()
{
    vectors3 = Fresh<Vector3>(4);
    vectors3->Data()[0] = ownTransform->GetEulerDegrees();
    ReadAmplitude(arguments, vectors3->Data()[1]);
}

void Support::Tweener::PrepareImpulseScale()
{
    vectors3 = Fresh<Vector3>(3);
    vectors3->Data()[0] = ownTransform->get_localScale();
    ReadAmplitude(arguments, vectors3->Data()[1]);
}

// Finds the end angles by really turning the transform to the target, reading its angles and
// turning it back.
void Support::Tweener::PrepareFace()
{
    vectors3 = Fresh<Vector3>(3);
    Vector3* slots = vectors3->Data();
    slots[0] = ownTransform->GetEulerDegrees();
    System::Object* target = nullptr;
    if (TryGet(arguments, KeyFaceTarget, target))
        TurnToFaceTarget(ownTransform, arguments, target);
    else
    {
        TavixEngine::Debug::LogError(TweenText("Face tween: the table names no face target."));
        Dispose();
    }
    slots[1] = ownTransform->GetEulerDegrees();
    // Undoes the trial turn; without it the tween would begin with the object already facing its
    // target.
    ownTransform->SetEulerDegrees(slots[0]);
    System::Object* axis = nullptr;
    // Runs before the wrapping, while the end still holds the angles as read from the transform.
    if (TryGet(arguments, KeySingleAxis, axis))
        slots[1] = RestrictToAxis(VortanCast<System::String>(axis), slots[1], slots[0]);
    slots[1] = WrapEach(slots[0], slots[1]);
    ApplyRate(Vector3::Distance(slots[0], slots[1]));
}

// Packs volume into x and pitch into y, so one Vector2 slot carries both. A key that is absent
// keeps the source's current value as the end.
void Support::Tweener::PrepareSoundTo()
{
    vectors2 = Fresh<Vector2>(3);
    soundSource = SoundSourceOf(arguments, get_gameObject());
    if (soundSource == nullptr)
    {
        TavixEngine::Debug::LogError(TweenText(kNoSoundSource));
        Dispose();
        return;
    }
    Vector2* slots = vectors2->Data();
    slots[0] = slots[1] = Vector2(soundSource->get_volume(), soundSource->get_pitch());
    slots[1].x = FloatOr(arguments, KeyVolume, slots[1].x);
    slots[1].y = FloatOr(arguments, KeyPitch, slots[1].y);
}

// Sets up the source completely, then takes the duration from the clip, replacing the one in the
// arguments. No array is filled, as nothing is interpolated.
void Support::Tweener::PrepareSoundShot()
{
    TavixEngine::GameObject* self = get_gameObject();
    soundSource = SoundSourceOf(arguments, self);
    if (soundSource == nullptr)
    {
        soundSource = self->AddComponentOfType<TavixEngine::AudioSource>();
        soundSource->set_playOnAwake(false);
    }
    System::Object* clip = nullptr;
    // The result is not tested: without the key, clip stays null and the check further down ends
    // the tween.
    TryGet(arguments, KeySoundClip, clip);
    soundSource->set_clip(VortanCast<TavixEngine::AudioClip>(clip));
    System::Object* value = nullptr;
    if (TryGet(arguments, KeyPitch, value))
        soundSource->set_pitch(VortanUnbox<float>(value));
    if (TryGet(arguments, KeyVolume, value))
        soundSource->set_volume(VortanUnbox<float>(value));
    // Without a clip there is no length to wait for and nothing to play.
    if (!TavixEngine::Object::IsAlive(soundSource->get_clip()))
    {
        TavixEngine::Debug::LogError(TweenText(kNoSoundClip));
        duration = 0.0f;
        Dispose();
        return;
    }
    // Pitch changes the playing speed, so it is set before this line: a clip of 3 seconds at pitch
    // 1.5 lasts 2.
    duration = soundSource->get_clip()->get_length() / soundSource->get_pitch();
}
