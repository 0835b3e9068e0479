/*
 * Applies one update of a running tween: a step blends start and end data by the current progress
 * and writes the result to a transform, a colour holder, an audio source or the argument table.
 * Steps share slot arrays that must be filled before the first step: slot 0 holds the start or
 * rest value, slot 1 the end or amplitude, slot 2 the current result, and relative steps keep the
 * last applied offset in slot 3. Position and rotation steps that may drive a rigid body save the
 * pose first, move the transform, then pass the result to a shared handover.
 */
#include <cmath>

#include "Scripts/EngineApi/GUI.h"
#include "Scripts/EngineApi/Material.h"
#include "Scripts/EngineApi/Mathf.h"
#include "Scripts/EngineApi/PhysicsComponents.h"
#include "Scripts/EngineApi/Quaternion.h"
#include "Scripts/EngineApi/Rendering/Renderer.h"
#include "Scripts/Support/Tween/TweenTable.h"
#include "Scripts/Support/Tween/Tweener.h"

using namespace Support::TweenTable;
using TavixEngine::Color;
using TavixEngine::Mathf;
using TavixEngine::Quaternion;
using TavixEngine::Rect;
using TavixEngine::Space;
using TavixEngine::Vector2;
using TavixEngine::Vector3;

namespace
{
// Single precision, as the curve is defined.
constexpr float kImpulseTurn = 6.2831855f;
// In units of progress, so one tween swings 1 / 0.3, about 3.3 times, whatever its duration.
constexpr float kImpulsePeriod = 0.3f;
// Exponent of two per unit of progress: halfway the swing is down to 2^-5, 1/32 of the amplitude.
constexpr float kImpulseDecay = -10.0f;

// Translation axes: frame 0 is the world, any other value the host's own axes.
Space TranslationSpace(Support::CoordFrame frame)
{
    return frame == Support::CoordFrame::World ? Space::World : Space::Self;
}

// Rotation axes: frame 1 is the host's own space, any other value the world.
Space RotationSpace(Support::CoordFrame frame)
{
    // For frames 0 and 1 this agrees with TranslationSpace; the two differ only for other values,
    // so they can't be merged without changing those.
    return frame == Support::CoordFrame::Self ? Space::Self : Space::World;
}

// Random offset per axis within a range that shrinks linearly to zero. Amplitude 2 at progress
// 0.75 gives k = 0.25 and draws from -0.5 to 0.5; at progress 1 the offset is zero, so a shake
// ends on its rest value.
Vector3 ShakeDraws(Vector3 amplitude, float progress)
{
    const float k = 1.0f - progress;
    // Separate statements fix the draw order as x, y, z; as constructor arguments the order would
    // be unspecified.
    const float x = TavixEngine::Random::Range(-amplitude.x * k, amplitude.x * k);
    const float y = TavixEngine::Random::Range(-amplitude.y * k, amplitude.y * k);
    const float z = TavixEngine::Random::Range(-amplitude.z * k, amplitude.z * k);
    return Vector3(x, y, z);
}
} // namespace

// A decaying sine around zero, used as an offset and not as a blend between two values. With
// amplitude 1 and t = 0.075 the sine is at its quarter turn, giving 2^-0.75, about 0.59.
float Support::Tweener::ImpulseCurve(float amplitude, float t)
{
    // The formula does not reach zero at t = 1: it leaves about 0.0008 of the amplitude. The exact
    // zero lets an impulse finish where it began.
    if (t == 0.0f || t == 1.0f)
        return 0.0f;
    return amplitude * std::exp2(kImpulseDecay * t) * std::sin((t * kImpulseTurn) / kImpulsePeriod);
}

float Support::Tweener::Ease(float start, float end)
{
    return easeFunction(start, end, progress);
}

Vector3 Support::Tweener::EaseVector3(Vector3 start, Vector3 end)
{
    // Checked once: an unset curve fails on the first component, before any is computed.
    const CurveFunction curve = easeFunction.curve;
    if (curve == nullptr)
        VortanRaiseNullReference();
    const float t = progress;
    const float x = curve(start.x, end.x, t);
    const float y = curve(start.y, end.y, t);
    const float z = curve(start.z, end.z, t);
    return Vector3(x, y, z);
}

// Expects the step to have stored the world position in beforeUpdate and then moved the transform.
// With a rigid body the move is undone and requested through MovePosition instead, so physics
// carries the body there rather than having it teleported.
void Support::Tweener::HandPositionToBody()
{
    // Read before the rollback below, which would otherwise overwrite the new position.
    afterUpdate = ownTransform->get_position();
    if (!hasRigidBody)
        return;
    ownTransform->set_position(beforeUpdate);
    VortanNotNull(GetComponentOfType<TavixEngine::Rigidbody>())->MovePosition(afterUpdate);
}

// Same handover for world Euler angles. beforeUpdate and afterUpdate are shared with the position
// steps, so here they hold degrees, not a position.
void Support::Tweener::HandRotationToBody()
{
    afterUpdate = ownTransform->GetEulerDegrees();
    if (!hasRigidBody)
        return;
    ownTransform->SetEulerDegrees(beforeUpdate);
    VortanNotNull(GetComponentOfType<TavixEngine::Rigidbody>())->MoveRotation(Quaternion::FromEulerVector(afterUpdate));
}

void Support::Tweener::StepFloatValue()
{
    float* slots = floats->Data();
    slots[2] = Ease(slots[0], slots[1]);
    SetValue(arguments, KeyOnStepArgument, slots[2]);
    // A curve need not land exactly on its end value, so the last step publishes the stored end
    // over the eased result.
    if (progress == 1.0f)
        SetValue(arguments, KeyOnStepArgument, slots[1]);
}

void Support::Tweener::StepVector2Value()
{
    Vector2* slots = vectors2->Data();
    const float x = Ease(slots[0].x, slots[1].x);
    const float y = Ease(slots[0].y, slots[1].y);
    slots[2] = Vector2(x, y);
    SetValue(arguments, KeyOnStepArgument, slots[2]);
    if (progress == 1.0f)
        SetValue(arguments, KeyOnStepArgument, slots[1]);
}

void Support::Tweener::StepVector3Value()
{
    Vector3* slots = vectors3->Data();
    slots[2] = EaseVector3(slots[0], slots[1]);
    SetValue(arguments, KeyOnStepArgument, slots[2]);
    if (progress == 1.0f)
        SetValue(arguments, KeyOnStepArgument, slots[1]);
}

namespace
{
template <class Ease>
Color EaseColour(Color start, Color end, Ease ease)
{
    const float r = ease(start.r, end.r);
    const float g = ease(start.g, end.g);
    const float b = ease(start.b, end.b);
    const float a = ease(start.a, end.a);
    return Color(r, g, b, a);
}
} // namespace

// Uses only the first colour row; the other rows matter only when colours are written to
// materials.
void Support::Tweener::StepColourValue()
{
    Color* row = (*colours)[0]->Data();
    row[2] = EaseColour(row[0], row[1], [this](float s, float e) { return Ease(s, e); });
    SetValue(arguments, KeyOnStepArgument, row[2]);
    if (progress == 1.0f)
        SetValue(arguments, KeyOnStepArgument, row[1]);
}

// Eases the corner and the size, not two opposite corners.
void Support::Tweener::StepRectValue()
{
    Rect* slots = rects->Data();
    const float x = Ease(slots[0].m_XMin, slots[1].m_XMin);
    const float y = Ease(slots[0].m_YMin, slots[1].m_YMin);
    const float width = Ease(slots[0].m_Width, slots[1].m_Width);
    const float height = Ease(slots[0].m_Height, slots[1].m_Height);
    slots[2] = Rect(x, y, width, height);
    SetValue(arguments, KeyOnStepArgument, slots[2]);
    if (progress == 1.0f)
        SetValue(arguments, KeyOnStepArgument, slots[1]);
}

// Writes one column of the colour table, 1 for the end or 2 for the current colour, to the first
// live component in the order texture, text, renderer, light. An object with several of them has
// only the first one coloured, and one with none is left alone.
void Support::Tweener::WriteColours(int32_t column)
{
    TavixEngine::GameObject* self = get_gameObject();
    auto rowColour = [&](int32_t row) { return (*(*colours)[row])[column]; };
    if (auto* texture = self->GetComponentOfType<TavixEngine::GUITexture>(); TavixEngine::Object::IsAlive(texture))
        texture->set_color(rowColour(0));
    else if (auto* text = self->GetComponentOfType<TavixEngine::GUIText>(); TavixEngine::Object::IsAlive(text))
        VortanNotNull(text->get_material())->SetMainColor(rowColour(0));
    else if (auto* renderer = self->GetComponentOfType<TavixEngine::Renderer>(); TavixEngine::Object::IsAlive(renderer))
    {
        System::ArrayOf<TavixEngine::Material*>* materials = VortanNotNull(renderer->get_materials());
        System::String* property = TweenText(ColourPropertyName(colourProperty));
        // Row j belongs to material j, so the renderer must still have at least as many materials
        // as there are rows.
        for (int32_t j = 0; j < colours->Length(); ++j)
            VortanNotNull((*materials)[j])->SetColorByName(property, rowColour(j));
    }
    else if (auto* light = self->GetComponentOfType<TavixEngine::Light>(); TavixEngine::Object::IsAlive(light))
        light->set_color(rowColour(0));
}

void Support::Tweener::StepColourTo()
{
    for (int32_t i = 0; i < colours->Length(); ++i)
    {
        Color* row = colours->Data()[i]->Data();
        row[2] = EaseColour(row[0], row[1], [this](float s, float e) { return Ease(s, e); });
    }
    WriteColours(2);
    if (progress == 1.0f)
        WriteColours(1);
}

void Support::Tweener::StepSoundTo()
{
    // A tween whose setup found no source was disposed there; it goes at the end of this frame.
    if (soundSource == nullptr)
        return;
    Vector2* slots = vectors2->Data();
    // The pair packs volume in x and pitch in y.
    slots[2] = Vector2(Ease(slots[0].x, slots[1].x), Ease(slots[0].y, slots[1].y));
    soundSource->set_volume(slots[2].x);
    soundSource->set_pitch(slots[2].y);
    if (progress == 1.0f)
    {
        soundSource->set_volume(slots[1].x);
        soundSource->set_pitch(slots[1].y);
    }
}

void Support::Tweener::StepMoveAlongPath()
{
    beforeUpdate = ownTransform->get_position();
    // Curves that overshoot would leave the path's 0 to 1 range, so the eased value is clamped
    // before the spline is sampled.
    const float t = Mathf::Clamp(Ease(0.0f, 1.0f), 0.0f, 1.0f);
    const Vector3 point = pathSpline->PointAt(t);
    if (useLocal)
        ownTransform->set_localPosition(point);
    else
        ownTransform->set_position(point);
    if (IsTrue(arguments, KeyFacePath))
    {
        const float ahead = FloatOr(arguments, KeyFaceAhead, TweenDefaults::faceAhead);
        // The look-ahead is added to progress before easing, so the distance ahead follows the
        // curve's speed. With progress 0.5 and ahead 0.1 the curve is taken at 0.6; near the end
        // the sum stops at 1.
        const float t2 = Mathf::Clamp(easeFunction(0.0f, 1.0f, Mathf::Min(1.0f, progress + ahead)), 0.0f, 1.0f);
        SetValue(arguments, KeyFaceTarget, pathSpline->PointAt(t2));
    }
    HandPositionToBody();
}

void Support::Tweener::StepMoveTo()
{
    // World position even for a local tween, because the handover restores it in world space.
    beforeUpdate = ownTransform->get_position();
    Vector3* slots = vectors3->Data();
    slots[2] = EaseVector3(slots[0], slots[1]);
    auto write = [&](Vector3 position) {
        if (useLocal)
            ownTransform->set_localPosition(position);
        else
            ownTransform->set_position(position);
    };
    write(slots[2]);
    if (progress == 1.0f)
        write(slots[1]);
    HandPositionToBody();
}

namespace
{
// While a face target is set, own-space translations use the angles saved at setup.
template <class Translate>
void WithHeldAngles(Support::Tweener* tween, Vector3 saved, Translate translate)
{
    if (!Has(tween->arguments, Support::KeyFaceTarget))
    {
        translate();
        return;
    }
    // Own-space translation follows the current rotation, so a host turning towards its target
    // would bend its route. The saved angles apply only during the move, then the present ones
    // return.
    const Vector3 now = tween->ownTransform->GetEulerDegrees();
    tween->ownTransform->SetEulerDegrees(saved);
    translate();
    tween->ownTransform->SetEulerDegrees(now);
}
} // namespace

// Applies only the change since the last step, so movement from elsewhere is kept. Easing 0 to 10
// linearly, going from progress 0.2 to 0.5 moves 5 - 2 = 3.
void Support::Tweener::StepMoveRelative()
{
    beforeUpdate = ownTransform->get_position();
    Vector3* slots = vectors3->Data();
    WithHeldAngles(this, slots[4], [&] {
        slots[2] = EaseVector3(slots[0], slots[1]);
        ownTransform->TranslateBy(slots[2] - slots[3], TranslationSpace(coordFrame));
        // Must follow the translation, which still needs the previous offset.
        slots[3] = slots[2];
    });
    HandPositionToBody();
}

void Support::Tweener::StepScale()
{
    Vector3* slots = vectors3->Data();
    slots[2] = EaseVector3(slots[0], slots[1]);
    ownTransform->set_localScale(slots[2]);
    if (progress == 1.0f)
        ownTransform->set_localScale(slots[1]);
}

// Slots hold Euler angles that are eased per component and then turned into a rotation. Unlike
// StepRotateTo, the result goes straight to the transform, with no body handover.
void Support::Tweener::StepFace()
{
    Vector3* slots = vectors3->Data();
    slots[2] = EaseVector3(slots[0], slots[1]);
    const Quaternion rotation = Quaternion::FromEulerVector(slots[2]);
    if (useLocal)
        ownTransform->set_localRotation(rotation);
    else
        ownTransform->set_rotation(rotation);
}

void Support::Tweener::StepRotateTo()
{
    beforeUpdate = ownTransform->GetEulerDegrees();
    Vector3* slots = vectors3->Data();
    slots[2] = EaseVector3(slots[0], slots[1]);
    auto write = [&](Vector3 angles) {
        const Quaternion rotation = Quaternion::FromEulerVector(angles);
        if (useLocal)
            ownTransform->set_localRotation(rotation);
        else
            ownTransform->set_rotation(rotation);
    };
    write(slots[2]);
    if (progress == 1.0f)
        write(slots[1]);
    HandRotationToBody();
}

void Support::Tweener::StepRotateRelative()
{
    beforeUpdate = ownTransform->GetEulerDegrees();
    Vector3* slots = vectors3->Data();
    slots[2] = EaseVector3(slots[0], slots[1]);
    ownTransform->RotateEuler(slots[2] - slots[3], RotationSpace(coordFrame));
    slots[3] = slots[2];
    HandRotationToBody();
}

// Returns to the rest position before each draw, so offsets never pile up.
void Support::Tweener::StepShakePosition()
{
    beforeUpdate = ownTransform->get_position();
    Vector3* slots = vectors3->Data();
    if (useLocal)
        ownTransform->set_localPosition(slots[0]);
    else
        ownTransform->set_position(slots[0]);
    slots[2] = ShakeDraws(slots[1], progress);
    if (useLocal)
        ownTransform->set_localPosition(ownTransform->get_localPosition() + slots[2]);
    else
        ownTransform->set_position(ownTransform->get_position() + slots[2]);
    HandPositionToBody();
}

void Support::Tweener::StepShakeScale()
{
    Vector3* slots = vectors3->Data();
    ownTransform->set_localScale(slots[0]);
    slots[2] = ShakeDraws(slots[1], progress);
    ownTransform->set_localScale(ownTransform->get_localScale() + slots[2]);
}

void Support::Tweener::StepShakeRotation()
{
    beforeUpdate = ownTransform->GetEulerDegrees();
    Vector3* slots = vectors3->Data();
    ownTransform->SetEulerDegrees(slots[0]);
    slots[2] = ShakeDraws(slots[1], progress);
    // The draw is applied as a turn on top of the rest angles, about world or own axes by frame.
    ownTransform->RotateEuler(slots[2], RotationSpace(coordFrame));
    HandRotationToBody();
}

namespace
{
Vector3 ImpulseOffsets(Vector3 amplitude, float progress)
{
    return Vector3(Support::Tweener::ImpulseCurve(amplitude.x, progress), Support::Tweener::ImpulseCurve(amplitude.y, progress),
                   Support::Tweener::ImpulseCurve(amplitude.z, progress));
}
} // namespace

// Moves by the difference between successive offsets. The curve is zero at progress 1, so the last
// difference takes back whatever offset is still applied.
void Support::Tweener::StepImpulsePosition()
{
    beforeUpdate = ownTransform->get_position();
    Vector3* slots = vectors3->Data();
    WithHeldAngles(this, slots[4], [&] {
        slots[2] = ImpulseOffsets(slots[1], progress);
        ownTransform->TranslateBy(slots[2] - slots[3], TranslationSpace(coordFrame));
        slots[3] = slots[2];
    });
    HandPositionToBody();
}

void Support::Tweener::StepImpulseRotation()
{
    beforeUpdate = ownTransform->GetEulerDegrees();
    Vector3* slots = vectors3->Data();
    slots[2] = ImpulseOffsets(slots[1], progress);
    ownTransform->RotateEuler(slots[2] - slots[3], RotationSpace(coordFrame));
    slots[3] = slots[2];
    HandRotationToBody();
}

void Support::Tweener::StepImpulseScale()
{
    Vector3* slots = vectors3->Data();
    slots[2] = ImpulseOffsets(slots[1], progress);
    // Built from the rest scale each time, so no previous offset is needed and progress 1 gives
    // exactly slot 0.
    ownTransform->set_localScale(slots[0] + slots[2]);
}
