/*
 * Registers the colour and float tween records with the script runtime and supplies the parts that
 * do work: joining a listener to a tween and pushing a value to it. A listener goes into the
 * record's target event, which is created when the first one is added. From then on a call to
 * ApplyAt turns a fraction into a value between the start and end fields and invokes the event
 * with it. Length and clock choice are only stored here, so whoever drives the tween keeps the
 * time and supplies the fraction.
 */
#include "Scripts/UI/Core/ValueTweens.h"

#include "Scripts/UI/ScriptImage.h"

using namespace TavixEngine;
using namespace TavixEngine::UI;

VORTAN_ENUM_BEGIN(TintChannels, UI::kImage, "TavixEngine.UI.CoroutineTween", "TintChannels", kVortanTypeAttrPublic)
    VORTAN_ENUM_VALUE(ChannelsAll);
    VORTAN_ENUM_VALUE(ChannelsRgb);
    VORTAN_ENUM_VALUE(ChannelsAlpha);
VORTAN_ENUM_END()

VORTAN_CLASS_BEGIN(TweenedValue, UI::kImage, "TavixEngine.UI.CoroutineTween", "TweenedValue",
                   kVortanTypeAttrPublic | kVortanTypeAttrInterface | kVortanTypeAttrAbstract)
    VORTAN_ABSTRACT_METHOD(ApplyAt, void(float), kVortanMethodAttrPublic);
    VORTAN_ABSTRACT_METHOD(UsesUnscaledTime, bool(), kVortanMethodAttrPublic);
    VORTAN_ABSTRACT_METHOD(GetLength, float(), kVortanMethodAttrPublic);
    VORTAN_ABSTRACT_METHOD(HasTarget, bool(), kVortanMethodAttrPublic);
VORTAN_CLASS_END()

// The operations both records register the same way.
#define TAVIX_TWEENED_VALUE_SLOTS()                                                                                \
    VORTAN_METHOD(AddTargetListener, kVortanMethodAttrPublic);                                                     \
    VORTAN_METHOD(HasTarget, kVortanMethodSlot);                                  \
    VORTAN_METHOD(GetLength, kVortanMethodSlot);                                  \
    VORTAN_METHOD(UsesUnscaledTime, kVortanMethodSlot);                           \
    VORTAN_METHOD(ApplyAt, kVortanMethodSlot)

VORTAN_CLASS_BEGIN(ColorTween, UI::kImage, "TavixEngine.UI.CoroutineTween", "ColorTween", kVortanTypeAttrPublic)
    VORTAN_IMPLEMENTS(TweenedValue);
    VORTAN_FIELD(m_Target, kVortanFieldAttrPrivate);
    VORTAN_FIELD(fromColor, kVortanFieldAttrPrivate);
    VORTAN_FIELD(toColor, kVortanFieldAttrPrivate);
    VORTAN_FIELD(tintChannels, kVortanFieldAttrPrivate);
    VORTAN_FIELD(lengthSeconds, kVortanFieldAttrPrivate);
    VORTAN_FIELD(useUnscaledTime, kVortanFieldAttrPrivate);
    TAVIX_TWEENED_VALUE_SLOTS();
    VORTAN_METHOD(get_fromColor, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(set_fromColor, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_toColor, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(set_toColor, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_tintChannels, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(set_tintChannels, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_lengthSeconds, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(set_lengthSeconds, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_useUnscaledTime, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(set_useUnscaledTime, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(FloatTween, UI::kImage, "TavixEngine.UI.CoroutineTween", "FloatTween", kVortanTypeAttrPublic)
    VORTAN_IMPLEMENTS(TweenedValue);
    VORTAN_FIELD(m_Target, kVortanFieldAttrPrivate);
    VORTAN_FIELD(fromValue, kVortanFieldAttrPrivate);
    VORTAN_FIELD(toValue, kVortanFieldAttrPrivate);
    VORTAN_FIELD(lengthSeconds, kVortanFieldAttrPrivate);
    VORTAN_FIELD(useUnscaledTime, kVortanFieldAttrPrivate);
    TAVIX_TWEENED_VALUE_SLOTS();
    VORTAN_METHOD(get_fromValue, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(set_fromValue, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_toValue, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(set_toValue, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_lengthSeconds, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(set_lengthSeconds, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_useUnscaledTime, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(set_useUnscaledTime, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
VORTAN_CLASS_END()

void ColorTween::AddTargetListener(TavixEngine::Events::ScriptActionOf<Color>* listener)
{
    // The event is made on demand, so HasTarget stays false and ApplyAt does nothing until a
    // listener has been added. The record holds it by pointer: a copy taken after this point
    // shares the event, while one taken before it has none.
    if (m_Target == nullptr)
        m_Target = VortanNew<ColorTargetEvent>();
    m_Target->AddListener(listener);
}

void ColorTween::ApplyAt(float fraction)
{
    // Without an event nobody could receive the colour, so the interpolation is skipped too.
    if (m_Target == nullptr)
        return;
    Color value = Color::Lerp(fromColor, toColor, fraction);
    // The event carries a whole colour, so a channel that must not move is put back to its start
    // value, not to whatever the listener shows now. With alpha going from 0.2 to 1, ChannelsRgb
    // sends 0.2 at every fraction. ChannelsAll matches neither test and sends the interpolated
    // colour as it is.
    if (tintChannels == TintChannels::ChannelsRgb)
        value.a = fromColor.a;
    else if (tintChannels == TintChannels::ChannelsAlpha)
    {
        // Only the interpolated alpha survives. Halfway from red with alpha 0 to blue with alpha
        // 1, the listener gets red with alpha 0.5.
        value.r = fromColor.r;
        value.g = fromColor.g;
        value.b = fromColor.b;
    }
    m_Target->Invoke(value);
}

void FloatTween::AddTargetListener(TavixEngine::Events::ScriptActionOf<float>* listener)
{
    // Same rule as for colours: the first listener creates the event, later ones join it.
    if (m_Target == nullptr)
        m_Target = VortanNew<FloatTargetEvent>();
    m_Target->AddListener(listener);
}

void FloatTween::ApplyAt(float fraction)
{
    // The clamped form keeps an overshooting fraction inside the range: from 10 to 20, a fraction
    // of 0.25 sends 12.5 and one of 1.5 sends 20.
    if (m_Target != nullptr)
        m_Target->Invoke(Mathf::LerpClamped(fromValue, toValue, fraction));
}
