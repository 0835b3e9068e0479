#include <gtest/gtest.h>

#include <cmath>

#include "Scripts/EngineApi/InputApi.h"
#include "Scripts/Game/Turning/PointerSoundController.h"
#include "Tests/Scripts/Game/TapToMove/TapToMoveScene.h"

using namespace TapToMoveTests;
using Game::PointerSoundController;
namespace Api = TavixEngine;

namespace
{
// The tap level with a turn object away from the tiles and the drag controller, its turning sound on
// its own object.
class PointerSoundControllerTest : public TapToMoveLevel
{
public:
    void SetUp() override
    {
        TapToMoveLevel::SetUp();
        m_Platform = Object("Platform");
        m_Turner = Object("Turner", {"AudioSource"})->AddComponentOfType<PointerSoundController>();
        m_Turner->turnObject = m_Platform;
        Frame(); // Start
    }

    // Pointer frames over the world point (x, z): a press, then held frames with a horizontal mouse
    // movement of dx pixels each, then the release.
    void Press(float x, float z)
    {
        m_Physics->Simulate();
        m_Input->SetMousePosition(PixelOver(x, z));
        m_Input->SetKeyState(kMouseButtonKeyCode, true);
        Frame();
    }
    void Drag(float dx, int frames)
    {
        for (int i = 0; i < frames; ++i)
        {
            m_Input->SetMouseDelta(Vector2f(dx, 0.0f));
            Frame();
        }
    }
    void Release()
    {
        m_Input->SetKeyState(kMouseButtonKeyCode, false);
        Frame();
    }
    float Yaw() const { return m_Platform->get_transform()->GetEulerDegrees().y; }

    Api::GameObject* m_Platform = nullptr;
    PointerSoundController* m_Turner = nullptr;
};

// Beside the tiles, where a ray hits nothing.
constexpr float kEmptyX = 0.0f;
constexpr float kEmptyZ = -2.0f;
} // namespace

TEST_F(PointerSoundControllerTest, AReleaseSnapsToTheNearestQuarterTurnAndTellsTheHub)
{
    // Exact halves are left to the rule's own test: the engine's Euler angles of 45 read back a hair
    // above it.
    const float cases[][2] = {{40.0f, 0.0f}, {140.0f, 180.0f}, {100.0f, 90.0f}, {320.0f, 0.0f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c[0]);
        TearDown();
        SetUp();
        m_Platform->get_transform()->SetEulerDegrees(Api::Vector3(0.0f, c[0], 0.0f));
        Press(kEmptyX, kEmptyZ);
        Release();
        EXPECT_FALSE(m_Turner->turnReady);
        EXPECT_EQ(m_Counter->releases, 1);
        EXPECT_EQ(m_Counter->settles, 0);
        FramesFor(PointerSoundController::kSnapSeconds + kSettleSeconds);
        EXPECT_NEAR(std::fmod(Yaw() + 360.0f, 360.0f), std::fmod(c[1], 360.0f), kEpsilon);
        EXPECT_TRUE(m_Turner->turnReady);
        EXPECT_EQ(m_Counter->settles, 1);
    }
}

TEST_F(PointerSoundControllerTest, AMouseDragTurnsByThreeTimesTheAxis)
{
    Press(kEmptyX, kEmptyZ);
    constexpr float kPixels = 10.0f;
    Drag(kPixels, 1);
    const float axis = Api::Input::GetAxis(System::String::New(Game::Texts::kDragAxis));
    ASSERT_NE(axis, 0.0f);
    const float expected = axis * PointerSoundController::kMouseDragFactor * PointerSoundController::kTurnFactor *
                           static_cast<float>(kFrameTime);
    EXPECT_NEAR(Yaw() - 360.0f, expected, 1e-3f);
}

TEST_F(PointerSoundControllerTest, APressOnAnotherColliderBlocksDraggingUntilTheRelease)
{
    Press(1.0f, 0.0f); // a tile: layer 8
    EXPECT_FALSE(m_Turner->dragAllowed);
    Drag(10.0f, 3);
    EXPECT_NEAR(Yaw(), 0.0f, kEpsilon);
    Release();
    EXPECT_TRUE(m_Turner->dragAllowed);
}

TEST_F(PointerSoundControllerTest, APressDuringAMoveCompletesItAndDragsNothing)
{
    Press(-1.0f, 0.0f);
    Release(); // the tap: the player starts towards the left tile
    Frame();
    ASSERT_FALSE(m_Controller->ready);
    m_Input->SetMouseDelta(Vector2f(10.0f, 0.0f));
    Press(kEmptyX, kEmptyZ);
    EXPECT_TRUE(m_Controller->ready);
    EXPECT_NEAR(m_Player->get_transform()->get_position().x, -1.0f, kEpsilon);
    EXPECT_NEAR(std::fmod(Yaw() + 360.0f, 360.0f), 0.0f, kEpsilon);
}
