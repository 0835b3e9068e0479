// The game test's navigation scenes' reporter: logs which build index is active when its scene starts
// and every tenth frame after, with the turn of the scene's wheel and whether its zone is occupied
// when the scene has them.
#include <cstdint>

#include "Scripts/EngineApi/Application.h"
#include "Scripts/EngineApi/GameObject.h"
#include "Scripts/EngineApi/InputApi.h"
#include "Scripts/EngineApi/ScriptComponents.h"
#include "Scripts/EngineApi/Transform.h"
#include "Scripts/Game/TriggerOccupancyTracker.h"
#include "Tests/Classes/GameTest/GameTestLog.h"

namespace Game
{
using namespace TavixEngine;

class SceneReport : public VortanBehaviour
{
    VORTAN_CLASS(SceneReport, VortanBehaviour)

public:
    static constexpr int32_t kEvery = 10;

    void Start()
    {
        m_Wheel = GameObject::Find(System::String::New("Wheel"));
        GameObject* zone = GameObject::Find(System::String::New("Zone"));
        m_Zone = Object::IsAlive(zone) ? zone->GetComponentOfType<TriggerOccupancyTracker>() : nullptr;
        Say("scene {0} started at frame {1}", Application::GetActiveSceneIndex(), Time::get_frameCount());
    }

    void LateUpdate()
    {
        const int32_t frame = Time::get_frameCount();
        if (Object::IsAlive(m_Zone) && m_Zone->occupied != m_WasOccupied)
        {
            m_WasOccupied = m_Zone->occupied;
            Say("zone occupied {0} at frame {1} with {2} inside", m_WasOccupied, frame, m_Zone->occupants->get_Count());
        }
        if (frame % kEvery != 0)
            return;
        const float wheel = Object::IsAlive(m_Wheel) ? m_Wheel->get_transform()->GetEulerDegrees().y : 0.0f;
        Say("scene {0} at frame {1}: wheel {2:R}", Application::GetActiveSceneIndex(), frame, wheel);
    }

private:
    GameObject* m_Wheel = nullptr;
    TriggerOccupancyTracker* m_Zone = nullptr;
    bool m_WasOccupied = false;
};
} // namespace Game

VORTAN_CLASS_BEGIN(Game::SceneReport, "GameTest.dll", "Game", "SceneReport", kVortanTypeAttrPublic)
    VORTAN_METHOD(Start, kVortanMethodAttrPrivate);
    VORTAN_METHOD(LateUpdate, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()
