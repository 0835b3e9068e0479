#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Platform/GLContext/GLESPlatformContext.h"
#include "Runtime/Foundation/Startup/CommandLine.h"
#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "Runtime/GfxDevice/opengles/ContextGLES.h"
#include "Runtime/GfxDevice/opengles/GLEnumTranslator.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Tests/Common/ConsoleCapture.h"

// Mesa's software rasteriser, headless through EGL's surfaceless platform, with its shader cache kept in
// the build tree (the tests run with the build folder as working directory).
inline void UseHeadlessMesa()
{
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    if (getenv("MESA_SHADER_CACHE_DIR") == nullptr)
    {
        char cwd[4096];
        if (getcwd(cwd, sizeof(cwd)) != nullptr)
            setenv("MESA_SHADER_CACHE_DIR", (std::string(cwd) + "/mesa_shader_cache").c_str(), 1);
    }
}

// Starts the GL layer and its main context record at a level, with command-line options, as the device
// does; tears everything down (contexts included) after each test.
class GLESTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { UseHeadlessMesa(); }

    void TearDown() override
    {
        m_Registry.reset();
        m_Api.reset();
        ShellDestroyGLContexts();
        SetGLContextDefaults(GLContextDesc{});
        SetupCommandLine(0, nullptr);
        GetGraphicsCaps() = GraphicsCaps{};
    }

    void UseArguments(std::vector<const char*> arguments)
    {
        m_Arguments.clear();
        m_Arguments.push_back(const_cast<char*>("tavix-player"));
        for (const char* argument : arguments)
            m_Arguments.push_back(const_cast<char*>(argument));
        SetupCommandLine(static_cast<int>(m_Arguments.size()), m_Arguments.data());
    }

    // The level in use afterwards is in m_Level. Console output (the caps report) goes to m_Console.
    bool Start(GLESContextLevel level)
    {
        GetGraphicsCaps() = GraphicsCaps{};
        m_Api = std::make_unique<GLESApiLayer>();
        m_Registry = std::make_unique<ContextRegistryGLES>();
        m_Level = level;
        m_Console = std::make_unique<ConsoleCapture>();
        const bool started = InitGLESDeviceContext(*m_Api, *m_Registry, m_Level);
        m_ConsoleText = m_Console->Text();
        m_Console.reset();
        return started;
    }

    void StartOrFail(GLESContextLevel level) { ASSERT_TRUE(Start(level)) << "no OpenGL ES context on Mesa"; }

    GLESApiLayer& Api() { return *m_Api; }
    GraphicsCaps& Caps() { return GetGraphicsCaps(); }
    GLint Get(GLenum name)
    {
        GLint value = -1;
        m_Api->glGetIntegerv(name, &value);
        return value;
    }

    std::unique_ptr<GLESApiLayer> m_Api;
    std::unique_ptr<ContextRegistryGLES> m_Registry;
    std::unique_ptr<ConsoleCapture> m_Console;
    std::string m_ConsoleText;
    GLESContextLevel m_Level = kGLESContextNone;
    std::vector<char*> m_Arguments;
};
