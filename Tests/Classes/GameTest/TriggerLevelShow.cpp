// The game test's trigger-level recorder: logs each start of the level, then after every frame's
// updates the character's place and tap flags, the dropped objects' heights, whether the named
// piece still exists, the signal lamp, the chain links' scales and where the dock's carrier hangs;
// each start also counts the persistent objects.
#include <cstdint>

#include "Scripts/EngineApi/GameObject.h"
#include "Scripts/EngineApi/InputApi.h"
#include "Scripts/EngineApi/ScriptComponents.h"
#include "Scripts/EngineApi/Transform.h"
#include "Scripts/Game/Mechanics/SmallLevelComponents.h"
#include "Scripts/Game/TapToMove/TapRaycastController.h"
#include "Tests/Classes/GameTest/GameTestLog.h"

namespace Game
{
using namespace TavixEngine;

class TriggerLevelShow : public VortanBehaviour
{
    VORTAN_CLASS(TriggerLevelShow, VortanBehaviour)

public:
    void Start()
    {
        for (int32_t i = 0; i < kWatchedCount; ++i)
            m_Watched[i] = GameObject::Find(System::String::New(kWatchedNames[i]));
        // The lamp starts hidden, out of reach of a search by name: its holder shows where it is.
        m_Watched[kLamp] = m_Watched[kLamp]->get_transform()->GetChild(0)->get_gameObject();
        // Each load of the level keeps one more of its persistent objects.
        Say("trigger level start at frame {0} with {1} kept, {2} tap controllers", Time::get_frameCount(),
            Object::FindObjectsOfType(TypeArgument<PersistentObject>())->Length(),
            Object::FindObjectsOfType(TypeArgument<TapRaycastController>())->Length());
    }

    void LateUpdate()
    {
        GameObject* character = m_Watched[kCharacter];
        auto* controller = character->GetComponentOfType<TapRaycastController>();
        const Vector3 at = character->get_transform()->get_position();
        Transform* carrierParent = m_Watched[kCarrier]->get_transform()->GetParent();
        Say("triggers {0}: at {1:R} taps {2} {3} drops {4:R} {5:R} {6:R} dissolving {7} lamp {8} links {9:R} {10:R} {11:R} carrier {12} {13:R}",
            Time::get_frameCount(), at.z, controller->inputEnabled ? 1 : 0, controller->ready ? 1 : 0, HeightOf(kDropA), HeightOf(kDropB),
            HeightOf(kDropC), Object::IsAlive(m_Watched[kDissolving]) ? 1 : 0, m_Watched[kLamp]->get_activeSelf() ? 1 : 0, ScaleOf(kLinkA),
            ScaleOf(kLinkB), ScaleOf(kLinkC), carrierParent != nullptr ? carrierParent->get_gameObject()->get_name() : System::String::New("none"),
            HeightOf(kCarrier));
    }

private:
    enum Watched : int32_t
    {
        kCharacter,
        kDropA,
        kDropB,
        kDropC,
        kDissolving,
        kLamp,
        kLinkA,
        kLinkB,
        kLinkC,
        kCarrier,
        kWatchedCount
    };
    static constexpr const char* kWatchedNames[kWatchedCount] = {"Character", "Drop A", "Drop B", "Drop C", "Dissolving Piece",
                                                                 "Lamp Holder", "Link A", "Link B", "Link C", "Carrier"};

    float HeightOf(Watched which) { return m_Watched[which]->get_transform()->get_position().y; }
    float ScaleOf(Watched which) { return m_Watched[which]->get_transform()->get_localScale().x; }

    GameObject* m_Watched[kWatchedCount] = {};
};
} // namespace Game

VORTAN_CLASS_BEGIN(Game::TriggerLevelShow, "GameTest.dll", "Game", "TriggerLevelShow", kVortanTypeAttrPublic)
    VORTAN_METHOD(Start, kVortanMethodAttrPrivate);
    VORTAN_METHOD(LateUpdate, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()
