#include <gtest/gtest.h>

#include <cmath>

#include "Scripts/EngineApi/Mathf.h"
#include "Scripts/Game/Turning/DragRotatorA.h"
#include "Scripts/Game/TapToMove/TaggedParentSwapper.h"
#include "Tests/Scripts/Game/TapToMove/TapToMoveScene.h"

using namespace TapToMoveTests;
using Game::TaggedParentSwapper;
using Game::WaypointStepData;
namespace Api = TavixEngine;
namespace Texts = Game::Texts;

namespace
{
System::String* Text(const char* text)
{
    return System::String::New(text);
}

// A walker with an anchor child (a rigid body) on piece "P0", three waypoints one unit apart along x
// over the pieces "P0".."P2", the character with its tap controller standing on "P0".
class WalkerLevel : public TapToMoveScene
{
public:
    void SetUp() override
    {
        TapToMoveScene::SetUp();
        for (int i = 0; i < 3; ++i)
            m_Pieces[i] = Tile(kPieceNames[i], static_cast<float>(i), 0.0f, 0.0f);
        m_Character = Object("Character", {"Rigidbody"}, Vector3f(0.0f, 1.0f, 0.0f));
        m_Character->set_tag(Text(Texts::kCharacterTag));
        m_Character->get_transform()->SetParentKeepWorld(m_Pieces[0]->get_transform());
        m_Taps = m_Character->AddComponentOfType<Game::TapRaycastController>();
        m_Taps->soundObject = Object("Tap Sound", {"AudioSource"});
        m_Taps->animationControl = false;

        m_Walker = Object("Walker", {"AudioSource"}, Vector3f(0.0f, 0.5f, 0.0f));
        m_Walker->set_tag(Text(Texts::kSwapperTag));
        Api::GameObject* anchor = Object("Anchor", {"Rigidbody"}, Vector3f(0.0f, 0.1f, 0.0f));
        anchor->get_transform()->SetParentKeepWorld(m_Walker->get_transform());
        m_Swapper = m_Walker->AddComponentOfType<TaggedParentSwapper>();
        m_Swapper->stepSound = m_Walker->GetComponentOfType<Api::AudioSource>();
        m_Swapper->waypoints = System::ArrayOf<Api::Transform*>::New(3);
        for (int i = 0; i < 3; ++i)
        {
            Api::GameObject* point = Object("Waypoint", {}, Vector3f(static_cast<float>(i), 0.5f, 0.0f));
            m_Steps[i] = point->AddComponentOfType<WaypointStepData>();
            m_Steps[i]->requiredAttachments = System::ArrayOf<Api::Transform*>::New(0);
            m_Swapper->waypoints->Data()[i] = point->get_transform();
        }
        Frame(); // Start
    }

    Api::Transform* Waypoint(int i) const { return m_Swapper->waypoints->Data()[i]; }
    Api::Transform* WalkerAt() const { return m_Walker->get_transform(); }
    void RunStep()
    {
        m_Swapper->walking = true;
        m_Swapper->StartCoroutine_Auto(m_Swapper->StartSequenceB());
    }

    static constexpr const char* kPieceNames[3] = {"P0", "P1", "P2"};
    Api::GameObject* m_Pieces[3] = {};
    Api::GameObject* m_Character = nullptr;
    Game::TapRaycastController* m_Taps = nullptr;
    Api::GameObject* m_Walker = nullptr;
    TaggedParentSwapper* m_Swapper = nullptr;
    WaypointStepData* m_Steps[3] = {};
};

constexpr float kTurnShortfall = 0.0015f;

float Yaw(Api::Transform* t)
{
    return t->GetEulerDegrees().y;
}
} // namespace

TEST_F(WalkerLevel, StepsGoToTheNextWaypointAndWrapAfterTheLast)
{
    struct Case
    {
        int from;
        int expectedIndex;
    };
    for (const Case c : {Case{0, 1}, Case{1, 2}, Case{2, 0}})
    {
        SCOPED_TRACE(c.from);
        m_Swapper->waypointIndex = c.from;
        RunStep();
        FramesFor(TaggedParentSwapper::kMoveSeconds + kSettleSeconds);
        EXPECT_EQ(m_Swapper->waypointIndex, c.expectedIndex);
        const Api::Vector3 at = WalkerAt()->get_position();
        EXPECT_NEAR(Api::Vector3::Magnitude(at - Waypoint(c.expectedIndex)->get_position()), 0.0f, kEpsilon);
    }
}

TEST_F(WalkerLevel, AStepWaitsWhileNotWalkingAndCopiesTheArrivalFlag)
{
    m_Steps[1]->arrived = true;
    m_Swapper->StartCoroutine_Auto(m_Swapper->StartSequenceB());
    FramesFor(TaggedParentSwapper::kMoveSeconds + kSettleSeconds);
    EXPECT_EQ(m_Swapper->waypointIndex, 0);
    EXPECT_FALSE(m_Swapper->arrivedFlag);
    RunStep();
    Frame();
    EXPECT_TRUE(m_Swapper->arrivedFlag);
}

// The heading turns by the rounded difference, halves to even, and never the short way round; the
// turn is over before the move, whose end sets the waypoint's own heading.
TEST_F(WalkerLevel, TheHeadingTurnsByTheRoundedDifference)
{
    struct Case
    {
        float from, to, expected;
    };
    for (const Case c : {Case{0.0f, 90.4f, 90.0f}, Case{0.0f, 90.5f, 90.0f}, Case{0.0f, 91.5f, 92.0f}, Case{350.0f, 10.0f, 10.0f}})
    {
        SCOPED_TRACE(c.to);
        m_Swapper->waypointIndex = 0;
        WalkerAt()->SetEulerDegrees(Api::Vector3(0.0f, c.from, 0.0f));
        Waypoint(1)->SetEulerDegrees(Api::Vector3(0.0f, c.to, 0.0f));
        RunStep();
        Frames(2);
        if (c.from == 350.0f)
        {
            // Early in -340 degrees, far from the short way's 350..10.
            EXPECT_GT(std::fabs(Api::Mathf::DeltaAngle(Yaw(WalkerAt()), 0.0f)), 90.0f);
        }
        FramesFor(TaggedParentSwapper::kTurnSeconds + kSettleSeconds / 2.0);
        // The turn tween's last step lands short of its end by about a thousandth of the turn.
        const float turned = std::fabs(c.expected - c.from);
        EXPECT_NEAR(Api::Mathf::DeltaAngle(Yaw(WalkerAt()), c.expected), 0.0f, kTurnShortfall * turned);
        FramesFor(TaggedParentSwapper::kMoveSeconds);
        EXPECT_NEAR(Api::Mathf::DeltaAngle(Yaw(WalkerAt()), c.to), 0.0f, 1e-3f);
    }
}

TEST_F(WalkerLevel, ANoTurnWaypointKeepsTheHeading)
{
    Waypoint(1)->get_gameObject()->set_tag(Text(Texts::kNoTurnTag));
    Waypoint(1)->SetEulerDegrees(Api::Vector3(0.0f, 90.0f, 0.0f));
    RunStep();
    FramesFor(TaggedParentSwapper::kMoveSeconds + kSettleSeconds);
    EXPECT_NEAR(Api::Mathf::DeltaAngle(Yaw(WalkerAt()), 0.0f), 0.0f, 1e-3f);
}

// Required attachments must hang under the walker as children or grandchildren; nulls are passed
// over. A refusal waits 0.3 s, then marks the tap controller settled, and leaves the index.
TEST_F(WalkerLevel, RequiredAttachmentsLetAStepGoOrRefuseIt)
{
    struct Case
    {
        const char* what;
        int parentLevel; // 0: null entry, 1: child, 2: grandchild, 3: elsewhere
        bool goes;
    };
    const Case cases[] = {
        {"nulls only", 0, true}, {"a child", 1, true}, {"a grandchild", 2, true}, {"elsewhere", 3, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        auto* required = System::ArrayOf<Api::Transform*>::New(1);
        if (c.parentLevel > 0)
        {
            Api::GameObject* key = Object("Key");
            Api::Transform* holder = c.parentLevel == 2 ? WalkerAt()->GetChild(0) : c.parentLevel == 1 ? WalkerAt() : m_Pieces[2]->get_transform();
            key->get_transform()->SetParentKeepWorld(holder);
            required->Data()[0] = key->get_transform();
        }
        m_Steps[1]->requiredAttachments = required;
        m_Taps->ready = false;
        RunStep();
        FramesFor(TaggedParentSwapper::kRefusalSeconds - 0.05);
        if (!c.goes)
        {
            EXPECT_FALSE(m_Taps->ready);
        }
        FramesFor(TaggedParentSwapper::kMoveSeconds + kSettleSeconds);
        EXPECT_EQ(m_Swapper->waypointIndex, c.goes ? 1 : 0);
        EXPECT_TRUE(m_Taps->ready); // settled by the refusal or given back by the re-attachment
    }
}

// The move's start takes the taps away; its end re-attaches the walker and its waypoints to the piece
// under the anchor and gives the taps back.
TEST_F(WalkerLevel, AMoveTakesTheTapsAndItsEndReAttachesToThePieceUnderTheAnchor)
{
    RunStep();
    Frames(3);
    EXPECT_FALSE(m_Taps->inputEnabled);
    m_Taps->ready = false;
    FramesFor(TaggedParentSwapper::kMoveSeconds + kSettleSeconds);
    EXPECT_EQ(WalkerAt()->GetParent(), m_Pieces[1]->get_transform());
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Waypoint(i)->GetParent(), m_Pieces[1]->get_transform());
    EXPECT_TRUE(m_Taps->inputEnabled);
    EXPECT_TRUE(m_Taps->ready);

    // Riding the piece: a turn of it carries the walker along.
    m_Pieces[1]->get_transform()->RotateAroundPoint(Api::Vector3(1.0f, 0.0f, 0.0f), Api::Vector3(0.0f, 1.0f, 0.0f), 90.0f);
    EXPECT_NEAR(Yaw(WalkerAt()), 90.0f, 1e-3f);
}

TEST_F(WalkerLevel, ABlockerKeepsTheTapControllerAsItWas)
{
    Object("Blocker")->set_tag(Text(Texts::kBlockerTag));
    m_Swapper->Start(); // finds it
    m_Taps->ready = false;
    m_Taps->inputEnabled = false;
    m_Swapper->StartCoroutine_Auto(m_Swapper->ReAttach());
    Frames(2);
    EXPECT_EQ(WalkerAt()->GetParent(), m_Pieces[0]->get_transform());
    EXPECT_FALSE(m_Taps->ready);
    EXPECT_FALSE(m_Taps->inputEnabled);
}

// A step refused from the last waypoint leaves the index at -1: a re-attachment then reads the last
// waypoint, where the walker stands, instead of reading outside the path.
TEST_F(WalkerLevel, AReAttachmentAfterARefusalFromTheLastWaypointReadsTheLast)
{
    Waypoint(2)->SetEulerDegrees(Api::Vector3(0.0f, 180.0f, 0.0f));
    auto* required = System::ArrayOf<Api::Transform*>::New(1);
    required->Data()[0] = m_Pieces[2]->get_transform();
    m_Steps[0]->requiredAttachments = required;
    m_Swapper->waypointIndex = 2;
    RunStep();
    FramesFor(TaggedParentSwapper::kRefusalSeconds + kSettleSeconds);
    ASSERT_EQ(m_Swapper->waypointIndex, -1);
    m_Swapper->StartCoroutine_Auto(m_Swapper->ReAttach());
    Frames(2);
    EXPECT_NEAR(Api::Mathf::DeltaAngle(Yaw(WalkerAt()), 180.0f), 0.0f, 1e-3f);
}

// The automatic turn goes to the piece under the character, its axis chosen by the character's up.
TEST_F(WalkerLevel, TheAutoTurnSetupHandsTheCharactersPieceToTheRotator)
{
    struct Case
    {
        const char* what;
        bool bothAxes;
        Api::Vector3 characterTilt; // Euler degrees
        bool y, z;                  // before
        bool expectedY, expectedZ;
    };
    const Case cases[] = {
        {"one axis, up is -x", false, Api::Vector3(0.0f, 0.0f, 90.0f), false, true, true, true},
        {"one axis, upright", false, Api::Vector3(0.0f, 0.0f, 0.0f), true, true, false, true},
        {"both axes, up is -x keeps z", true, Api::Vector3(0.0f, 0.0f, 90.0f), false, true, true, true},
        {"both axes, upright", true, Api::Vector3(0.0f, 0.0f, 0.0f), true, false, false, true},
        {"both axes, up is +x", true, Api::Vector3(0.0f, 0.0f, -90.0f), true, true, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        auto* rotator = Object("Rotator")->AddComponentOfType<Game::DragRotatorA>();
        rotator->set_enabled(false); // only its fields are read here
        m_Swapper->rotatorObject = rotator->get_gameObject();
        m_Swapper->checkBothAxes = c.bothAxes;
        rotator->autoAxisY = c.y;
        rotator->autoAxisZ = c.z;
        m_Character->get_transform()->SetEulerDegrees(c.characterTilt);
        m_Swapper->StartCoroutine_Auto(m_Swapper->StartSequenceA());
        EXPECT_EQ(rotator->selectedPiece, m_Pieces[0]);
        EXPECT_TRUE(rotator->autoTurn);
        EXPECT_EQ(rotator->autoAxisY, c.expectedY);
        EXPECT_EQ(rotator->autoAxisZ, c.expectedZ);
    }
}

TEST_F(WalkerLevel, TwoMarkersDelayTheAutoTurnSetup)
{
    auto* rotator = Object("Rotator")->AddComponentOfType<Game::DragRotatorA>();
    rotator->set_enabled(false);
    m_Swapper->rotatorObject = rotator->get_gameObject();
    Object("Marker A")->set_tag(Text(Texts::kMarkerTag));
    Object("Marker B")->set_tag(Text(Texts::kMarkerTag));
    m_Swapper->StartCoroutine_Auto(m_Swapper->StartSequenceA());
    FramesFor(TaggedParentSwapper::kAutoTurnDelay - 0.05);
    EXPECT_FALSE(rotator->autoTurn);
    FramesFor(0.1);
    EXPECT_TRUE(rotator->autoTurn);
    EXPECT_EQ(rotator->selectedPiece, m_Pieces[0]);
}

// Without a sound kit the step sound never plays on, so every step starts it at a new pitch.
TEST_F(WalkerLevel, EachStepStartsTheStepSoundAtANewPitch)
{
    float pitches[2] = {};
    for (float& pitch : pitches)
    {
        RunStep();
        pitch = m_Swapper->stepSound->get_pitch();
        EXPECT_GE(pitch, TaggedParentSwapper::kStepPitchMin);
        EXPECT_LE(pitch, TaggedParentSwapper::kStepPitchMax);
        FramesFor(TaggedParentSwapper::kMoveSeconds + kSettleSeconds);
    }
    EXPECT_NE(pitches[0], pitches[1]);
}
