/*
 * Brings up the main display on a GLES device and gives the display tests helpers to rebuild it,
 * draw into it as the engine would and read pixels back. SetUp starts no display, so a test calls
 * StartDisplays first and stops if it returns false. The usual path is then Rebuild, an engine
 * draw, the manager's Present and a pixel read. The helpers work on the device of the base
 * fixture, and TearDown takes back the process-wide settings made here.
 */
#pragma once

#include <memory>

#include "Classes/DisplayManager.h"
#include "Classes/GlesHelper.h"
#include "Classes/RenderPluginDelegate.h"
#include "Classes/TavixView.h"
#include "Platform/Shell/ShellScreens.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GpuProgramParamLayout.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Materials/ShaderPlatformBlob.h"
#include "Tests/Runtime/GfxDevice/opengles/ProgramTextsGLES.h"
#include "Runtime/Platform/iOS/PlayerRenderSurfaces.h"
#include "Runtime/Platform/iOS/ScreenManagerIPhone.h"
#include "Runtime/Player/PlayerInterface.h"
#include "Runtime/Textures/ScreenManager.h"
#include "Tests/Runtime/GfxDevice/opengles/GfxDeviceGLESFixture.h"

// The main display of a 64 x 96 screen on the GLES device (llvmpipe, its pbuffer standing for the
// window), its engine view and the display manager, built as the controller builds them.
class DisplayTest : public GfxDeviceGLESTest
{
protected:
    static constexpr int kScreenWidth = 64;
    static constexpr int kScreenHeight = 96;

    void SetUp() override { GfxDeviceGLESTest::SetUp(); }

    // Graphics starts at an API level; false when the device could not start.
    bool StartDisplays(int api = kRenderingAPIOpenGLES3)
    {
        // Start() takes no arguments, so the API level and the surface size have to be in place
        // before it runs.
        SetSelectedRenderingAPI(api);
        GLContextDesc surface;
        surface.width = kScreenWidth;
        surface.height = kScreenHeight;
        SetGLContextDefaults(surface);
        if (Start() == nullptr)
            return false;
        InitScreenManager();
        ShellSetMainScreen(kScreenWidth, kScreenHeight, 1.0);
        DisplayManager::Initialize();
        m_View = std::make_unique<TavixView>(kScreenWidth, kScreenHeight, 1.0, m_Shell);
        m_Window.screen = ShellGetMainScreen();
        // The connection gets raw pointers while the fixture keeps ownership of the window and the
        // view. No framebuffer exists yet when this method returns: a test builds the surface with
        // Rebuild or through the view.
        Main().CreateWithWindow(&m_Window, m_View.get());
        Main().InitRendering();
        InitRenderingGLES();
        // While this is false, the view's RecreateGLESSurface just clears its rebuild flag and
        // builds nothing.
        m_Shell.graphicsInitialized = true;
        return true;
    }

    // Also runs after a failed StartDisplays, hence the checks for a program and a manager. The
    // base fixture is torn down last because the program must be destroyed through a live device,
    // and the manager goes before the view it was given.
    void TearDown() override
    {
        if (m_Program != nullptr)
            Device().DestroyGpuProgram(m_Program);
        m_Program = nullptr;
        SetRenderDelegate(nullptr);
        SetPlayerScreenshotHooks(PlayerScreenshotHooks{});
        if (DisplayManager::Exists())
            DisplayManager::Destroy();
        m_View.reset();
        ResetShellRenderingFlagsGLES();
        CleanupScreenManager();
        ShellSetMainScreenSize(0, 0);
        // The request outlives this temporary object, so a size asked for by one test would
        // otherwise reach the next.
        ScreenManagerIPhone().RequestResolution(0, 0, -1, -1);
        ScreenManagerIPhone::OrientationChanged(0, 0, 0);
        GfxDeviceGLESTest::TearDown();
    }

    DisplayConnection& Main() { return *DisplayManager::Instance().MainDisplay(); }
    // Tests keep this reference across Rebuild and read the new GL names through it.
    TavixDisplaySurfaceGLES& Surface() { return *Main().GetSurfaceGLES(); }

    // A rebuild of the main display, and the engine re-targeted to it.
    void Rebuild(int samples, int width, int height, int disableDepth = 0)
    {
        // A width and height of -1 give the screen's own size, 64 x 96 here; 32 and 48 give an
        // off-screen target of that size.
        Main().RecreateSurface(RenderingSurfaceParams{samples, width, height, 0, disableDepth, 0});
        PlayerMainSurfacesRecreated(Surface().renderColorBuffer, Surface().renderDepthBuffer);
    }

    // The engine draws: its target cleared, then a rectangle of another colour (through the scissor).
    void EngineClear(const ColorRGBAf& color) { Device().Clear(static_cast<GfxClearFlags>(kGfxClearColor | kGfxClearDepth), color, 1.0f, 0); }
    // Coordinates are in target pixels counted from the bottom left. On a 32 x 48 target, {0, 24,
    // 16, 24} covers rows 24 to 47, shown on the screen as columns 0 to 31 and rows 48 to 95. The
    // scissor is switched off afterwards so that it cannot clip the next full clear.
    void EngineRectangle(const RectInt& rect, const ColorRGBAf& color)
    {
        Device().SetScissorRect(rect);
        Device().Clear(kGfxClearColor, color, 1.0f, 0);
        Device().DisableScissor();
    }

    // The engine draws triangles through a program of its own: clip-space corners (x, y) in threes,
    // over the whole current target.
    void EngineTriangles(std::initializer_list<std::pair<float, float>> corners, const ColorRGBAf& color)
    {
        if (m_Program == nullptr)
        {
            // Kept with the program because later calls reuse its parameter layout and channel
            // mask without creating the program again.
            m_ProgramOutput = std::make_unique<CreateGpuProgramOutput>();
            m_ProgramOutput->shaderName = "Test/DisplayTriangles";
            m_Program = Device().CreateGpuProgram(kShaderGpuProgramGLES3, kVertexColorProgram, *m_ProgramOutput);
        }
        // A failed assertion leaves this helper, not the calling test, which goes on without the
        // triangles.
        ASSERT_TRUE(m_Program != nullptr && m_Program->IsSupported());
        ShaderPropertySheet sheet(MemoryLabel::Shader), global(MemoryLabel::Shader);
        dynamic_array<uint8_t> stream(MemoryLabel::TempAlloc);
        m_ProgramOutput->GetParams()->WriteValues(sheet, global, stream, nullptr);
        // The three arrays run in parallel: slot 1 holds the program, its layout and its values,
        // and the other slots stay null.
        GpuProgram* programs[6] = {nullptr, m_Program};
        const GpuProgramParamLayout* layouts[6] = {nullptr, m_ProgramOutput->GetParams()};
        const uint8_t* streams[6] = {nullptr, stream.data()};
        const RenderSurfaceBase* target = Device().GetRealRenderSurface(Device().GetActiveRenderColorSurface(0));
        ASSERT_NE(target, nullptr);
        Device().SetWorldMatrix(Matrix4x4f::identity);
        Device().SetViewMatrix(Matrix4x4f::identity);
        Device().SetProjectionMatrix(Matrix4x4f::identity);
        // The size comes from the bound target, not the screen, so x from 0 to 1 covers columns 16
        // to 31 of a 32-wide target.
        Device().SetViewport(RectInt{0, 0, target->width, target->height});
        // Either winding: a flipped off-screen target must not cull the test's shapes.
        Device().SetRasterState(Device().CreateRasterState(GfxRasterState{kCullOff, 0, 0.0f}));
        Device().SetShadersOnRenderThread(programs, layouts, streams);
        ChannelAssigns channels;
        channels.channelMask = *m_ProgramOutput->GetChannelMask();
        Device().ImmediateBegin(kPrimitiveTriangles, &channels);
        Device().ImmediateColor(color.r, color.g, color.b, color.a);
        for (const auto& [x, y] : corners)
            Device().ImmediateVertex(x, y, 0);
        Device().ImmediateEnd();
    }

    Pixel ReadFramebuffer(GLuint framebuffer, int x, int y)
    {
        PlayerBindFramebufferGLES(1, framebuffer);
        // Starts as zeros, so a failed read has alpha 0 and differs from the opaque expected
        // colours.
        Pixel pixel{};
        Api().glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
        return pixel;
    }
    // What the screen shows: the context's own surface after a present.
    Pixel Screen(int x, int y) { return ReadFramebuffer(0, x, y); }

    GLint RenderbufferParameter(GLuint renderbuffer, GLenum name)
    {
        using Query = void (*)(GLenum, GLenum, GLint*);
        // A missing function or a failed query leaves -1, which passes for neither a size nor a
        // sample count.
        GLint value = -1;
        Api().glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
        if (const auto query = reinterpret_cast<Query>(ResolveGLFunction("glGetRenderbufferParameteriv")))
            query(GL_RENDERBUFFER, name, &value);
        return value;
    }
    GLint AttachmentName(GLuint framebuffer, GLenum attachment)
    {
        using Query = void (*)(GLenum, GLenum, GLenum, GLint*);
        GLint value = -1;
        // The query below reads whichever framebuffer is bound, so this one is bound first and
        // stays bound afterwards.
        PlayerBindFramebufferGLES(0, framebuffer);
        if (const auto query = reinterpret_cast<Query>(ResolveGLFunction("glGetFramebufferAttachmentParameteriv")))
            query(GL_FRAMEBUFFER, attachment, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &value);
        return value;
    }

    GpuProgram* m_Program = nullptr;
    std::unique_ptr<CreateGpuProgramOutput> m_ProgramOutput;
    // The view sees later changes to this state, as when a test clears graphicsInitialized.
    // Declared before m_View, it is also destroyed after it.
    TavixViewShellState m_Shell;
    std::unique_ptr<TavixView> m_View;
    DisplayWindow m_Window;
};

inline const ColorRGBAf kRed(1.0f, 0.0f, 0.0f, 1.0f);
inline const ColorRGBAf kGreen(0.0f, 1.0f, 0.0f, 1.0f);
inline const ColorRGBAf kBlue(0.0f, 0.0f, 1.0f, 1.0f);
inline const Pixel kRedPixel{255, 0, 0, 255};
inline const Pixel kGreenPixel{0, 255, 0, 255};
inline const Pixel kBluePixel{0, 0, 255, 255};
