/*
 * Sets up a complete GLES display in one constructor and takes it down in the destructor, so a
 * benchmark has it for the life of a stack object. The device comes first, then the screen, the
 * view, the display connection and its surface. If no device can be made, the constructor stops
 * early, so callers must test the device pointer before using the rest. Much of the state is
 * process-wide, so two scopes must not overlap.
 */
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "Classes/DisplayManager.h"
#include "Classes/GlesHelper.h"
#include "Classes/TavixView.h"
#include "Platform/GLContext/GLESPlatformContext.h"
#include "Platform/Shell/ShellScreens.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Platform/Shell/RenderingAPI.h"
#include "Runtime/Platform/iOS/ScreenManagerIPhone.h"
#include "Runtime/Player/PlayerInterface.h"
#include "Runtime/Textures/ScreenManager.h"

// The main display of a 640 x 1136 screen on the GLES device (llvmpipe), its engine view and the
// display manager, built as the controller builds them, with a surface of the given samples and
// rendering size.
namespace display_bench
{
constexpr int kWidth = 640;
constexpr int kHeight = 1136;

class DisplayScope
{
public:
    explicit DisplayScope(int samples, int renderWidth, int renderHeight)
    {
        // The final 0 keeps a value already set in the environment.
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
        char cwd[4096];
        if (getenv("MESA_SHADER_CACHE_DIR") == nullptr && getcwd(cwd, sizeof(cwd)) != nullptr)
            setenv("MESA_SHADER_CACHE_DIR", (std::string(cwd) + "/mesa_shader_cache").c_str(), 1);
        GLContextDesc desc;
        desc.width = kWidth;
        desc.height = kHeight;
        SetGLContextDefaults(desc);
        InstallGfxDeviceGLESFactory();
        SetSelectedRenderingAPI(kRenderingAPIOpenGLES3);
        device = static_cast<GfxDeviceGLES*>(InitializeGfxDevice(0));
        // The object still counts as constructed here, so the destructor runs with view and
        // surface null.
        if (device == nullptr)
            return;
        InitScreenManager();
        ShellSetMainScreen(kWidth, kHeight, 1.0);
        DisplayManager::Initialize();
        view = std::make_unique<TavixView>(kWidth, kHeight, 1.0, shell);
        window.screen = ShellGetMainScreen();
        DisplayConnection& main = *DisplayManager::Instance().MainDisplay();
        main.CreateWithWindow(&window, view.get());
        main.InitRendering();
        InitRenderingGLES();
        main.RecreateSurface(RenderingSurfaceParams{samples, renderWidth, renderHeight, 0, 0, 0});
        surface = main.GetSurfaceGLES();
        PlayerMainSurfacesRecreated(surface->renderColorBuffer, surface->renderDepthBuffer);
        device->Clear(kGfxClearAll, ColorRGBAf(0.2f, 0.4f, 0.6f, 1.0f), 1.0f, 0);
    }
    ~DisplayScope()
    {
        if (DisplayManager::Exists())
            DisplayManager::Destroy();
        // Released by hand because members are destroyed only after this body ends, which would be
        // after DestroyGfxDevice.
        view.reset();
        ResetShellRenderingFlagsGLES();
        CleanupScreenManager();
        ShellSetMainScreenSize(0, 0);
        DestroyGfxDevice();
        SetGfxDeviceFactory(kGfxBackEndGLES, nullptr);
        SetSelectedRenderingAPI(kRenderingAPINone);
        SetGLContextDefaults(GLContextDesc{});
    }

    GfxDeviceGLES* device = nullptr;
    TavixViewShellState shell;
    std::unique_ptr<TavixView> view;
    // The display is given this window's address; the class can be neither copied nor moved, so
    // that address holds.
    DisplayWindow window;
    TavixDisplaySurfaceGLES* surface = nullptr;
};
} // namespace display_bench
