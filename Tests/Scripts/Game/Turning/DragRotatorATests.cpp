#include <gtest/gtest.h>

#include <cmath>

#include "Scripts/EngineApi/Quaternion.h"
#include "Scripts/Game/Turning/DragRotatorA.h"
#include "Scripts/Game/Turning/DragTurnRules.h"
#include "Scripts/Game/Core/GameRounding.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Scripts/Game/Turning/DragBoardScene.h"

using namespace DragTurnTests;
using Game::DragRotatorA;
namespace Api = TavixEngine;
namespace Turn = Game::DragTurn;
namespace Texts = Game::Texts;

namespace
{
using Kind = Turn::TurnKind;

TEST(DragTurnRules, ADragIsClassifiedByFaceAndSector)
{
    const Api::Vector3 top(0.0f, 1.0f, 0.0f), bottom(0.0f, -1.0f, 0.0f), side(1.0f, 0.0f, 0.0f);
    const Api::Vector3 steepTop(0.0f, 0.951f, 0.309f), shallow(0.0f, 0.94f, 0.341f);
    struct Case
    {
        Api::Vector3 normal;
        float angle;
        Kind expected;
    };
    const Case cases[] = {
        {top, 0.0f, Kind::None},           {top, 15.0f, Kind::None},          {top, 15.5f, Kind::TopZ},
        {top, 75.0f, Kind::TopZ},          {top, 75.5f, Kind::None},          {top, 105.0f, Kind::None},
        {top, 120.0f, Kind::TopX},         {top, 165.0f, Kind::TopX},         {top, 165.5f, Kind::None},
        {top, 195.5f, Kind::TopZ},         {top, 255.0f, Kind::TopZ},         {top, 270.0f, Kind::None},
        {top, 285.5f, Kind::TopX},         {top, 345.0f, Kind::TopX},         {top, 345.5f, Kind::None},
        {bottom, 120.0f, Kind::TopX},      {steepTop, 30.0f, Kind::TopZ},     {shallow, 30.0f, Kind::SideHorizontal},
        {side, 0.0f, Kind::None},          {side, 0.5f, Kind::SideHorizontal}, {side, 45.0f, Kind::SideHorizontal},
        {side, 45.5f, Kind::None},         {side, 75.0f, Kind::None},         {side, 90.0f, Kind::SideVertical},
        {side, 105.0f, Kind::SideVertical}, {side, 120.0f, Kind::None},       {side, 135.0f, Kind::None},
        {side, 135.5f, Kind::SideHorizontal}, {side, 215.0f, Kind::SideHorizontal}, {side, 215.5f, Kind::None},
        {side, 270.0f, Kind::SideVertical}, {side, 285.5f, Kind::None},       {side, 305.0f, Kind::None},
        {side, 305.5f, Kind::SideHorizontal}, {side, 359.5f, Kind::SideHorizontal},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "normal y " << c.normal.y << ", angle " << c.angle);
        EXPECT_EQ(Turn::Classify(c.normal, c.angle), c.expected);
    }
}

// Halves go to the even neighbour: slices through 2.5 and 2 are one, 3.5 goes with 4.
TEST(DragTurnRules, CoordinatesRoundHalvesToEven)
{
    struct Case
    {
        double value, expected;
    };
    for (const Case c : {Case{2.5, 2.0}, Case{3.5, 4.0}, Case{-2.5, -2.0}, Case{0.5, 0.0}, Case{2.4999, 2.0}, Case{-3.5, -4.0}})
        EXPECT_EQ(Game::Nearest(c.value), c.expected) << c.value;
    EXPECT_EQ(Game::NearestQuarterTurn(135.0f), 180.0f); // 1.5 quarter turns: the even two
    EXPECT_EQ(Game::NearestQuarterTurn(225.0f), 180.0f);
    EXPECT_EQ(Turn::RestingPosition(Api::Vector3(1.0005f, -0.0004f, 2.0015f)).x, 1.0f);
}

TEST(DragTurnRules, ATouchCountsOnePercentOfTheScreenHeightAsOne)
{
    const Api::Vector2 moved = Turn::ScreenShareDelta(Api::Vector2(10.0f, -5.0f), 1000);
    EXPECT_FLOAT_EQ(moved.x, 1.0f);
    EXPECT_FLOAT_EQ(moved.y, -0.5f);
    const Api::Vector2 none = Turn::ScreenShareDelta(Api::Vector2(10.0f, 5.0f), 0);
    EXPECT_EQ(none.x, 0.0f);
    EXPECT_EQ(none.y, 0.0f);
}

// The drag-to-rotate controller on the board: a child of the board root with its click source, a
// sound holder with the loop and the automatic-turn sources, picking on the piece layer only.
class DragRotatorATest : public DragBoardScene
{
public:
    void SetUp() override
    {
        DragBoardScene::SetUp();
        Api::GameObject* holder = Object("Rotator", {"AudioSource"});
        holder->get_transform()->SetParentKeepWorld(m_Board->get_transform());
        m_Rotator = holder->AddComponentOfType<DragRotatorA>();
        m_Rotator->soundHolder = Object("Sounds", {"AudioSource", "AudioSource"});
        m_Rotator->pickMask = Api::LayerMask(1 << Texts::kTileLayer);
        Frame(); // Start
        m_PerFrame = StepPerFrame(AxisFor(10.0f));
    }

    // Degrees a frame of pointer movement (axis value a) turns by, as the top x turn counts it.
    static float StepPerFrame(float a) { return static_cast<float>(kFrameTime) * a * Turn::kAxisScale * 150.0f; }

    Api::Vector3 Start(int x, int y, int z) const { return {x - 1.0f, y - 1.0f, z - 1.0f}; }

    // Every piece rests under the board root on quarter turns and the thousandth grid; those of the
    // slice were turned by `turn` about the world axis, the others stand as they started.
    void ExpectTurned(Turn::Coordinate slice, int index, Api::Vector3 axis, float turn)
    {
        const Api::Quaternion q = Api::Quaternion::AngleAxis(turn, axis);
        for (int x = 0; x < kSide; ++x)
            for (int y = 0; y < kSide; ++y)
                for (int z = 0; z < kSide; ++z)
                {
                    SCOPED_TRACE(testing::Message() << "piece " << x << y << z);
                    Api::Transform* t = m_Pieces[x][y][z];
                    EXPECT_EQ(t->GetParent(), m_Board->get_transform());
                    EXPECT_TRUE(OnQuarterTurns(t->GetEulerDegrees()));
                    EXPECT_TRUE(OnThousandths(t->get_position()));
                    const int at[3] = {x, y, z};
                    const bool turned = at[static_cast<int>(slice)] == index;
                    const Api::Vector3 expected = turned ? Api::Quaternion::RotateVector(q, Start(x, y, z)) : Start(x, y, z);
                    EXPECT_NEAR(Api::Vector3::Magnitude(t->get_position() - expected), 0.0f, kEpsilon);
                    const Api::Vector3 up = t->GetUpAxis();
                    const Api::Vector3 expectedUp = turned ? Api::Quaternion::RotateVector(q, Api::Vector3(0.0f, 1.0f, 0.0f)) : Api::Vector3(0.0f, 1.0f, 0.0f);
                    EXPECT_NEAR(Api::Vector3::Magnitude(up - expectedUp), 0.0f, kEpsilon);
                }
    }
    // A top x drag onto the corner piece (1, 1, 1), the pointer moving left for frames, released.
    void DragAt120(int frames)
    {
        const Vector2f to = Over(1.0f, 1.0f);
        Press(From(to, 120.0f, 20.0f));
        Hold(to, Vector2f(-10.0f, 0.0f), frames);
        ReleaseAndSettle();
    }
    int QuarterTurnFrames() const { return static_cast<int>(std::lround(90.0f / m_PerFrame)); }
    void ExpectTapsBack()
    {
        EXPECT_TRUE(m_Taps->inputEnabled);
        EXPECT_TRUE(m_Taps->ready);
    }

    DragRotatorA* m_Rotator = nullptr;
    float m_PerFrame = 0.0f;
};
} // namespace

// A drag over the top face turns the slice through the picked piece while held, and the release
// snaps it onto a quarter turn. Top x turns by (dx - dy) * -speed, top z by (dx + dy) * -speed.
TEST_F(DragRotatorATest, ATopFaceDragTurnsItsSliceAndSnapsItToAQuarterTurn)
{
    struct Case
    {
        const char* what;
        float angle;
        Vector2f movement;
        Turn::Coordinate slice;
        Api::Vector3 axis;
        float sign;
    };
    const Case cases[] = {
        {"x slice at 120 degrees, pointer left", 120.0f, Vector2f(-10.0f, 0.0f), Turn::Coordinate::X, Api::Vector3(1.0f, 0.0f, 0.0f), 1.0f},
        {"x slice at 300 degrees, pointer up", 300.0f, Vector2f(0.0f, 10.0f), Turn::Coordinate::X, Api::Vector3(1.0f, 0.0f, 0.0f), 1.0f},
        {"x slice, pointer right", 140.0f, Vector2f(10.0f, 0.0f), Turn::Coordinate::X, Api::Vector3(1.0f, 0.0f, 0.0f), -1.0f},
        {"z slice at 45 degrees, pointer left", 45.0f, Vector2f(-10.0f, 0.0f), Turn::Coordinate::Z, Api::Vector3(0.0f, 0.0f, 1.0f), 1.0f},
        {"z slice at 225 degrees, pointer up", 225.0f, Vector2f(0.0f, 10.0f), Turn::Coordinate::Z, Api::Vector3(0.0f, 0.0f, 1.0f), -1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        const Vector2f to = Over(1.0f, 1.0f); // the top face of the corner piece (1, 1, 1)
        Press(From(to, c.angle, 20.0f));
        const int frames = static_cast<int>(std::lround(90.0f / m_PerFrame));
        Hold(to, c.movement, frames);
        EXPECT_EQ(m_Tally->started, 1);
        EXPECT_FALSE(m_Taps->inputEnabled); // no taps while the slice turns
        ReleaseAndSettle();
        EXPECT_EQ(m_Tally->finished, 1);
        ExpectTurned(c.slice, 2, c.axis, 90.0f * c.sign);
        ExpectTapsBack();
    }
}

// Outside the 15..300 pixel band the frame ends before classification; a drag in a dead sector
// posts turn-started on every held frame and turns nothing.
TEST_F(DragRotatorATest, OnlyADragWithinTheBandAndOutsideTheDeadSectorsTurns)
{
    struct Case
    {
        float angle, pixels;
        int started;
        bool turns;
    };
    const int held = 3;
    const Case cases[] = {
        {120.0f, 14.0f, 0, false}, {120.0f, 15.0f, 1, true}, {120.0f, 300.0f, 1, true},
        {120.0f, 301.0f, 0, false}, {90.0f, 20.0f, held, false}, {180.0f, 20.0f, held, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.angle << " degrees, " << c.pixels << " pixels");
        TearDown();
        SetUp();
        const Vector2f to = Over(1.0f, 1.0f);
        Press(From(to, c.angle, c.pixels));
        Hold(to, Vector2f(-10.0f, 0.0f), held);
        EXPECT_EQ(m_Tally->started, c.started);
        ReleaseAndSettle();
        EXPECT_EQ(m_Tally->finished, c.turns ? 1 : 0);
        if (!c.turns)
            ExpectTurned(Turn::Coordinate::X, 2, Api::Vector3(1.0f, 0.0f, 0.0f), 0.0f);
    }
}

// A board root off the quarter turns stops presses and turns; a character that cannot settle (a
// walker is about) refuses the drag.
TEST_F(DragRotatorATest, ATurnedBoardOrAnUnsettledCharacterRefusesTheDrag)
{
    for (int refusal = 0; refusal < 2; ++refusal)
    {
        SCOPED_TRACE(refusal == 0 ? "board off the quarter turns" : "character not settled");
        TearDown();
        SetUp();
        if (refusal == 0)
        {
            m_Board->get_transform()->SetEulerDegrees(Api::Vector3(0.0f, 44.0f, 0.0f));
        }
        else
        {
            Object("Walker")->set_tag(System::String::New(Texts::kSwapperTag));
            m_Taps->ready = false;
        }
        DragAt120(3);
        EXPECT_EQ(m_Tally->started, 0);
        EXPECT_EQ(m_Tally->finished, 0);
    }
}

// A piece destroyed after the start is passed over by the gathers and the finish: the turn still
// completes and gives the character its taps back.
TEST_F(DragRotatorATest, APieceDestroyedAfterTheStartDoesNotStopTheTurn)
{
    Api::Object::DestroyImmediate(m_Pieces[2][0][0]->get_gameObject(), false);
    LogCapture log;
    DragAt120(QuarterTurnFrames());
    EXPECT_EQ(log.CountContaining("Exception"), 0u);
    EXPECT_EQ(m_Tally->finished, 1);
    EXPECT_EQ(m_Pieces[2][2][2]->GetParent(), m_Board->get_transform());
    ExpectTapsBack();
}

// A press while the snap still runs is not recorded; the next drag measures from the corner.
TEST_F(DragRotatorATest, TheFinishLeavesTheControllerIdle)
{
    DragAt120(2);
    EXPECT_EQ(m_Rotator->dragDistance, 0.0f);
    EXPECT_EQ(m_Rotator->dragAngle, 0.0f);
    EXPECT_EQ(Api::Vector3::Magnitude(m_Rotator->pressPosition), 0.0f);
    EXPECT_FALSE(m_Rotator->autoTurn);
    EXPECT_EQ(m_Rotator->turnedAngle, 0.0f);
    EXPECT_NEAR(Api::Vector3::Magnitude(m_Rotator->pivot->get_transform()->GetEulerDegrees()), 0.0f, kEpsilon);
    ExpectTurned(Turn::Coordinate::X, 2, Api::Vector3(1.0f, 0.0f, 0.0f), 0.0f); // two frames snap back
}
