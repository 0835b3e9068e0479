#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "Tests/Common/InputManagerSlot.h"
#include "Scripts/Support/Capture/ScreenGrab.h"
#include "Tests/Common/ScriptFrames.h"
#include "Tests/Scripts/Support/Capture/CaptureScene.h"

using namespace CaptureTests;
namespace Api = TavixEngine;

namespace
{
// The capture scene in script frames, with an input manager for the keys and the mouse.
class CaptureKeys : public ScriptFramesOver<ScreenCapture>
{
protected:
    // A frame in which the key went down (and is let go after it); inside a device frame, as the
    // player's end-of-frame pass is.
    void Press(int key)
    {
        m_Input->SetKeyState(key, true);
        GetGfxDevice().BeginFrame();
        Frame();
        GetGfxDevice().EndFrame();
        m_Input->InputEndFrame();
        m_Input->SetKeyState(key, false);
    }
    InputManagerSlot m_Input;
};
} // namespace

// c saves the screenshot file (relative to the working directory) once the frame is complete.
TEST_F(CaptureKeys, TheScreenshotKeyWritesThePngAtTheEndOfTheFrame)
{
    const std::filesystem::path before = std::filesystem::current_path();
    const std::filesystem::path folder = std::filesystem::path(testing::TempDir()) / ("shots-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    std::filesystem::current_path(folder);
    Host("Key")->AddComponentOfType<Support::ScreenshotKey>();
    Frame();
    EXPECT_FALSE(std::filesystem::exists(Support::kScreenshotPath));
    Press(Support::ScreenshotKey::kCaptureKey);
    EXPECT_TRUE(std::filesystem::exists(Support::kScreenshotPath));
    EXPECT_GT(std::filesystem::file_size(Support::kScreenshotPath), 0u);
    std::filesystem::current_path(before);
    std::filesystem::remove_all(folder);
}

// c captures (a second c replaces the snapshot, destroying the old one first), s discards, s without
// a snapshot does nothing; the mouse turns the target by 0.15 degrees a pixel in its own space.
TEST_F(CaptureKeys, TheSnapshotViewerCapturesReplacesDiscardsAndTurns)
{
    Api::GameObject* target = Host("Target");
    auto* viewer = Host("Viewer")->AddComponentOfType<Support::SnapshotViewer>();
    viewer->target = target->get_transform();
    m_Input->SetMousePosition(Vector2f(10.0f, 10.0f));
    Frame();
    Press(Support::SnapshotViewer::kDiscardKey); // nothing to discard
    EXPECT_EQ(viewer->snapshot, nullptr);

    Press(Support::SnapshotViewer::kCaptureKey);
    Api::Texture2D* first = viewer->snapshot;
    ASSERT_TRUE(Api::Object::IsAlive(first));
    EXPECT_EQ(first->get_width(), kSide);
    EXPECT_EQ(first->GetPixel(2, 2).a, 0.0f) << "the background is transparent";
    Press(Support::SnapshotViewer::kCaptureKey);
    EXPECT_FALSE(Api::Object::IsAlive(first));
    ASSERT_TRUE(Api::Object::IsAlive(viewer->snapshot));
    Press(Support::SnapshotViewer::kDiscardKey);
    EXPECT_FALSE(Api::Object::IsAlive(viewer->snapshot));

    m_Input->SetMousePosition(Vector2f(30.0f, 10.0f));
    Frame();
    EXPECT_NEAR(Angles(target).x, 3.0f, 1e-3f);
}
