/*
 * Builds the small scene that capture tests render and gives them helpers to read and compare
 * pixels. SetUp fixes the screen size, derives a blended shader from the opaque one's source text,
 * then adds the camera and one quad per shader. TearDown restores in reverse, the screen scope
 * before the base fixture.
 */
#pragma once

#include <cmath>
#include <string>

#include "Runtime/Vortan/ScriptingWrappers.h"
#include "Scripts/EngineApi/Color.h"
#include "Scripts/EngineApi/Texture.h"
#include "Tests/Common/ScreenSizeScope.h"
#include "Tests/Runtime/Cameras/LitSceneGLESFixture.h"

namespace CaptureTests
{
using TavixEngine::Color;
constexpr int kSide = 64;
constexpr uint32_t kMainCameraTag = 5; // the engine's built-in tag
// One step of an 8-bit colour channel, about 0.0039, for use as a tolerance.
constexpr float kByte = 1.0f / 255.0f;

// Compares each channel on its own, alpha included; a difference equal to the tolerance still
// passes.
inline bool Near(Color a, Color b, float tolerance)
{
    return std::fabs(a.r - b.r) <= tolerance && std::fabs(a.g - b.g) <= tolerance && std::fabs(a.b - b.b) <= tolerance &&
           std::fabs(a.a - b.a) <= tolerance;
}

// A scene on the GLES device (llvmpipe, 64 x 64): the main camera sees an opaque red square on the
// left and a half-transparent blue one on the right over a grey background.
class ScreenCapture : public LitSceneGLESTest
{
protected:
    void SetUp() override
    {
        LitSceneGLESTest::SetUp();
        m_Screen = new ScreenSizeScope(kSide, kSide);
        ::Shader* opaque = LoadContentShader("UnlitColor");
        ASSERT_NE(opaque, nullptr);
        std::string blended = ReadContentFile("UnlitColor.shader");
        // Must match the shader file's text exactly: if find returns npos, replace throws
        // std::out_of_range.
        const std::string state = "\"zWrite\": \"On\", \"culling\": \"Back\"";
        blended.replace(blended.find(state), state.size(),
                        "\"zWrite\": \"Off\", \"culling\": \"Back\", \"srcBlend\": \"SrcAlpha\", \"destBlend\": \"OneMinusSrcAlpha\"");
        // 10 is the length of "Geometry" with its two quotes.
        blended.replace(blended.find("\"Geometry\""), 10, "\"Transparent\"");
        ::Shader* fade = Keep(LoadTestShader(blended, ContentPrograms({"UnlitColor.glsl"})));
        ASSERT_NE(fade, nullptr);
        m_Camera = AddCamera(ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f));
        m_Camera->GetGameObjectPtr()->SetTag(kMainCameraTag);
        Material* red = Keep(Material::CreateMaterial(opaque, 0));
        red->SetColor(ShaderPropertyID("_Color"), ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f));
        Material* blue = Keep(Material::CreateMaterial(fade, 0));
        // At alpha 0.5 over the 0.5 grey this blends to (0.35, 0.55, 0.75), for example red 0.2 *
        // 0.5 + 0.5 * 0.5.
        blue->SetColor(ShaderPropertyID("_Color"), ColorRGBAf(0.2f, 0.6f, 1.0f, 0.5f));
        AddShape("Quad", Vector3f(-0.5f, 0.0f, 2.0f), 0.8f, red);
        AddShape("Quad", Vector3f(0.5f, 0.0f, 2.0f), 0.8f, blue);
        Renderer::ProcessPendingSceneUpdates(true);
    }
    void TearDown() override
    {
        // Still null if the base SetUp threw, which delete accepts.
        delete m_Screen;
        LitSceneGLESTest::TearDown();
    }
    static Color PixelAt(TavixEngine::Texture2D* texture, int x, int y) { return texture->GetPixel(x, y); }
    // Tied to kSide: a quarter, three quarters and half of 64, plus a point near the corner.
    static constexpr int kLeft = 16, kRight = 48, kMiddle = 32, kCorner = 2;

    ScreenSizeScope* m_Screen = nullptr;
    Camera* m_Camera = nullptr;
};
} // namespace CaptureTests
