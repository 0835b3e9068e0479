#include "Scripts/EngineApi/InputApi.h"
#include "Scripts/EngineApi/Logging.h"
#include "Scripts/EngineApi/PhysicsComponents.h"
#include "Scripts/Support/Tween/TweenTable.h"
#include "Scripts/Support/Tween/Tweener.h"

using namespace Support::TweenTable;

using System::Collections::Hashtable;

namespace
{
// Member names in any case. Tables name the same member again and again ("linear" for every tween of
// a burst): the last text parsed is kept with its member (static data: the collector sees the text).
template <class E>
bool ParseMemberName(System::String* text, E& parsed)
{
    static System::String* s_LastText = nullptr;
    static E s_LastMember{};
    if (s_LastText != nullptr && s_LastText->ContentEquals(text))
    {
        parsed = s_LastMember;
        return true;
    }
    if (!VortanCorlib::EnumTryParseIgnoreCase(text, parsed))
        return false;
    s_LastText = text;
    s_LastMember = parsed;
    return true;
}

// An enumeration given by value or by member name in any case. A null value raises; a text that names
// no member, or a value of another type, warns and gives the fallback; absent gives `absent`.
template <class E>
E EnumOr(Hashtable* table, const char* key, E absent, E fallback, const char* what)
{
    System::Object* value = nullptr;
    if (!TryGet(table, key, value))
        return absent;
    VortanNotNull(value);
    if (VortanIsBoxOf<E>(value))
        return VortanUnbox<E>(value);
    E parsed = fallback;
    if (value->m_VortanClass == System::String::StaticClass() &&
        ParseMemberName(static_cast<System::String*>(value), parsed))
        return parsed;
    // The value given and the number that takes its place.
    System::String* given = VortanCallVirtual<&System::Object::ToString>(value);
    System::String* used = VortanCallVirtual<&System::Object::ToString>(VortanBoxValue(static_cast<int32_t>(fallback)));
    TavixEngine::Debug::LogWarning(System::String::Concat(
        System::String::Concat(System::String::Concat(System::String::New(what), System::String::New(": ")), given),
        System::String::Concat(System::String::New(" not supported, using the default: "), used)));
    return fallback;
}
} // namespace

void Support::Tweener::Awake()
{
    ReadArguments();
    lastRealTime = TavixEngine::Time::get_realtimeSinceStartup();
}

void Support::Tweener::ReadArguments()
{
    ownTransform = get_transform();

    // The newest table queued for this object; it stays in the list until the tween is disposed.
    TavixEngine::GameObject* self = get_gameObject();
    System::String* hostKey = TweenKey(KeyHost);
    for (Hashtable* table : *PendingTables())
    {
        if (TavixEngine::Object::Equal(VortanCast<TavixEngine::GameObject>(VortanNotNull(table)->get_Item(hostKey)), self))
        {
            arguments = table;
            break;
        }
    }

    tweenId = StringOrNull(arguments, KeyTweenId);
    kind = StringOrNull(arguments, KeyKind);
    label = StringOrNull(arguments, KeyLabel);
    variant = StringOrNull(arguments, KeyVariant);
    duration = FloatOr(arguments, KeyDuration, TweenDefaults::duration);
    if (TavixEngine::Object::IsAlive(GetComponentOfType<TavixEngine::Rigidbody>()))
        hasRigidBody = true;
    startDelay = FloatOr(arguments, KeyStartDelay, TweenDefaults::delay);
    colourProperty = EnumOr(arguments, KeyColourProperty, TweenDefaults::colourProperty, ColorProperty::Color, "Tween colour property");
    repeatMode = EnumOr(arguments, KeyRepeatMode, RepeatMode::None, RepeatMode::None, "Tween repeat mode");
    easeCurve = EnumOr(arguments, KeyEaseCurve, TweenDefaults::easeCurve, TweenDefaults::easeCurve, "Tween easing curve");
    coordFrame = EnumOr(arguments, KeyCoordFrame, TweenDefaults::coordFrame, TweenDefaults::coordFrame, "Tween coordinate frame");
    useLocal = BoolOr(arguments, KeyUseLocal, TweenDefaults::useLocal);
    unscaledTime = BoolOr(arguments, KeyUnscaledTime, TweenDefaults::unscaledTime);
    SelectEaseFunction();
}

void Support::Tweener::SelectEaseFunction()
{
    CurveFunction curve = EaseCurves::ForNumber(static_cast<int32_t>(easeCurve));
    if (curve == nullptr)
        return;
    easeFunction = BoundCurve{this, curve};
}
