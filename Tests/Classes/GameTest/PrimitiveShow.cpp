// A script of the game test's image that builds the six primitives in its Start, two columns of three
// in front of the camera, as a script that needs a quick shape writes it.
#include <cstdint>

#include "Scripts/EngineApi/GameObject.h"
#include "Scripts/EngineApi/Logging.h"
#include "Scripts/EngineApi/ScriptComponents.h"
#include "Scripts/EngineApi/Transform.h"

namespace Game
{
using namespace TavixEngine;

class PrimitiveShow : public VortanBehaviour
{
    VORTAN_CLASS(PrimitiveShow, VortanBehaviour)

public:
    void Start()
    {
        constexpr float kColumn = 1.4f;
        constexpr float kRow = 3.0f;
        constexpr float kPlaneScale = 0.1f; // the plane is ten units wide
        for (int32_t type = 0; type < 6; ++type)
        {
            GameObject* shape = GameObject::CreatePrimitive(static_cast<PrimitiveType>(type));
            Transform* transform = shape->get_transform();
            transform->set_position(Vector3(type % 2 == 0 ? -kColumn : kColumn, kRow * static_cast<float>(1 - type / 2), 0.0f));
            if (static_cast<PrimitiveType>(type) == PrimitiveType::Plane)
            {
                // Lying in xz it faces up: turned to face the camera.
                transform->set_localScale(Vector3(kPlaneScale, kPlaneScale, kPlaneScale));
                transform->SetEulerDegrees(Vector3(-90.0f, 0.0f, 0.0f));
            }
        }
        Debug::Log(System::String::New("primitives made"));
    }
};
} // namespace Game

VORTAN_CLASS_BEGIN(Game::PrimitiveShow, "GameTest.dll", "Game", "PrimitiveShow", kVortanTypeAttrPublic)
    VORTAN_METHOD(Start, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()
