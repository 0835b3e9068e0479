// The game test's navigation scenes' reporter: logs which build index is active when its scene starts
// and every tenth frame after, with the turn of the scene's wheel, the depth of its pad and the state
// of the pad's pop-up, and whether its zone is occupied, when the scene has them.
#include <cstdint>

#include "Scripts/EngineApi/Application.h"
#include "Scripts/EngineApi/GameObject.h"
#include "Scripts/EngineApi/InputApi.h"
#include "Scripts/EngineApi/ScriptComponents.h"
#include "Scripts/EngineApi/Transform.h"
#include "Scripts/Game/Mechanics/TriggerOccupancyTracker.h"
#include "Scripts/Game/Mechanics/TriggerPopup.h"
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
        m_Pad = GameObject::Find(System::String::New("Pad"));
        TriggerPopup* popup = Object::IsAlive(m_Pad) ? m_Pad->GetComponentOfType<TriggerPopup>() : nullptr;
        m_Sign = Object::IsAlive(popup) ? popup->popupObject : nullptr;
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
        if (Object::IsAlive(m_Pad) && Object::IsAlive(m_Sign))
            Say("pad at frame {0}: depth {1:R} sign {2} {3:R}", frame, m_Pad->get_transform()->get_localScale().z, m_Sign->get_activeSelf(),
                m_Sign->get_transform()->get_localScale().y);
    }

private:
    GameObject* m_Wheel = nullptr;
    GameObject* m_Pad = nullptr;
    GameObject* m_Sign = nullptr; // the pad's pop-up
    TriggerOccupancyTracker* m_Zone = nullptr;
    bool m_WasOccupied = false;
};
} // namespace Game

VORTAN_CLASS_BEGIN(Game::SceneReport, "GameTest.dll", "Game", "SceneReport", kVortanTypeAttrPublic)
    VORTAN_METHOD(Start, kVortanMethodAttrPrivate);
    VORTAN_METHOD(LateUpdate, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()
