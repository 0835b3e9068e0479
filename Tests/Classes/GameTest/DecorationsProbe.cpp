// The decoration scene's probe: logs the active build index when its scene starts, the terrain's cube
// count, and the target counter's marks; from frame 30 it sends the target-done message to the
// counter every ten frames, as the targets do, logging the marks and the completion objects after each.
#include <cstdint>

#include "Scripts/EngineApi/Application.h"
#include "Scripts/EngineApi/GameObject.h"
#include "Scripts/EngineApi/InputApi.h"
#include "Scripts/EngineApi/ScriptComponents.h"
#include "Scripts/EngineApi/Transform.h"
#include "Scripts/Game/Core/GameTexts.h"
#include "Scripts/Game/Goals/TargetCounter.h"
#include "Scripts/UI/Core/Text.h"
#include "Tests/Classes/GameTest/GameTestLog.h"

namespace Game
{
using namespace TavixEngine;

class DecorationsProbe : public VortanBehaviour
{
    VORTAN_CLASS(DecorationsProbe, VortanBehaviour)

public:
    static constexpr int32_t kFirstDone = 30;
    static constexpr int32_t kDoneEvery = 10;
    static constexpr int32_t kDoneCount = 5;

    void Start() { Say("scene {0} started at frame {1}", Application::GetActiveSceneIndex(), Time::get_frameCount()); }

    void LateUpdate()
    {
        const int32_t frame = Time::get_frameCount();
        GameObject* counterObject = GameObject::Find(System::String::New("Counter"));
        if (!Object::IsAlive(counterObject))
            return;
        auto* counter = counterObject->GetComponentOfType<TargetCounter>();
        if (frame == 2)
        {
            GameObject* grid = GameObject::Find(System::String::New(Texts::kGridContainerName));
            Say("cubes {0}", Object::IsAlive(grid) ? grid->get_transform()->get_childCount() : -1);
            Report(counter);
        }
        if (frame >= kFirstDone && frame < kFirstDone + kDoneEvery * kDoneCount && (frame - kFirstDone) % kDoneEvery == 0)
        {
            counterObject->SendMessage(System::String::New(Texts::kTargetDoneMessage), nullptr, SendMessageOptions::RequireReceiver);
            Report(counter);
        }
    }

private:
    static void Report(TargetCounter* counter)
    {
        GameObject* done = GameObject::Find(System::String::New("Done"));
        Say("marks '{0}' remaining {1} size {2} done {3}", counter->markText->GetContent(), counter->remaining, counter->markText->GetPointSize(),
            Object::IsAlive(done));
    }
};
} // namespace Game

VORTAN_CLASS_BEGIN(Game::DecorationsProbe, "GameTest.dll", "Game", "DecorationsProbe", kVortanTypeAttrPublic)
    VORTAN_METHOD(Start, kVortanMethodAttrPrivate);
    VORTAN_METHOD(LateUpdate, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()
