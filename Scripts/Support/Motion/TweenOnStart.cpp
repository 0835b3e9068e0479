/*
 * Registers two components that each start one looping tween on their own game object. Each Start
 * boxes its x amount, has BobArguments pack it with easing, looping and delay into a hashtable,
 * and hands that to the tween library; neither component keeps state or runs again afterwards.
 */
#include "Scripts/Support/Motion/TweenOnStart.h"

#include "Scripts/EngineApi/GameObject.h"
#include "Scripts/Support/ScriptImage.h"
#include "Scripts/Support/Tween/TweenTexts.h"
#include "Scripts/Support/Tween/Tweener.h"

VORTAN_CLASS_BEGIN(Support::MoveByTweenOnStart, Support::kImage, Support::kNamespace, "MoveByTweenOnStart",
                   kVortanTypeAttrPublic)
    VORTAN_METHOD(Start, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(Support::QuarterTurnTweenOnStart, Support::kImage, Support::kNamespace,
                   "QuarterTurnTweenOnStart", kVortanTypeAttrPublic)
    VORTAN_METHOD(Start, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

namespace
{
constexpr int32_t kPairItems = 8; // four key/value pairs

// x, easing, looping and delay, as the caller's key/value pairs.
System::Collections::Hashtable* BobArguments(System::Object* x, const char* easing, double delay)
{
    // Keys sit at even indices with their value right after them, so a further pair needs
    // kPairItems raised by two.
    auto* items = System::ArrayOf<System::Object*>::New(kPairItems);
    (*items)[0] = System::String::New(Support::KeyX);
    (*items)[1] = x;
    (*items)[2] = System::String::New(Support::KeyEaseCurve);
    (*items)[3] = System::String::New(easing);
    (*items)[4] = System::String::New(Support::KeyRepeatMode);
    (*items)[5] = System::String::New(Support::kBobLooping);
    (*items)[6] = System::String::New(Support::KeyStartDelay);
    (*items)[7] = VortanBoxValue(delay);
    return Support::Tweener::MakeArguments(items);
}
} // namespace

void Support::MoveByTweenOnStart::Start()
{
    // The amount is boxed as an int32_t here and as a double in the quarter turn; taking x as
    // System::Object* lets BobArguments serve both.
    Tweener::TweenPositionBy(get_gameObject(), BobArguments(VortanBoxValue(kOffsetX), kIdleBobEasing, kDelay));
}

void Support::QuarterTurnTweenOnStart::Start()
{
    Tweener::TweenRotationTurns(get_gameObject(), BobArguments(VortanBoxValue(kTurns), kTurnEasing, kDelay));
}
