/*
 * Gives the GLES tests a started device with neutral transforms, plus helpers that create
 * programs, buffers and vertex declarations and release the first two at the end of the test. A
 * program is created together with an output object, which later supplies the parameter layout and
 * channel mask needed to bind it and to feed it vertices. Binding writes the property values into
 * a byte stream shared by the whole fixture, so one Bind overwrites the values of the one before.
 */
#pragma once

#include <cstring>
#include <deque>
#include <memory>
#include <vector>

#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GpuProgramParamLayout.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/GfxDevice/opengles/BuffersGLES.h"
#include "Runtime/GfxDevice/opengles/GpuProgramsGLES.h"
#include "Runtime/Materials/ShaderPlatformBlob.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Runtime/GfxDevice/opengles/GfxDeviceGLESFixture.h"
#include "Tests/Runtime/GfxDevice/opengles/ProgramTextsGLES.h"

// A program made through the device, its layout and the channels it reads; destroyed with the device's
// DestroyGpuProgram.
struct TestProgramGLES
{
    GpuProgram* program = nullptr;
    std::unique_ptr<CreateGpuProgramOutput> output = std::make_unique<CreateGpuProgramOutput>();
    GpuProgramParamLayout* layout() const { return output->GetParams(); }
    // Without a channel mask in the output the result is 0, meaning no channels.
    uint32_t channels() const { return output->GetChannelMask() != nullptr ? *output->GetChannelMask() : 0u; }
    // An unchecked cast: use it only on a program known to be of this GLSL type.
    GlslGpuProgramGLES* glsl() const { return static_cast<GlslGpuProgramGLES*>(program); }
};

// The device of GfxDeviceGLESTest with programs, property sheets, buffers and draws at hand. Identity
// transforms, the whole 64x64 back buffer as viewport.
class ProgramGLESTest : public GfxDeviceGLESTest
{
protected:
    void SetUp() override
    {
        GfxDeviceGLESTest::SetUp();
        // If Start fails, the assertion leaves SetUp here and the test body does not run; TearDown
        // then finds both containers empty and its loops do not touch the device.
        ASSERT_NE(Start(), nullptr);
        Device().SetWorldMatrix(Matrix4x4f::identity);
        Device().SetViewMatrix(Matrix4x4f::identity);
        Device().SetProjectionMatrix(Matrix4x4f::identity);
        Device().SetViewport(RectInt{0, 0, 64, 64});
    }
    void TearDown() override
    {
        // Programs and buffers are given back through Device() before the base fixture's TearDown
        // runs.
        for (TestProgramGLES& p : m_Programs)
            Device().DestroyGpuProgram(p.program);
        m_Programs.clear();
        for (GfxBuffer* b : m_Buffers)
            Device().DeleteBuffer(b);
        m_Buffers.clear();
        GfxDeviceGLESTest::TearDown();
    }

    TestProgramGLES& MakeProgram(const char* source, const char* shaderName = "Test/Program")
    {
        // The entry is stored before the program is created, so creation fills the output of the
        // stored object and TearDown will find it.
        m_Programs.emplace_back();
        TestProgramGLES& p = m_Programs.back();
        p.output->shaderName = shaderName;
        p.program = Device().CreateGpuProgram(kShaderGpuProgramGLES3, source, *p.output);
        return p;
    }

    // Binds the program with values from the sheet (and the device's built-ins).
    void Bind(const TestProgramGLES& p, const ShaderPropertySheet& sheet)
    {
        ShaderPropertySheet global(MemoryLabel::Shader);
        m_Stream.clear();
        p.layout()->WriteValues(sheet, global, m_Stream, nullptr);
        // The program goes into slot 1 of 6; the slots not named here are null. The three arrays
        // must use the same slot.
        GpuProgram* programs[6] = {nullptr, p.program};
        const GpuProgramParamLayout* layouts[6] = {nullptr, p.layout()};
        const uint8_t* streams[6] = {nullptr, m_Stream.data()};
        Device().SetShadersOnRenderThread(programs, layouts, streams);
    }

    GfxBuffer* MakeBuffer(bool index, const void* data, size_t size, int usageMode = 0)
    {
        GfxBuffer* b = index ? Device().CreateIndexBuffer() : Device().CreateVertexBuffer();
        Device().UpdateBuffer(b, usageMode, 0, size, data, 0);
        // From here on the fixture owns the buffer and deletes it in TearDown, so a test must not
        // delete it as well.
        m_Buffers.push_back(b);
        return b;
    }

    // A declaration of float channels in one stream: {channel, offset, dimension}.
    VertexDeclaration* Declaration(std::initializer_list<std::array<int, 3>> channels)
    {
        VertexChannelLayout layout;
        // Channels that are not listed stay zeroed, with dimension 0. An entry {2, 12, 4}
        // describes channel 2 as four components starting at byte 12.
        std::memset(&layout, 0, sizeof(layout));
        for (const std::array<int, 3>& c : channels)
            layout.channels[c[0]] = ChannelInfo{0, static_cast<uint8_t>(c[1]), 0, static_cast<uint8_t>(c[2])};
        return Device().GetVertexDeclaration(layout);
    }

    // firstIndexByte is an offset in bytes: starting at the fourth 16-bit index means 6, not 3.
    static DrawBuffersRange Range(uint32_t indexCount, uint32_t vertexCount, uint32_t baseVertex = 0,
                                  uint32_t topology = kPrimitiveTriangles, uint32_t firstIndexByte = 0)
    {
        return DrawBuffersRange{topology, firstIndexByte, indexCount, baseVertex, 0, vertexCount, 1, 0};
    }

    void ClearTo(float r, float g, float b)
    {
        Device().Clear(kGfxClearAll, ColorRGBAf(r, g, b, 1.0f), 1.0f, 0);
    }

    // A deque: the reference MakeProgram returns stays valid when the test makes another program.
    std::deque<TestProgramGLES> m_Programs;
    std::vector<GfxBuffer*> m_Buffers;
    dynamic_array<uint8_t> m_Stream;
};
