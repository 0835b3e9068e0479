#include <gtest/gtest.h>

#include <cmath>

#include "Scripts/EngineApi/Quaternion.h"
#include "Scripts/Game/Turning/DragRotatorB.h"
#include "Scripts/Game/Turning/DragTurnRules.h"
#include "Scripts/Game/Turning/PieceGroups.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Scripts/Game/Turning/DragBoardScene.h"

using namespace DragTurnTests;
using Game::DragRotatorB;
namespace Api = TavixEngine;
namespace Texts = Game::Texts;

namespace
{
constexpr int kGroupSize = 3;

// Two groups of three pieces in a row along x on z = 0, sharing their z slice: A around the origin,
// B around (4, 0, 0). The character stands on A's middle piece; one spread target sits two units
// behind the origin under a holder and a pivot.
class DragRotatorBTest : public DragBoardScene
{
public:
    void SetUp() override
    {
        m_BuildsCube = false;
        DragBoardScene::SetUp();
        m_GroupA = Group("Group A", 0.0f, m_A);
        m_GroupB = Group("Group B", 4.0f, m_B);
        MakeCharacter(m_A[1]);

        Api::GameObject* spreadPivot = Object("Spread Pivot");
        Api::GameObject* holder = Object("Spread Holder");
        holder->get_transform()->SetParentKeepWorld(spreadPivot->get_transform());
        m_Target = Object("Spread Target", {}, Vector3f(0.0f, 0.0f, -2.0f));
        m_Target->get_transform()->SetParentKeepWorld(holder->get_transform());
        m_Home = m_Target->AddComponentOfType<Game::PivotHomeOffset>();

        Api::GameObject* rotatorObject = Object("Rotator", {"AudioSource"});
        rotatorObject->get_transform()->SetParentKeepWorld(m_Board->get_transform());
        m_Rotator = rotatorObject->AddComponentOfType<DragRotatorB>();
        m_Rotator->soundHolder = Object("Sounds", {"AudioSource"});
        m_Rotator->pickMask = Api::LayerMask(1 << Texts::kTileLayer);
        m_Rotator->spreadTargets = System::ArrayOf<Api::Component*>::New(1);
        m_Rotator->spreadTargets->Data()[0] = m_Target->get_transform();
        Frame(); // Awake and Start
    }

    Api::Transform* Group(const char* name, float centreX, Api::Transform* (&pieces)[kGroupSize])
    {
        Api::GameObject* group = Object(name, {}, Vector3f(centreX, 0.0f, 0.0f));
        group->get_transform()->SetParentKeepWorld(m_Board->get_transform());
        for (int i = 0; i < kGroupSize; ++i)
        {
            Api::GameObject* piece = Piece(centreX + i - 1.0f, 0.0f, 0.0f);
            piece->get_transform()->SetParentKeepWorld(group->get_transform());
            piece->AddComponentOfType<Game::ParentCache>();
            pieces[i] = piece->get_transform();
        }
        return group->get_transform();
    }

    // Group A turned by `turn` degrees about the axis through its centre; group B as it was.
    void ExpectGroupATurned(Api::Vector3 axis, float turn)
    {
        const Api::Quaternion q = Api::Quaternion::AngleAxis(turn, axis);
        for (int i = 0; i < kGroupSize; ++i)
        {
            SCOPED_TRACE(i);
            const Api::Vector3 startA(i - 1.0f, 0.0f, 0.0f);
            EXPECT_EQ(m_A[i]->GetParent(), m_GroupA);
            EXPECT_TRUE(OnQuarterTurns(m_A[i]->GetEulerDegrees()));
            EXPECT_NEAR(Api::Vector3::Magnitude(m_A[i]->get_position() - Api::Quaternion::RotateVector(q, startA)), 0.0f, kEpsilon);
            EXPECT_EQ(m_B[i]->GetParent(), m_GroupB);
            EXPECT_NEAR(Api::Vector3::Magnitude(m_B[i]->get_position() - Api::Vector3(i + 3.0f, 0.0f, 0.0f)), 0.0f, kEpsilon);
            EXPECT_NEAR(Api::Vector3::Magnitude(m_B[i]->GetUpAxis() - Api::Vector3(0.0f, 1.0f, 0.0f)), 0.0f, kEpsilon);
        }
    }
    float TargetFromHome() const { return Api::Vector3::Magnitude(m_Target->get_transform()->get_position() - m_Home->homeOffset); }

    Api::Transform* m_A[kGroupSize] = {};
    Api::Transform* m_B[kGroupSize] = {};
    Api::Transform* m_GroupA = nullptr;
    Api::Transform* m_GroupB = nullptr;
    Api::GameObject* m_Target = nullptr;
    Game::PivotHomeOffset* m_Home = nullptr;
    DragRotatorB* m_Rotator = nullptr;
};
} // namespace

TEST(DragRotatorBRules, ATouchOfFivePixelsCountsOneOnEveryScreen)
{
    const Api::Vector2 moved = DragRotatorB::PointerFromTouch(Api::Vector2(5.0f, -5.0f));
    EXPECT_FLOAT_EQ(moved.x, 1.0f);
    EXPECT_FLOAT_EQ(moved.y, -1.0f);
}

// A top z drag over group A turns only group A, about its own centre, though group B shares the
// slice; the spread target slides out while the turn runs and stands at home after the finish.
TEST_F(DragRotatorBTest, ADragTurnsOnlyThePickedGroupAboutItsCentreAndSpreadsTheTargets)
{
    const float perFrame = static_cast<float>(kFrameTime) * AxisFor(10.0f) * Game::DragTurn::kAxisScale * 150.0f;
    const Vector2f to = Over(1.0f, 0.0f);
    Press(From(to, 45.0f, 20.0f));
    Hold(to, Vector2f(-10.0f, 0.0f), static_cast<int>(std::lround(90.0f / perFrame)));
    EXPECT_EQ(m_Tally->started, 1);
    EXPECT_GT(TargetFromHome(), 0.1f);
    EXPECT_GT(m_Rotator->spreadProgress, 0.0f);
    ReleaseAndSettle();
    EXPECT_EQ(m_Tally->finished, 1);
    EXPECT_EQ(m_Rotator->spreadProgress, 0.0f);
    EXPECT_NEAR(TargetFromHome(), 0.0f, kEpsilon);
    ExpectGroupATurned(Api::Vector3(0.0f, 0.0f, 1.0f), 90.0f);
    EXPECT_TRUE(m_Taps->inputEnabled);
    EXPECT_TRUE(m_Taps->ready);
}

TEST_F(DragRotatorBTest, AReleaseBeforeAnyTurnStepLeavesTheTargetsAtHome)
{
    const Vector2f to = Over(1.0f, 0.0f);
    Press(From(to, 90.0f, 20.0f)); // a dead sector on a top face
    Hold(to, Vector2f(-10.0f, 0.0f), 3);
    ReleaseAndSettle();
    EXPECT_EQ(m_Rotator->spreadProgress, 0.0f);
    EXPECT_NEAR(TargetFromHome(), 0.0f, kEpsilon);
    EXPECT_EQ(m_Tally->finished, 0);
    ExpectGroupATurned(Api::Vector3(0.0f, 1.0f, 0.0f), 0.0f);
}

// The automatic turn steps by 90 * min(1, 2 dt) and checks its threshold before stepping: long
// frames carry it past 135 degrees, which the finish rounds to a half turn. The y mode logs twice a
// step (the flag and the pivot), the x mode once.
TEST_F(DragRotatorBTest, AnAutomaticTurnEndsOnTheQuarterTurnItReaches)
{
    struct Case
    {
        double frame;
        bool axisY;
        float expectedTurn;
        size_t logsPerStep;
    };
    for (const Case c : {Case{1.0 / 60.0, true, 90.0f, 2u}, Case{0.1, true, 90.0f, 2u}, Case{0.3, false, 90.0f, 1u}, Case{0.45, true, 180.0f, 2u}})
    {
        SCOPED_TRACE(testing::Message() << "frame " << c.frame);
        TearDown();
        SetUp();
        m_Rotator->selectedPiece = m_A[2]->get_gameObject();
        m_Rotator->selectedGroup = m_GroupA;
        m_Rotator->autoAxisY = c.axisY;
        m_Rotator->autoTurn = true;
        {
            LogCapture log;
            Frame(c.frame);
            EXPECT_EQ(log.Count(), c.logsPerStep);
        }
        for (int i = 0; i < 200 && m_Rotator->autoTurn; ++i)
            Frame(c.frame);
        Frame();
        EXPECT_FALSE(m_Rotator->autoTurn);
        EXPECT_EQ(m_Tally->finished, 1);
        ExpectGroupATurned(c.axisY ? Api::Vector3(0.0f, 1.0f, 0.0f) : Api::Vector3(1.0f, 0.0f, 0.0f), c.expectedTurn);
    }
}
