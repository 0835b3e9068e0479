/*
 * Simulated mouse input and frames drive the two menu scripts, and the log tells what they did: a
 * scene request leaves a refusal containing "build index", so counting those lines counts the
 * requests. Press and Release each move the pointer, set the button and run one frame, which gives
 * the scripts a separate frame for either change. The corner test clears the log before each case,
 * while the other tests count over their whole run.
 */
#include <gtest/gtest.h>

#include <string>

#include "Scripts/EngineApi/Application.h"
#include "Scripts/EngineApi/Rendering/Camera.h"
#include "Scripts/Game/Menus/SceneNavigation.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Scripts/Game/TapToMove/TapToMoveScene.h"

using namespace TapToMoveTests;
using Game::DelayedSceneLoad;
using Game::TapToContinue;
namespace Api = TavixEngine;

namespace
{
// The corner taps under the level's main camera; the test's build lists no scene, so every request is
// refused by the scene manager with a message naming the index.
class SceneNavigationTest : public TapToMoveScene
{
public:
    static Vector2f Pixel(float x, float y) { return Vector2f(x * kTargetPixels, y * kTargetPixels); }
    void Press(Vector2f at)
    {
        m_Input->SetMousePosition(at);
        m_Input->SetKeyState(kMouseButtonKeyCode, true);
        Frame();
    }
    void Release(Vector2f at)
    {
        m_Input->SetMousePosition(at);
        m_Input->SetKeyState(kMouseButtonKeyCode, false);
        Frame();
    }
    size_t Requests() const { return m_Log.CountContaining("build index"); }
    // The space in front of the number keeps index 1 from matching inside "-1", and the search
    // starts at "build index", so digits earlier in the message do not count.
    size_t RequestsFor(int32_t index) const
    {
        const std::string number = std::to_string(index);
        size_t count = 0;
        for (const LogCapture::Entry& entry : m_Log.Entries())
        {
            const size_t at = entry.message.find("build index");
            if (at != std::string::npos && entry.message.find(" " + number, at) != std::string::npos)
                ++count;
        }
        return count;
    }

    LogCapture m_Log;
};
} // namespace

// Strict comparisons: exactly 0.1 and 0.9 are outside the corners.
TEST_F(SceneNavigationTest, CornerReleasesStepBackOrForwardInBuildOrder)
{
    Object("Navigator")->AddComponentOfType<TapToContinue>();
    Frame();
    // The strict limits can be probed only if the conversion from pixels gives back exactly 0.1f;
    // a rounding error here would put the 0.1 cases on one side of the limit.
    ASSERT_EQ(Api::Camera::get_main()->ScreenToViewportPoint(Api::Vector3(0.1f * kTargetPixels, 0.9f * kTargetPixels, 0.0f)).x, 0.1f);
    const int32_t active = Api::Application::GetActiveSceneIndex();
    struct Case
    {
        float x, y;
        int step; // 0: no request
    };
    const Case cases[] = {
        {0.05f, 0.05f, -1}, {0.95f, 0.05f, 1},  {0.1f, 0.05f, 0},  {0.9f, 0.05f, 0}, {0.05f, 0.1f, 0},
        {0.95f, 0.1f, 0},   {0.5f, 0.05f, 0},   {0.05f, 0.5f, 0},  {0.0f, 0.0f, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y));
        m_Log.Clear();
        Press(Pixel(c.x, c.y));
        EXPECT_EQ(m_Log.CountContaining("("), 0u) << "nothing before the release";
        Release(Pixel(c.x, c.y));
        // Matches the leading digits of the logged x: 0.05 expects "(0.0", 0.1 expects "(0.1", and
        // both 0.9 and 0.95 expect "(0.9".
        EXPECT_EQ(m_Log.CountContaining("(" + std::string(c.x < 0.1f ? "0.0" : c.x < 0.5f ? "0.1" : c.x < 0.9f ? "0.5" : "0.9")), 1u)
            << "the point is logged";
        EXPECT_EQ(Requests(), c.step == 0 ? 0u : 1u);
        if (c.step != 0)
        {
            EXPECT_EQ(RequestsFor(active + c.step), 1u);
        }
    }
}

// Only where the button comes up counts.
TEST_F(SceneNavigationTest, TheReleasePositionAloneDecides)
{
    Object("Navigator")->AddComponentOfType<TapToContinue>();
    Frame();
    Press(Pixel(0.05f, 0.05f));
    Release(Pixel(0.5f, 0.5f));
    EXPECT_EQ(Requests(), 0u);
    Press(Pixel(0.5f, 0.5f));
    Release(Pixel(0.95f, 0.05f));
    EXPECT_EQ(Requests(), 1u);
}

TEST_F(SceneNavigationTest, WithoutAMainCameraEveryReleaseRaisesTheNullReferenceError)
{
    Object("Navigator")->AddComponentOfType<TapToContinue>();
    Frame();
    // The camera object stays alive but loses the tag by which the main camera is found, so later
    // lookups give none.
    Api::Camera::get_main()->get_gameObject()->set_tag(System::String::New("Untagged"));
    // The second round shows that the first error does not disable the script.
    for (int i = 0; i < 2; ++i)
    {
        Press(Pixel(0.05f, 0.05f));
        Release(Pixel(0.05f, 0.05f));
    }
    EXPECT_EQ(m_Log.CountContaining("NullReferenceException"), 2u);
    EXPECT_EQ(Requests(), 0u);
}

TEST_F(SceneNavigationTest, TheDelayedLoadAsksForItsSceneOneSecondAfterStart)
{
    Object("End Card")->AddComponentOfType<DelayedSceneLoad>();
    // Stops two frames short of the delay; the three frames that follow cross the due time, and
    // the further full delay would expose a repeated load.
    FramesFor(DelayedSceneLoad::kDelaySeconds - 2 * kFrameTime);
    EXPECT_EQ(Requests(), 0u);
    Frames(3);
    EXPECT_EQ(RequestsFor(DelayedSceneLoad::kTargetScene), 1u);
    FramesFor(DelayedSceneLoad::kDelaySeconds);
    EXPECT_EQ(Requests(), 1u) << "once";
}
