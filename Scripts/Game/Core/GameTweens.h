#pragma once

#include <cstdint>

#include "Scripts/EngineApi/GameObject.h"
#include "Scripts/EngineApi/Vector3.h"
#include "Scripts/Game/Core/GameManaged.h"
#include "Scripts/Support/Tween/EaseCurves.h"
#include "Scripts/Support/Tween/TweenEnums.h"
#include "Scripts/Support/Tween/Tweener.h"

// The game's tweens, written as what they do:
//
//     Tween::MoveTo(piece, home).Seconds(kFlySeconds).OnFinish(Texts::kMoveCompleteMessage).Start();
//
// Each call adds one entry to the tween's argument table, in call order, under the library's key text
// and with the value boxed as the type it is given (an int stays an int, a float a float: the library
// turns numbers into floats itself). The table is made by the library's own MakeArguments, so a chain
// fills exactly the table the alternating key and value list it replaces did. A chain ends in
// Start(), which hands host and table to the creator; Table::Build() gives a table without a creator.
namespace Game::Tween
{
// The member name a table gives for a curve (the library reads curves by name).
constexpr const char* CurveName(Support::EaseCurve curve)
{
    switch (curve)
    {
#define TAVIX_GAME_CURVE_NAME(name, number)                                                                    \
    case Support::EaseCurve::name:                                                                             \
        return #name;
        TAVIX_EASE_CURVES(TAVIX_GAME_CURVE_NAME)
#undef TAVIX_GAME_CURVE_NAME
    case Support::EaseCurve::None:
        break;
    }
    return "None";
}

// The member name a table gives for a repeat mode.
constexpr const char* RepeatName(Support::RepeatMode mode)
{
    switch (mode)
    {
    case Support::RepeatMode::Restart:
        return "Restart";
    case Support::RepeatMode::PingPong:
        return "PingPong";
    case Support::RepeatMode::None:
        break;
    }
    return "None";
}

// The game's curves and repeat modes, one constant per role.
using Support::EaseCurve;
using Support::RepeatMode;
// Small feedback (hops, pops, the lid's scroller, growing), the hover lift and the pop-up badge.
constexpr EaseCurve kFeedbackEase = EaseCurve::QuadraticOut;
constexpr EaseCurve kLiftEase = EaseCurve::QuadraticOut;
constexpr EaseCurve kBadgeEase = EaseCurve::QuadraticOut;
// Reveals that glide in and the intro's lid: slow at both ends.
constexpr EaseCurve kRevealEase = EaseCurve::QuadraticInOut;
constexpr EaseCurve kLidEase = EaseCurve::QuadraticInOut;
constexpr EaseCurve kIdleBobEase = EaseCurve::SineInOut;
constexpr EaseCurve kSpinnerEase = kIdleBobEase;
// The bobbing scenery leaves its rest slowly and speeds up.
constexpr EaseCurve kBobbingEase = EaseCurve::CubicIn;
constexpr EaseCurve kButtonPulseEase = EaseCurve::ElasticOut;
constexpr EaseCurve kGoalMarkerEase = EaseCurve::OvershootOut;
constexpr EaseCurve kSinkEase = EaseCurve::ExponentialInOut;
constexpr EaseCurve kStarEase = EaseCurve::BounceOut;
// Looping motions swing back and forth.
constexpr RepeatMode kBobRepeat = RepeatMode::PingPong;
constexpr RepeatMode kSpinnerBobRepeat = kBobRepeat;
constexpr RepeatMode kBobbingRepeat = RepeatMode::PingPong;
constexpr RepeatMode kGrowRepeat = RepeatMode::PingPong;

// The entries every kind of tween takes; Self is the builder the calls return, so a chain keeps its type.
template <class Self>
class Entries
{
public:
    // The table's most entries: the longest tween of the game has nine.
    static constexpr int32_t kMaxEntries = 16;

    template <class T>
    Self& X(T value) { return Add(Support::KeyX, value); }
    template <class T>
    Self& Y(T value) { return Add(Support::KeyY, value); }
    template <class T>
    Self& Z(T value) { return Add(Support::KeyZ, value); }
    // x, y and z, in that order.
    Self& To(TavixEngine::Vector3 value) { return X(value.x).Y(value.y).Z(value.z); }
    template <class T>
    Self& Seconds(T value) { return Add(Support::KeyDuration, value); }
    template <class T>
    Self& Delay(T value) { return Add(Support::KeyStartDelay, value); }
    Self& Ease(Support::EaseCurve curve) { return Add(Support::KeyEaseCurve, Texts::Managed(CurveName(curve))); }
    Self& Repeat(Support::RepeatMode mode) { return Add(Support::KeyRepeatMode, Texts::Managed(RepeatName(mode))); }
    // Local coordinates rather than world ones.
    Self& Local() { return Add(Support::KeyUseLocal, true); }

    // The messages a tween sends as it begins, steps and finishes (by default to its own host), and the
    // objects that receive them instead.
    Self& OnBegin(const char* message) { return Add(Support::KeyOnBegin, Texts::Managed(message)); }
    Self& OnStep(const char* message) { return Add(Support::KeyOnStep, Texts::Managed(message)); }
    Self& OnFinish(const char* message) { return Add(Support::KeyOnFinish, Texts::Managed(message)); }
    // The same with a message made once for several tables.
    Self& OnBegin(System::String* message) { return Add(Support::KeyOnBegin, message); }
    Self& OnFinish(System::String* message) { return Add(Support::KeyOnFinish, message); }
    Self& OnBeginTo(System::Object* receiver) { return AddEntry(Support::CallbackHostKey(Support::TweenText(Support::KeyOnBegin)), receiver); }
    Self& OnStepTo(System::Object* receiver) { return AddEntry(Support::CallbackHostKey(Support::TweenText(Support::KeyOnStep)), receiver); }
    Self& OnFinishTo(System::Object* receiver) { return AddEntry(Support::CallbackHostKey(Support::TweenText(Support::KeyOnFinish)), receiver); }
    // The argument the finish message carries.
    Self& OnFinishArgument(System::Object* argument)
    {
        return AddEntry(Support::CallbackArgumentKey(Support::TweenText(Support::KeyOnFinish)), argument);
    }

    // The table of the entries so far.
    Support::Hashtable* Build() const
    {
        auto* list = System::ArrayOf<System::Object*>::New(count);
        for (int32_t i = 0; i < count; ++i)
            list->Data()[i] = items[i];
        return Support::Tweener::MakeArguments(list);
    }

private:
    template <class T>
    Self& Add(const char* key, T value)
    {
        return AddEntry(Support::TweenText(key), Box(value));
    }
    Self& AddEntry(System::Object* key, System::Object* value)
    {
        if (count + 2 > 2 * kMaxEntries)
            VortanRaiseIndexOutOfRange();
        items[count++] = key;
        items[count++] = value;
        return static_cast<Self&>(*this);
    }

    // On the stack with the builder, where the collector sees them.
    System::Object* items[2 * kMaxEntries] = {};
    int32_t count = 0;
};

// A table without a creator, for helpers that hand one on.
class Table : public Entries<Table>
{
};

// A tween of one creator on one host.
class Run : public Entries<Run>
{
public:
    using Creator = void (*)(TavixEngine::GameObject*, Support::Hashtable*);
    Run(Creator creator, TavixEngine::GameObject* host) : creator(creator), host(host) {}

    // Hands the table to the creator: the tween is queued on its host.
    void Start() const { creator(host, Build()); }

private:
    Creator creator;
    TavixEngine::GameObject* host;
};

// Position, scale and rotation to absolute values, rotation by degrees and by whole turns.
[[nodiscard]] inline Run MoveTo(TavixEngine::GameObject* host) { return Run(&Support::Tweener::TweenPositionTo, host); }
[[nodiscard]] inline Run ScaleTo(TavixEngine::GameObject* host) { return Run(&Support::Tweener::TweenScaleTo, host); }
[[nodiscard]] inline Run RotateTo(TavixEngine::GameObject* host) { return Run(&Support::Tweener::TweenRotationTo, host); }
[[nodiscard]] inline Run RotateBy(TavixEngine::GameObject* host) { return Run(&Support::Tweener::TweenRotationAdd, host); }
[[nodiscard]] inline Run TurnBy(TavixEngine::GameObject* host) { return Run(&Support::Tweener::TweenRotationTurns, host); }
// The same with x, y and z of a target, in that order.
[[nodiscard]] inline Run MoveTo(TavixEngine::GameObject* host, TavixEngine::Vector3 target)
{
    Run run = MoveTo(host);
    run.To(target);
    return run;
}
[[nodiscard]] inline Run ScaleTo(TavixEngine::GameObject* host, TavixEngine::Vector3 target)
{
    Run run = ScaleTo(host);
    run.To(target);
    return run;
}
[[nodiscard]] inline Run RotateTo(TavixEngine::GameObject* host, TavixEngine::Vector3 target)
{
    Run run = RotateTo(host);
    run.To(target);
    return run;
}
} // namespace Game::Tween
