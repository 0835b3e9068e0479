// The game test's tween scene behaviour: it queues a table on "Tweened" as a creator does and reports
// what the woken component read, walks "Walker" along a four-point path one thirtieth per frame, and
// raises the screen-fade overlay to full and then half opacity for the screenshots, then removes it
// and makes it again.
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

class TweenDemo : public VortanBehaviour
{
    VORTAN_CLASS(TweenDemo, VortanBehaviour)

public:
    static constexpr int32_t kPathFrames = 30;
    static constexpr int32_t kReportEvery = 10;
    static constexpr int32_t kOpaqueFrom = 5;      // engine frames of the full-opacity overlay
    static constexpr int32_t kHalfFrom = 20;       // and of the half-opacity one
    static constexpr int32_t kRemoveAt = 32;       // the overlay is removed, then made again a frame later

    void Start()
    {
        GameObject* tweened = GameObject::Find(System::String::New("Tweened"));
        // Mixed-case keys and an int and a double, as a caller writes them.
        auto* items = System::ArrayOf<System::Object*>::New(12);
        System::Object* const entries[] = {
            System::String::New("Duration"), VortanBoxValue<int32_t>(2),
            System::String::New("DELAY"), VortanBoxValue<double>(0.5),
            System::String::New(Support::KeyEaseCurve), System::String::New("bounceOut"),
            System::String::New(Support::KeyRepeatMode), System::String::New("PINGPONG"),
            System::String::New(Support::KeyCoordFrame), System::String::New("world"),
            System::String::New("Local"), VortanBoxValue(true),
        };
        for (int32_t i = 0; i < 12; ++i)
            items->Data()[i] = entries[i];
        Tweener::QueueAndAttach(tweened, Tweener::NormaliseArguments(Tweener::MakeArguments(items)));
        Tweener* tween = tweened->GetComponentOfType<Tweener>();
        Say("tween read: duration {0}, delay {1}, easing {2}, repeat {3}, frame {4}, local {5}", tween->duration, tween->startDelay,
            static_cast<int32_t>(tween->easeCurve), static_cast<int32_t>(tween->repeatMode), static_cast<int32_t>(tween->coordFrame),
            tween->useLocal);

        m_Path = Support::Vector3Array::New(4);
        m_Path->Data()[0] = Vector3(-2.0f, 0.0f, 0.0f);
        m_Path->Data()[1] = Vector3(0.0f, 1.5f, 0.5f);
        m_Path->Data()[2] = Vector3(1.0f, -1.0f, 2.0f);
        m_Path->Data()[3] = Vector3(3.0f, 0.5f, -1.0f);
        m_Walker = GameObject::Find(System::String::New("Walker"));
        m_Overlay = Tweener::AddScreenFade();
        Say("overlay {0}", m_Overlay->get_name());
    }

    void Update()
    {
        if (m_Step <= kPathFrames)
        {
            Tweener::PlaceOnPath(m_Walker, m_Path, static_cast<float>(m_Step) / static_cast<float>(kPathFrames));
            if (m_Step % kReportEvery == 0)
            {
                const Vector3 at = m_Walker->get_transform()->get_position();
                Say("path frame {0}: {1:R} {2:R} {3:R}", m_Step, at.x, at.y, at.z);
            }
        }
        ++m_Step;

        const int32_t frame = Time::get_frameCount();
        if (frame == kRemoveAt)
        {
            Tweener::RemoveScreenFade();
            Say("overlay removed, still there this frame {0}", Object::IsAlive(Tweener::screenFadeObject));
            return;
        }
        if (frame == kRemoveAt + 1)
        {
            const bool gone = !Object::IsAlive(Tweener::screenFadeObject);
            m_Overlay = Tweener::AddScreenFade();
            Say("overlay gone {0}, made again {1}", gone, Object::IsAlive(m_Overlay));
            return;
        }
        const float opacity = frame >= kHalfFrom ? 0.5f : frame >= kOpaqueFrom ? 1.0f : 0.0f;
        if (opacity != m_Opacity)
        {
            m_Opacity = opacity;
            m_Overlay->GetComponentOfType<GUITexture>()->set_color(Color(0.5f, 0.5f, 0.5f, opacity));
            Say("overlay opacity {0} at frame {1}", opacity, frame);
        }
    }

    Support::Vector3Array* m_Path = nullptr;
    GameObject* m_Walker = nullptr;
    GameObject* m_Overlay = nullptr;
    int32_t m_Step = 0;
    float m_Opacity = 0.0f;
};
} // namespace Game

VORTAN_CLASS_BEGIN(Game::TweenDemo, "GameTest.dll", "Game", "TweenDemo", kVortanTypeAttrPublic)
    VORTAN_METHOD(Start, kVortanMethodAttrPrivate);
    VORTAN_METHOD(Update, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()
