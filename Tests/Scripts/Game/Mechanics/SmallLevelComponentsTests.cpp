/*
 * Exercises small level components mostly in isolation: one that destroys itself together with a
 * contact of a given name, one that switches a box collider off while a turn runs, and one that
 * registers its object to outlive scene loads. Contacts and hub messages stand in for play in the
 * first fixture. The second repeats the collider switch on the drag board, where a real drag
 * rotator posts the turn messages. Components that register in Start need a frame before they
 * react.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "Runtime/Serialization/Persistence/RuntimeSceneManager.h"
#include "Scripts/Game/Turning/DragRotatorA.h"
#include "Scripts/Game/Mechanics/SmallLevelComponents.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Scripts/EngineApi/EngineApiObjects.h"
#include "Tests/Scripts/Game/Turning/DragBoardScene.h"
#include "Tests/Scripts/Game/Mechanics/LevelTriggerProbes.h"
#include "Tests/Scripts/Game/Mechanics/MechanicsFixtures.h"

using namespace TapToMoveTests;
using EngineApiTests::Raised;
namespace Api = TavixEngine;
namespace Texts = Game::Texts;

namespace
{
class SmallLevelComponentsTest : public TapToMoveScene
{
public:
    // Posts with a null object, so the tests that use it show that the switch reacts to the
    // message text alone.
    void Post(const char* message) { Game::MessageHub::GetInstance()->Post(nullptr, System::String::New(message)); }

    LogCapture m_Log;
};
} // namespace

TEST_F(SmallLevelComponentsTest, TheDestroyerTakesOnlyTheNamedContactWithIt)
{
    for (const char* name : {"Passer-by", Texts::kContactName})
    {
        SCOPED_TRACE(name);
        // Compared as strings, because comparing the two char pointers would test addresses and
        // not the text.
        const bool named = std::string(name) == Texts::kContactName;
        Api::GameObject* destroyer = Object("Destroyer", {"BoxCollider"});
        MakeTrigger(destroyer);
        destroyer->AddComponentOfType<Game::NamedContactDestroyer>();
        Api::GameObject* toucher = Object(name);
        MakeToucher(toucher);
        Touch(toucher, destroyer);
        Frame(); // what was destroyed goes
        // Both go or both stay: the named contact takes the destroyer with it, and any other name
        // leaves the pair alive.
        EXPECT_EQ(Api::Object::IsAlive(toucher), !named);
        EXPECT_EQ(Api::Object::IsAlive(destroyer), !named);
    }
    // Called directly, as a physics contact would not deliver a null collider.
    auto* destroyer = Object("Destroyer", {"BoxCollider"})->AddComponentOfType<Game::NamedContactDestroyer>();
    EXPECT_EQ(Raised([&] { destroyer->OnContact(nullptr); }), kNullReference);
}

TEST_F(SmallLevelComponentsTest, TheBoxColliderIsOffFromATurnsStartUntilSomeTurnFinishes)
{
    Api::GameObject* piece = Object("Piece", {"BoxCollider"});
    piece->AddComponentOfType<Game::TurnColliderSwitch>();
    Frame(); // Start registers with the hub
    auto on = [&] { return NativeCollider(piece)->GetEnabled(); };

    // A drag in a dead zone posts the turn-started message on each of its frames and never finishes.
    for (int frame = 0; frame < 3; ++frame)
    {
        Post(Texts::kTurnStartedMessage);
        Frame();
    }
    EXPECT_FALSE(on());
    // The switch logs a start message even when the collider is already off, hence three lines for
    // three posts.
    EXPECT_EQ(m_Log.CountContaining(Texts::kTurnStartedMessage), 3u);
    // Time alone must not bring the collider back; only a finish message does.
    FramesFor(1.0);
    EXPECT_FALSE(on());

    Post(Texts::kTurnStartedMessage); // a later turn
    Post(Texts::kTurnFinishedMessage);
    // Read with no frame in between, so the hub has to deliver within Post. Four starts are undone
    // by a single finish: the switch holds a state and does not count turns.
    EXPECT_TRUE(on());
    EXPECT_EQ(m_Log.CountContaining(Texts::kColliderOnText), 1u);
}

TEST_F(SmallLevelComponentsTest, WithoutABoxColliderTheSwitchFailsAndLeavesTheColliderAlone)
{
    Api::GameObject* piece = Object("Round Piece", {"SphereCollider"});
    auto* colliderSwitch = piece->AddComponentOfType<Game::TurnColliderSwitch>();
    Frame();
    // The handler is called directly so that its exception reaches Raised. A sphere collider does
    // not count as a box collider, and it must stay enabled.
    EXPECT_EQ(Raised([&] { colliderSwitch->OnTurnStarted(); }), kNullReference);
    EXPECT_TRUE(NativeCollider(piece)->GetEnabled());
}

TEST_F(SmallLevelComponentsTest, APersistentObjectIsKeptAcrossSceneLoads)
{
    RuntimeSceneManager* scenes = GetRuntimeSceneManager();
    ASSERT_NE(scenes, nullptr);
    Api::GameObject* kept = Object("Kept");
    kept->AddComponentOfType<Game::PersistentObject>();
    // The scene manager lists native instance IDs, so the script object is first resolved to its
    // native counterpart.
    const int32_t id = static_cast<GameObject*>(ScriptingObjectToNative(kept))->GetInstanceID();
    auto listed = [&] {
        const auto& ids = scenes->GetDontDestroyOnLoadIDs();
        return std::find(ids.begin(), ids.end(), id) != ids.end();
    };
    // Adding the component is not enough; the registration happens in Start, on the next frame.
    EXPECT_FALSE(listed());
    Frame(); // Start
    EXPECT_TRUE(listed());
}

namespace
{
// The drag board with its drag controller; a piece away from the dragged corner carries the switch.
class TurnColliderSwitchDragTest : public DragTurnTests::DragBoardScene
{
public:
    void SetUp() override
    {
        DragBoardScene::SetUp();
        Api::GameObject* holder = Object("Rotator", {"AudioSource"});
        // The rotator's holder hangs under the board it turns, and its sounds sit on a separate
        // object with two sources.
        holder->get_transform()->SetParentKeepWorld(m_Board->get_transform());
        auto* rotator = holder->AddComponentOfType<Game::DragRotatorA>();
        rotator->soundHolder = Object("Sounds", {"AudioSource", "AudioSource"});
        // The mask is a bit set, so the layer number has to be shifted into its bit position.
        rotator->pickMask = Api::LayerMask(1 << Texts::kTileLayer);
        m_Switched = m_Pieces[0][0][0]->get_gameObject();
        m_Switched->AddComponentOfType<Game::TurnColliderSwitch>();
        Frame(); // Start
    }
    // A drag onto the corner piece (1, 1, 1) from the given direction, held for three frames.
    void DragFrom(float angle)
    {
        // The drag ends on the same spot whatever the angle, so the direction of approach is the
        // one thing that differs between two drags.
        const Vector2f to = Over(1.0f, 1.0f);
        Press(From(to, angle, 20.0f));
        Hold(to, Vector2f(-10.0f, 0.0f), 3);
        ReleaseAndSettle();
    }
    bool SwitchedOn() { return NativeCollider(m_Switched)->GetEnabled(); }

    Api::GameObject* m_Switched = nullptr;
};
} // namespace

TEST_F(TurnColliderSwitchDragTest, ADeadZoneDragLeavesTheColliderOffUntilALaterTurnFinishes)
{
    DragFrom(90.0f); // a dead sector: turn-started on each held frame, no finish
    EXPECT_FALSE(SwitchedOn());
    // Shows that the collider is off because the drag really ended without a finish, not because a
    // finish was missed.
    EXPECT_EQ(m_Tally->finished, 0);
    DragFrom(120.0f);
    EXPECT_EQ(m_Tally->finished, 1);
    EXPECT_TRUE(SwitchedOn());
}
