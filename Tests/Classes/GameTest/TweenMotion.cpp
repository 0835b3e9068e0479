// The game test's motion scene behaviour: at one frame it starts the tweens the game relies on (a
// linear move, a turn with a completion message, a ping-pong scale, a move of a rigid body, a move that
// is stopped a few frames later and a screen fade), starts a quarter turn from the move's completion,
// and logs every frame's poses after the updates.
#include <cstdint>

#include "Scripts/EngineApi/GameObject.h"
#include "Scripts/EngineApi/InputApi.h"
#include "Scripts/EngineApi/ScriptComponents.h"
#include "Scripts/Support/Tween/Tweener.h"
#include "Tests/Classes/GameTest/GameTestLog.h"

namespace Game
{
using namespace TavixEngine;
using Support::Tweener;
using System::Collections::Hashtable;

// Start caches five scene objects and makes the fade overlay, Update acts at two fixed frames, and
// LateUpdate logs the poses that result. StartTweens hands each tween a table of boxed arguments,
// and two of those tables name a method of this class and this game object as the receiver of the
// completion message. MoverDone then chains a second tween onto the same object, so the mover's
// log shows a move along x followed by a turn about z. The frame numbers are fixed, while the
// durations are in seconds, so the number of frames a tween spans depends on the frame time.
class TweenMotion : public VortanBehaviour
{
    VORTAN_CLASS(TweenMotion, VortanBehaviour)

public:
    // Must come before kStopFrame, or the stop would find no tween on m_Stopped to end.
    static constexpr int32_t kStartFrame = 5;
    static constexpr int32_t kStopFrame = 10;
    static constexpr int32_t kLastLoggedFrame = 80;

    void Start()
    {
        m_Mover = Find("Mover");
        m_Turner = Find("Turner");
        m_Pulser = Find("Pulser");
        m_Body = Find("Body");
        m_Stopped = Find("Stopped");
        // Made here, ahead of the start frame, so the overlay exists when StartTweens asks for the
        // fade.
        Tweener::AddScreenFade();
    }

    void Update()
    {
        const int32_t frame = Time::get_frameCount();
        if (frame == kStartFrame)
            StartTweens();
        if (frame == kStopFrame)
        {
            // Five frames after the start, so m_Stopped has a one-second move cut short; its
            // logged x should hold still from here while the other objects carry on.
            Tweener::StopAllOn(m_Stopped);
            Tweener::StopAllOn(nullptr); // none: nothing happens
        }
    }

    void LateUpdate()
    {
        const int32_t frame = Time::get_frameCount();
        // Both ends are inclusive: frames 5 to 80 give 76 pose lines, the first in the very frame
        // that starts the tweens.
        if (frame < kStartFrame || frame > kLastLoggedFrame)
            return;
        // One axis is enough for each object because its tween changes only that one, or all alike
        // for the pulser. The mover needs two: x for the move and z for the turn that follows it.
        Say("pose {0}: mover {1:R} {2:R} turner {3:R} pulser {4:R} body {5:R} stopped {6:R} tweens {7}", frame,
            m_Mover->get_transform()->get_position().x, m_Mover->get_transform()->GetEulerDegrees().z,
            m_Turner->get_transform()->GetEulerDegrees().y, m_Pulser->get_transform()->get_localScale().x,
            m_Body->get_transform()->get_position().y, m_Stopped->get_transform()->get_position().x, Tweener::CountAll());
    }

    // The move's completion: a quarter turn about z from here.
    void MoverDone(System::Object* argument)
    {
        // The argument is the string "arrived" from the mover's table; logging it shows that it
        // came through with the message.
        Say("mover done at frame {0} with {1}", Time::get_frameCount(), argument);
        // The amount here is in whole turns, 0.25 x 360 = 90 degrees, whereas the turner's table
        // in StartTweens gives 90 directly in degrees.
        Tweener::TweenRotationTurns(m_Mover, Table({{Support::KeyAmount, VortanBoxValue(Vector3(0.0f, 0.0f, 0.25f))},
                                                    {Support::KeyDuration, VortanBoxValue(0.5f)},
                                                    {Support::KeyEaseCurve, System::String::New("linear")}}));
    }

    void TurnerDone() { Say("turner done at frame {0}", Time::get_frameCount()); }

private:
    static GameObject* Find(const char* name) { return GameObject::Find(System::String::New(name)); }

    // Builds a managed table from C++ pairs, turning each key into a managed string. Add is used
    // rather than assignment, and a .NET Hashtable refuses a key it already holds, so each key may
    // be listed only once in a call.
    Hashtable* Table(std::initializer_list<std::pair<const char*, System::Object*>> entries)
    {
        auto* table = VortanNew<Hashtable>();
        for (const auto& [key, value] : entries)
            table->Add(System::String::New(key), value);
        return table;
    }

    // Called once, from Update at kStartFrame. The tables box durations as an int, a double and
    // floats, and spell keys in different cases, so the reading of arguments is exercised along
    // with the motion.
    void StartTweens()
    {
        System::String* linear = System::String::New("linear");
        // The completion methods live on this object, not on the mover or turner, so the tables
        // name it as the host.
        GameObject* self = get_gameObject();
        Tweener::TweenPositionTo(m_Mover, Table({{"Position", VortanBoxValue(Vector3(3.0f, 0.0f, 0.0f))},
                                                 {"Time", VortanBoxValue(1.0f)},
                                                 {Support::KeyDuration, VortanBoxValue(1)},
                                                 {Support::KeyEaseCurve, linear},
                                                 {Support::KeyOnFinish, System::String::New("MoverDone")},
                                                 {"onfinishhost", self},
                                                 {"onfinishargument", System::String::New("arrived")}}));
        Tweener::TweenRotationAdd(m_Turner, Table({{Support::KeyAmount, VortanBoxValue(Vector3(0.0f, 90.0f, 0.0f))},
                                                   {Support::KeyDuration, VortanBoxValue(1.0)},
                                                   {Support::KeyEaseCurve, linear},
                                                   {Support::KeyOnFinish, System::String::New("TurnerDone")},
                                                   {"onfinishhost", self}}));
        // Ping-pong with half a second each way: the scale reaches 2 and returns, and with no stop
        // requested it keeps a tween alive in the count.
        Tweener::TweenScaleTo(m_Pulser, Table({{Support::KeyScale, VortanBoxValue(Vector3(2.0f, 2.0f, 2.0f))},
                                               {Support::KeyDuration, VortanBoxValue(0.5f)},
                                               {Support::KeyEaseCurve, linear},
                                               {Support::KeyRepeatMode, System::String::New("pingpong")}}));
        // An offset, not a destination: the body ends 2 units above wherever it started.
        Tweener::TweenPositionBy(m_Body, Table({{Support::KeyAmount, VortanBoxValue(Vector3(0.0f, 2.0f, 0.0f))},
                                                {Support::KeyDuration, VortanBoxValue(1.0f)},
                                                {Support::KeyEaseCurve, linear}}));
        Tweener::TweenPositionTo(m_Stopped, Table({{Support::KeyPosition, VortanBoxValue(Vector3(-3.0f, 0.0f, 0.0f))},
                                                   {Support::KeyDuration, VortanBoxValue(1.0f)},
                                                   {Support::KeyEaseCurve, linear}}));
        Tweener::ScreenFadeTo(1.0f, 1.0f);
        // Reads the Tweener on the body straight after the call above, so that call must have
        // attached the component already.
        Say("tweens started at frame {0}: {1}, body stepped in the fixed update {2}", Time::get_frameCount(), Tweener::CountAll(),
            m_Body->GetComponentOfType<Tweener>()->hasRigidBody);
    }

    GameObject* m_Mover = nullptr;
    GameObject* m_Turner = nullptr;
    GameObject* m_Pulser = nullptr;
    GameObject* m_Body = nullptr;
    GameObject* m_Stopped = nullptr;
};
} // namespace Game

VORTAN_CLASS_BEGIN(Game::TweenMotion, "GameTest.dll", "Game", "TweenMotion", kVortanTypeAttrPublic)
    VORTAN_METHOD(Start, kVortanMethodAttrPrivate);
    VORTAN_METHOD(Update, kVortanMethodAttrPrivate);
    VORTAN_METHOD(LateUpdate, kVortanMethodAttrPrivate);
    // StartTweens refers to this method and TurnerDone by name in a string, so a rename has to
    // change the string and the entry here together.
    VORTAN_METHOD(MoverDone, kVortanMethodAttrPublic);
    VORTAN_METHOD(TurnerDone, kVortanMethodAttrPublic);
VORTAN_CLASS_END()
