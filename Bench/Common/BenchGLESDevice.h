#pragma once

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "Platform/GLContext/GLESPlatformContext.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Player/Startup/ClassRegistrationList.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Platform/Shell/RenderingAPI.h"

// The object model (once per process) and the OpenGL ES device on Mesa's llvmpipe for one benchmark;
// device is null when no device could be made. A context size other than 0 makes the headless context
// that size (square) instead of the default.
class BenchGLESDevice
{
public:
    explicit BenchGLESDevice(int contextSize = 0) : m_SizedContext(contextSize > 0)
    {
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
        char cwd[4096];
        if (getenv("MESA_SHADER_CACHE_DIR") == nullptr && getcwd(cwd, sizeof(cwd)) != nullptr)
            setenv("MESA_SHADER_CACHE_DIR", (std::string(cwd) + "/mesa_shader_cache").c_str(), 1);
        if (GetTypeRegistry().TypeRecordForClassID(89) == nullptr)
        {
            RegisterAllNativeClasses();
            GetTypeRegistry().InitializeAllTypes();
            GetTypeRegistry().CallInitializeCallbacks();
        }
        if (m_SizedContext)
        {
            GLContextDesc desc;
            desc.width = desc.height = contextSize;
            SetGLContextDefaults(desc);
        }
        InstallGfxDeviceGLESFactory();
        SetSelectedRenderingAPI(kRenderingAPIOpenGLES3);
        device = static_cast<GfxDeviceGLES*>(InitializeGfxDevice(0));
    }
    ~BenchGLESDevice()
    {
        DestroyGfxDevice();
        SetGfxDeviceFactory(kGfxBackEndGLES, nullptr);
        SetSelectedRenderingAPI(kRenderingAPINone);
        if (m_SizedContext)
            SetGLContextDefaults(GLContextDesc{});
    }
    BenchGLESDevice(const BenchGLESDevice&) = delete;
    BenchGLESDevice& operator=(const BenchGLESDevice&) = delete;

    GfxDeviceGLES* device = nullptr;

private:
    bool m_SizedContext;
};

// Ends the device's frame and begins the next as the player's frame does: the dynamic vertex store's
// buffers go back to its free lists, instead of every frame creating and clearing a new one and
// keeping the last one pending for ever.
inline void EndAndBeginBenchFrame(GfxDevice& device)
{
    device.EndFrame();
    device.DynamicVBONewFrame(static_cast<int>(DynamicVBO::AdvanceFrame()));
    device.BeginFrame();
}
