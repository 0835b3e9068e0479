// The game test's level-mechanisms recorder: logs, after every frame's updates, the player, the
// switch's bridge and a raised part, the sunk group, the swapped groups and their trigger, the
// pickup, the character's tag, the pivot marker with its flags and the key rotator; on its step
// frames it sends the marker the step message, as a level's script would.
#include <cstdint>

#include "Scripts/EngineApi/GameObject.h"
#include "Scripts/EngineApi/InputApi.h"
#include "Scripts/EngineApi/ScriptComponents.h"
#include "Scripts/EngineApi/Transform.h"
#include "Scripts/Game/Core/GameTexts.h"
#include "Scripts/Game/Mechanics/PivotRotator.h"
#include "Tests/Classes/GameTest/GameTestLog.h"

namespace Game
{
using namespace TavixEngine;

class MechanismsShow : public VortanBehaviour
{
    VORTAN_CLASS(MechanismsShow, VortanBehaviour)

public:
    static constexpr int32_t kFirstStepFrame = 280;
    static constexpr int32_t kStepInterval = 5;
    static constexpr int32_t kStepCount = 3;

    void Start()
    {
        for (int32_t i = 0; i < kWatchedCount; ++i)
            m_Watched[i] = GameObject::Find(System::String::New(kWatchedNames[i]));
    }

    void LateUpdate()
    {
        const int32_t frame = Time::get_frameCount();
        const int32_t sinceFirst = frame - kFirstStepFrame;
        if (sinceFirst >= 0 && sinceFirst % kStepInterval == 0 && sinceFirst / kStepInterval < kStepCount)
            m_Watched[kMarker]->SendMessage(System::String::New(Texts::kPivotStepMessage), nullptr, SendMessageOptions::RequireReceiver);
        const Vector3 player = At(kPlayer);
        const Vector3 in = At(kIncoming);
        const Vector3 marker = At(kMarker);
        const Vector3 key = At(kKey);
        PivotRotator* pivot = m_Watched[kMarker]->GetComponentOfType<PivotRotator>();
        Say("mechanisms {0}: player {1:R} {2:R} bridge {3:R} part {4:R} sunk {5:R} out {6} swap {7} in {8:R} {9:R} {10:R} pickup {11} tag {12} "
            "marker {13:R} {14:R} {15:R} {16} {17} key {18:R} {19:R} {20:R}",
            frame, player.x, player.z, At(kBridge).y, At(kPart).y, At(kSunk).y, Alive(kOutgoing), Alive(kSwap), in.x, in.y, in.z,
            Alive(kPickup), m_Watched[kPlayer]->get_tag(), marker.x, marker.y, marker.z, pivot->checkX ? 1 : 0, pivot->checkY ? 1 : 0,
            key.x, key.y, key.z);
    }

private:
    enum Watched : int32_t
    {
        kPlayer,
        kBridge,
        kPart,
        kSunk,
        kOutgoing,
        kSwap,
        kIncoming,
        kPickup,
        kMarker,
        kKey,
        kWatchedCount
    };
    static constexpr const char* kWatchedNames[kWatchedCount] = {"Player", "Bridge", "Part A", "Sink Group", "Outgoing",
                                                                 "Swap Trigger", "Incoming", "Pickup", "Marker", "Key Rotator"};

    Vector3 At(Watched which) { return Object::IsAlive(m_Watched[which]) ? m_Watched[which]->get_transform()->get_position() : Vector3::Zero(); }
    int32_t Alive(Watched which) { return Object::IsAlive(m_Watched[which]) ? 1 : 0; }

    GameObject* m_Watched[kWatchedCount] = {};
};
} // namespace Game

VORTAN_CLASS_BEGIN(Game::MechanismsShow, "GameTest.dll", "Game", "MechanismsShow", kVortanTypeAttrPublic)
    VORTAN_METHOD(Start, kVortanMethodAttrPrivate);
    VORTAN_METHOD(LateUpdate, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()
