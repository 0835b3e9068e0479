#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Vortan/ScriptingWrappers.h"
#include "Scripts/EngineApi/Rendering/Camera.h"
#include "Scripts/Support/Capture/ScreenGrab.h"
#include "Tests/Scripts/Support/Capture/CaptureScene.h"
#include "Tests/Scripts/EngineApi/EngineApiObjects.h"

using Support::ScreenGrab;
using TavixEngine::Color;
namespace Api = TavixEngine;

using namespace CaptureTests;

namespace
{
// The capture rule alone: opaque pixels keep their colour at alpha 1, a half-transparent colour
// comes back at alpha 0.5, and only the red of the white picture decides the alpha.
TEST(ScreenGrabArithmetic, UnpremultiplyRecoversColourAndAlpha)
{
    struct Case
    {
        const char* what;
        Color onBlack;
        float whiteRed;
        Color expected;
    };
    const Color c(0.2f, 0.6f, 1.0f, 1.0f);
    const Case cases[] = {
        {"opaque", c, c.r, Color(c.r, c.g, c.b, 1.0f)},
        {"half of c", Color(0.1f, 0.3f, 0.5f, 1.0f), 0.6f, Color(0.2f, 0.6f, 1.0f, 0.5f)},
        {"a quarter of white", Color(0.25f, 0.25f, 0.25f, 1.0f), 1.0f, Color(1.0f, 1.0f, 1.0f, 0.25f)},
    };
    for (const Case& k : cases)
        EXPECT_TRUE(Near(ScreenGrab::Unpremultiply(k.onBlack, k.whiteRed), k.expected, 1e-6f)) << k.what;
    EXPECT_FLOAT_EQ(ScreenGrab::Alpha(0.25f, 0.75f), 0.5f);
}

TEST(ScreenGrabArithmetic, APixelBlankOnBlackKeepsTheWhiteValue)
{
    auto* black = System::ArrayOf<Color>::New(2);
    auto* white = System::ArrayOf<Color>::New(2);
    black->Data()[0] = Color(0.0f, 0.0f, 0.0f, 0.0f);
    white->Data()[0] = Color(0.9f, 0.8f, 0.7f, 0.6f);
    black->Data()[1] = Color(0.0f, 0.0f, 0.0f, 1.0f); // black on black: transparent
    white->Data()[1] = Color(1.0f, 1.0f, 1.0f, 1.0f);
    ScreenGrab::MergeBlackAndWhite(black, white, 2, 1);
    EXPECT_TRUE(Near(white->Data()[0], Color(0.9f, 0.8f, 0.7f, 0.6f), 0.0f));
    EXPECT_EQ(white->Data()[1].a, 0.0f);
}

} // namespace

// The opaque square reads alpha 1 in its own colour, the background alpha 0, the half-transparent
// square about 0.5 with its colour recovered; the camera's clear mode and background come back.
TEST_F(ScreenCapture, TheCaptureCarriesRealAlpha)
{
    Api::Texture2D* capture = ScreenGrab::CaptureWithAlpha(Api::Rect(0.0f, 0.0f, kSide, kSide));
    ASSERT_NE(capture, nullptr);
    EXPECT_EQ(capture->get_width(), kSide);
    const ::Texture2D* native = static_cast<::Texture2D*>(ScriptingObjectToNative(capture));
    EXPECT_EQ(static_cast<int32_t>(native->GetTextureFormat()), ScreenGrab::kCaptureFormat);
    EXPECT_EQ(native->CountMipmaps(), 1);
    EXPECT_TRUE(Near(PixelAt(capture, kLeft, kMiddle), Color(1.0f, 0.0f, 0.0f, 1.0f), 2 * kByte));
    EXPECT_NEAR(PixelAt(capture, kCorner, kCorner).a, 0.0f, kByte);
    const Color half = PixelAt(capture, kRight, kMiddle);
    EXPECT_NEAR(half.a, 0.5f, 2 * kByte);
    EXPECT_TRUE(Near(Color(half.r, half.g, half.b, 0.5f), Color(0.2f, 0.6f, 1.0f, 0.5f), 6 * kByte));
    EXPECT_EQ(m_Camera->GetClearFlags(), Camera::kClearSolidColor);
    EXPECT_EQ(m_Camera->GetBackgroundColor().r, 0.5f);
    Api::Object::DestroyImmediate(capture, false);
}

// SavePng creates the file, overwrites a longer one, and passes a file error on after destroying its
// texture; without a main camera the capture raises NullReferenceException.
TEST_F(ScreenCapture, SavingCreatesOverwritesAndPassesFailuresOn)
{
    const std::string path = testing::TempDir() + "/capture-" + std::to_string(getpid()) + ".png";
    {
        std::ofstream longer(path, std::ios::binary);
        longer << std::string(1 << 20, 'x');
    }
    ScreenGrab::SavePng(System::String::New(path.c_str()));
    std::ifstream written(path, std::ios::binary);
    char signature[8] = {};
    written.read(signature, 8);
    EXPECT_EQ(std::string(signature + 1, 3), "PNG");
    EXPECT_LT(std::filesystem::file_size(path), 1u << 20) << "overwritten, not appended";
    std::filesystem::remove(path);

    const int32_t texturesBefore = Api::Object::FindObjectsOfType<Api::Texture2D>()->Length();
    EXPECT_EQ(EngineApiTests::Raised([&] { ScreenGrab::SavePng(System::String::New("/nonexistent-folder/shot.png")); }).rfind(
                  "System.IO.IOException: Could not open '/nonexistent-folder/shot.png'", 0),
              0u);
    EXPECT_EQ(Api::Object::FindObjectsOfType<Api::Texture2D>()->Length(), texturesBefore) << "the texture went first";

    m_Camera->GetGameObjectPtr()->SetTag(0);
    EXPECT_EQ(EngineApiTests::Raised([&] { ScreenGrab::CaptureScreen(); }).rfind("System.NullReferenceException", 0), 0u);
}
