// The game test's drag-turn scene probe: counts the drag controller's hub messages with their frames,
// starts the walker's automatic-turn setup at a frame the scene names, and reports the board after
// the updates of the frames it names: every piece's position and angles, the character's tap flags
// and the tint object's colour.
#include <cstdint>

#include "Scripts/EngineApi/GameObject.h"
#include "Scripts/EngineApi/InputApi.h"
#include "Scripts/EngineApi/Material.h"
#include "Scripts/EngineApi/Rendering/Renderer.h"
#include "Scripts/EngineApi/ScriptComponents.h"
#include "Scripts/EngineApi/Transform.h"
#include "Scripts/Game/Core/GameTexts.h"
#include "Scripts/Game/Core/MessageHub.h"
#include "Scripts/Game/TapToMove/TaggedParentSwapper.h"
#include "Scripts/Game/TapToMove/TapRaycastController.h"
#include "Tests/Classes/GameTest/GameTestLog.h"

namespace Game
{
using namespace TavixEngine;

// Scene-set frame numbers steer this probe: Update acts on one of them, LateUpdate on the other
// two. Start subscribes it to the message hub, and the registration after the class ties the two
// message names to TurnStarted and TurnFinished. The handlers and the reports write to the same
// log through Say, so the order of its lines shows where a turn began and ended relative to the
// reported board.
class DragTurnShow : public VortanBehaviour
{
    VORTAN_CLASS(DragTurnShow, VortanBehaviour)

public:
    void Start()
    {
        MessageHub* hub = MessageHub::GetInstance();
        hub->AddObserver(this, System::String::New(Texts::kTurnStartedMessage));
        hub->AddObserver(this, System::String::New(Texts::kTurnFinishedMessage));
    }

    void Update()
    {
        // Equality, not a threshold, makes this a single shot: later frames do not start the
        // sequence again.
        if (Time::get_frameCount() != autoTurnFrame)
            return;
        GameObject* walker = GameObject::Find(System::String::New("Walker"));
        auto* swapper = VortanNotNull(walker->GetComponentOfType<TaggedParentSwapper>());
        // The swapper both makes the sequence and is the behaviour it is started on, so the
        // coroutine belongs to the walker's component and not to this probe.
        swapper->StartCoroutine_Auto(swapper->StartSequenceA());
        Say("auto turn set up at frame {0}", Time::get_frameCount());
    }

    void LateUpdate()
    {
        const int32_t frame = Time::get_frameCount();
        // The middle frame logs the tint alone, the report frame everything. With midFrame 40 and
        // reportFrame 60, frame 40 gives one line, and frame 60 gives the tint, the taps and a
        // line for each piece.
        if (frame != reportFrame && frame != midFrame)
            return;
        const Color tint = VortanNotNull(GameObject::Find(System::String::New("Tint"))->GetComponentOfType<Renderer>())->get_material()->GetColorByName(
            System::String::New("_Color"));
        // The R format writes floats so that they read back unchanged, which keeps small
        // differences between runs visible.
        Say("tint at frame {0}: {1:R} {2:R} {3:R}", frame, tint.r, tint.g, tint.b);
        if (frame != reportFrame)
            return;
        GameObject* character = GameObject::FindWithTag(System::String::New(Texts::kCharacterTag));
        auto* taps = VortanNotNull(character->GetComponentOfType<TapRaycastController>());
        Say("taps at frame {0}: {1} {2}", frame, taps->inputEnabled, taps->ready);
        System::ArrayOf<GameObject*>* pieces = GameObject::FindGameObjectsWithTag(System::String::New(Texts::kPieceTag));
        for (GameObject* piece : *pieces)
        {
            Transform* t = piece->get_transform();
            const Vector3 p = t->get_position();
            const Vector3 e = t->GetEulerDegrees();
            // The parent's name closes the line because position and angles alone do not tell
            // which object holds the piece. Tagged pieces are expected to have a parent.
            Say("piece {0} at {1:R} {2:R} {3:R} angles {4:R} {5:R} {6:R} under {7}", piece->get_name(), p.x, p.y, p.z, e.x, e.y, e.z,
                t->GetParent()->get_gameObject()->get_name());
        }
    }

    void TurnStarted() { Say("turn started at frame {0}", Time::get_frameCount()); }
    void TurnFinished() { Say("turn finished at frame {0}", Time::get_frameCount()); }

    int32_t autoTurnFrame = 0;
    int32_t midFrame = 0;
    int32_t reportFrame = 0;
};
} // namespace Game

VORTAN_CLASS_BEGIN(Game::DragTurnShow, "GameTest.dll", "Game", "DragTurnShow", kVortanTypeAttrPublic)
    VORTAN_FIELD(autoTurnFrame, kVortanFieldAttrPublic);
    VORTAN_FIELD(midFrame, kVortanFieldAttrPublic);
    VORTAN_FIELD(reportFrame, kVortanFieldAttrPublic);
    VORTAN_METHOD(Start, kVortanMethodAttrPrivate);
    VORTAN_METHOD(Update, kVortanMethodAttrPrivate);
    VORTAN_METHOD(LateUpdate, kVortanMethodAttrPrivate);
    // Bound under the message's text, not the C++ name, so the string passed to AddObserver and
    // the registered method name come from one constant.
    VORTAN_METHOD_NAMED(TurnStarted, Game::Texts::kTurnStartedMessage, kVortanMethodAttrPublic);
    VORTAN_METHOD_NAMED(TurnFinished, Game::Texts::kTurnFinishedMessage, kVortanMethodAttrPublic);
VORTAN_CLASS_END()
