// The tap-pick probe: on each press it casts the main camera's ray through the pointer and logs the
// name of the collider's object it hits, the road the game's own pick takes.
#include <cstdint>

#include "Scripts/EngineApi/GameObject.h"
#include "Scripts/EngineApi/InputApi.h"
#include "Scripts/EngineApi/Physics.h"
#include "Scripts/EngineApi/PhysicsComponents.h"
#include "Scripts/EngineApi/Rendering/Camera.h"
#include "Scripts/EngineApi/ScriptComponents.h"
#include "Tests/Classes/GameTest/GameTestLog.h"

namespace Game
{
using namespace TavixEngine;

class TapPickProbe : public VortanBehaviour
{
    VORTAN_CLASS(TapPickProbe, VortanBehaviour)

public:
    void Update()
    {
        ++m_Frames;
        if (!Input::GetMouseButtonDown(0))
            return;
        Camera* camera = Camera::get_main();
        if (camera == nullptr)
        {
            Say("tap pick without a main camera at frame {0}", m_Frames);
            return;
        }
        const Ray ray = camera->ScreenPointToRay(Input::get_mousePosition());
        RaycastHit hit;
        if (Physics::Raycast(ray, hit))
            Say("tap picked {0} at frame {1}", hit.GetCollider()->get_gameObject()->get_name(), m_Frames);
        else
            Say("tap picked nothing at frame {0}", m_Frames);
    }

    int32_t m_Frames = 0;
};
} // namespace Game

VORTAN_CLASS_BEGIN(Game::TapPickProbe, "GameTest.dll", "Game", "TapPickProbe", kVortanTypeAttrPublic)
    VORTAN_FIELD(m_Frames, kVortanFieldAttrPrivate);
    VORTAN_METHOD(Update, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()
