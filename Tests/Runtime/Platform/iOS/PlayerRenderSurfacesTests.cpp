#include <gtest/gtest.h>

#include "Runtime/Cameras/Camera.h"
#include "Runtime/Foundation/Curves/ActiveColorSpace.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Meshes/QualitySettings.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Platform/iOS/PlayerRenderSurfaces.h"
#include "Runtime/Platform/iOS/ScreenManagerIPhone.h"
#include "Runtime/Player/GameObjectUtility.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Player/PlayerInterface.h"
#include "Runtime/Textures/LowerResBlitTexture.h"
#include "Runtime/Textures/ScreenManager.h"
#include "Tests/Runtime/GfxDevice/opengles/GfxDeviceGLESFixture.h"

TEST(PlayerRenderSurfaces, DesiredSamplesAreClampedAndOnlyTheLinearColourSpaceAsksForSRGB)
{
    const std::pair<int, int> samples[] = {{8, 4}, {-1, 0}, {2, 2}, {0, 0}};
    for (const auto& [asked, answered] : samples)
        EXPECT_EQ(PlayerGetDesiredMSAASampleCount(asked), answered) << asked;

    EXPECT_FALSE(PlayerSurfaceColorSetting()); // no settings: no colour space
    SetActiveColorSpaceSource([] { return int(kGammaColorSpace); });
    EXPECT_FALSE(PlayerSurfaceColorSetting());
    SetActiveColorSpaceSource([] { return int(kLinearColorSpace); });
    EXPECT_TRUE(PlayerSurfaceColorSetting());
    SetActiveColorSpaceSource(nullptr);
}

TEST(PlayerRenderSurfaces, DesiredSamplesFollowTheCurrentQualityLevelWhileTheSettingsExist)
{
    ASSERT_EQ(GetManagerBySlot(kQualitySettingsSlot), nullptr);
    QualitySettings* quality = NewObject<QualitySettings>();
    quality->Reset();
    SetManagerBySlot(kQualitySettingsSlot, quality);
    const std::pair<int, int> levels[] = {{8, 4}, {-1, 0}, {2, 2}};
    for (const auto& [antiAliasing, answered] : levels)
    {
        quality->GetLevels()[static_cast<size_t>(quality->GetCurrentIndex())].antiAliasing = antiAliasing;
        EXPECT_EQ(PlayerGetDesiredMSAASampleCount(1), answered) << antiAliasing;
    }
    SetManagerBySlot(kQualitySettingsSlot, nullptr);
    DestroyAndFreeObject(quality);
    EXPECT_EQ(PlayerGetDesiredMSAASampleCount(2), 2) << "without the settings the default stands";
}

TEST(PlayerRenderSurfaces, ADisconnectedDisplayResetsOnlyTheCamerasDrawingIntoIt)
{
    GameObject* first = CreateGameObject("Display camera", {"Camera"});
    GameObject* second = CreateGameObject("Main camera", {"Camera"});
    Camera* onDisplay = first->GetComponent<Camera>();
    Camera* onMain = second->GetComponent<Camera>();
    RenderSurfaceBase displayColor{}, displayDepth{}, mainColor{};
    RenderSurfaceBase* const displayTargets[1] = {&displayColor};
    RenderSurfaceBase* const mainTargets[1] = {&mainColor};
    ASSERT_TRUE(onDisplay->SetTargetBuffers(nullptr, 1, displayTargets, &displayDepth, nullptr));
    ASSERT_TRUE(onMain->SetTargetBuffers(nullptr, 1, mainTargets, nullptr, nullptr));

    PlayerDisplayDisconnected(&displayColor, &displayDepth);
    EXPECT_NE(onDisplay->GetTargetColorBuffer(0), &displayColor);
    EXPECT_NE(onDisplay->GetTargetDepthBuffer(), &displayDepth);
    EXPECT_EQ(onMain->GetTargetColorBuffer(0), &mainColor);

    // A camera matched by its depth surface alone goes too; null surfaces match nothing.
    ASSERT_TRUE(onDisplay->SetTargetBuffers(nullptr, 1, mainTargets, &displayDepth, nullptr));
    PlayerDisplayDisconnected(nullptr, nullptr);
    EXPECT_EQ(onDisplay->GetTargetDepthBuffer(), &displayDepth);
    PlayerDisplayDisconnected(nullptr, &displayDepth);
    EXPECT_EQ(onDisplay->GetTargetDepthBuffer(), nullptr);
    EXPECT_EQ(onMain->GetTargetColorBuffer(0), &mainColor);

    DestroyObjectChecked(first, true);
    DestroyObjectChecked(second, true);
}

// The entry points on the GLES device, over GL objects made the way the shell makes them.
class PlayerRenderSurfacesGLES : public GfxDeviceGLESTest
{
protected:
    void SetUp() override
    {
        GfxDeviceGLESTest::SetUp();
        ASSERT_NE(Start(), nullptr) << m_InitLog;
    }

    GLuint ShellRenderbuffer(GLenum format, int width, int height)
    {
        GLuint name = 0;
        Api().glGenRenderbuffers(1, &name);
        Api().glBindRenderbuffer(GL_RENDERBUFFER, name);
        Api().glRenderbufferStorage(GL_RENDERBUFFER, format, width, height);
        return name;
    }
    GLuint ShellFramebuffer(GLuint colorRenderbuffer)
    {
        GLuint name = 0;
        Api().glGenFramebuffers(1, &name);
        PlayerBindFramebufferGLES(0, name);
        Api().glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colorRenderbuffer);
        return name;
    }
    Pixel ReadFramebuffer(GLuint framebuffer, int x, int y)
    {
        PlayerBindFramebufferGLES(1, framebuffer);
        Pixel pixel{};
        Api().glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
        return pixel;
    }
};

TEST_F(PlayerRenderSurfacesGLES, ASurfaceResetInPlaceKeepsItsIdentityAndLeavesTheShellsTextureAlone)
{
    GLuint texture = 0;
    Api().glGenTextures(1, &texture);
    Api().glBindTexture(GL_TEXTURE_2D, texture);
    Api().glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 32, 16, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    RenderSurfaceHandle surface = PlayerCreateRenderSurfaceGLES(nullptr, true, texture, 0, GL_RGBA8, RenderSurfaceDesc{32, 16, 1, 64, 1});
    ASSERT_NE(surface, nullptr);
    const TextureID id = surface->textureID;
    ASSERT_NE(id, kTextureIDNone);
    EXPECT_EQ(TextureRecord(id)->name, texture);
    EXPECT_LE(surface->samples, GetGraphicsCaps().maxSamples); // 64 asked: the device's maximum
    EXPECT_EQ(surface->backBuffer, 1);

    EXPECT_EQ(PlayerCreateRenderBuffer(surface, true, RenderSurfaceDesc{8, 4, 1, 4, 1}), surface);
    EXPECT_EQ(surface->textureID, kTextureIDNone);
    EXPECT_EQ(TextureRecord(id), nullptr);
    EXPECT_EQ(surface->width, 8);
    EXPECT_EQ(surface->height, 4);
    EXPECT_EQ(surface->samples, 1);
    EXPECT_EQ(surface->flags, kSurfaceNoNativeStorage);
    EXPECT_EQ(surface->dim, 2);
    EXPECT_TRUE(IsTexture(texture)) << "the texture is the shell's";
    PlayerDestroyRenderBuffer(surface);
    EXPECT_TRUE(IsTexture(texture));
    EXPECT_TRUE(NoGLError());
}

TEST_F(PlayerRenderSurfacesGLES, TheShellsFramebufferIsDrawnIntoAndNeverDeletedWhenItsSurfacesGo)
{
    const GLuint colorRenderbuffer = ShellRenderbuffer(GL_RGBA8, 16, 8);
    const GLuint framebuffer = ShellFramebuffer(colorRenderbuffer);
    const RenderSurfaceDesc desc{16, 8, 1, 1, 1};
    RenderSurfaceHandle color = PlayerCreateRenderSurfaceGLES(nullptr, true, 0, colorRenderbuffer, GL_RGBA8, desc);
    RenderSurfaceHandle depth = PlayerCreateRenderBuffer(nullptr, false, desc);
    PlayerRegisterFramebufferGLES(color, depth, framebuffer);

    PlayerUpdateMainSurface(color, depth);
    Device().Clear(kGfxClearColor, ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0);
    EXPECT_TRUE(Near(ReadFramebuffer(framebuffer, 15, 7), Pixel{255, 0, 0, 255}));

    // The pair became the back buffer: when it goes, framebuffer 0's own pair takes its place.
    PlayerMainSurfacesRecreated(color, depth);
    PlayerDestroyRenderBuffer(color);
    PlayerDestroyRenderBuffer(depth);
    EXPECT_TRUE(IsFramebuffer(framebuffer));
    EXPECT_TRUE(IsRenderbuffer(colorRenderbuffer));
    EXPECT_NE(Device().GetBackBufferColorSurface(), nullptr);
    EXPECT_NE(Device().GetBackBufferColorSurface(), color);
    EXPECT_EQ(Device().GetBackBufferColorSurface()->width, 64);
    EXPECT_TRUE(NoGLError());
}

TEST_F(PlayerRenderSurfacesGLES, TheFinalCopyScalesTheSourceOverTheWholeTarget)
{
    InitScreenManager();
    // A 2 x 1 source, red then green.
    const uint8_t texels[8] = {255, 0, 0, 255, 0, 255, 0, 255};
    GLuint texture = 0;
    Api().glGenTextures(1, &texture);
    Api().glBindTexture(GL_TEXTURE_2D, texture);
    Api().glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
    // As the display's off-screen target is made: linear, clamped, no mips.
    Api().glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    Api().glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    RenderSurfaceHandle source = PlayerCreateRenderSurfaceGLES(nullptr, true, texture, 0, GL_RGBA8, RenderSurfaceDesc{2, 1, 1, 1, 1});
    const GLuint targetRenderbuffer = ShellRenderbuffer(GL_RGBA8, 8, 4);
    const GLuint framebuffer = ShellFramebuffer(targetRenderbuffer);
    const RenderSurfaceDesc desc{8, 4, 1, 1, 1};
    RenderSurfaceHandle color = PlayerCreateRenderSurfaceGLES(nullptr, true, 0, targetRenderbuffer, GL_RGBA8, desc);
    RenderSurfaceHandle depth = PlayerCreateRenderBuffer(nullptr, false, desc);
    PlayerRegisterFramebufferGLES(color, depth, framebuffer);

    PlayerBlitToDisplay(source, color, depth);
    const Pixel left = ReadFramebuffer(framebuffer, 0, 2);
    const Pixel right = ReadFramebuffer(framebuffer, 7, 1);
    EXPECT_TRUE(Near(left, Pixel{255, 0, 0, 255})) << int(left[0]) << " " << int(left[1]) << " " << int(left[2]) << " " << int(left[3]);
    EXPECT_TRUE(Near(right, Pixel{0, 255, 0, 255})) << int(right[0]) << " " << int(right[1]) << " " << int(right[2]);
    const LowerResBlitTexture* blit = GetScreenManager().GetLowerResBlitTexture();
    ASSERT_NE(blit, nullptr);
    EXPECT_EQ(blit->GetDataWidth(), 2);
    EXPECT_EQ(blit->GetDataHeight(), 1);
    EXPECT_FLOAT_EQ(blit->GetTexelSize().x, 0.5f);
    EXPECT_FLOAT_EQ(blit->GetTexelSize().y, 1.0f);
    EXPECT_EQ(TextureRecord(blit->GetTextureID()), nullptr) << "the blit texture stands for the source only during the copy";
    EXPECT_TRUE(IsTexture(texture));
    EXPECT_TRUE(NoGLError());

    for (RenderSurfaceHandle surface : {source, color, depth})
        PlayerDestroyRenderBuffer(surface);
    CleanupScreenManager();
}
