/*
 * Starts a GLES device at a compute-capable context level for each test and puts a recording hook
 * in place of the layer's glMemoryBarrier. Tests make kernels and storage buffers through helpers
 * that remember them, so TearDown can destroy them while the device still exists. Around a
 * dispatch, BindWritable attaches the buffer the kernel writes and ReadBuffer copies the result
 * back. The context level and the hook's state are static because the device factory and the hook
 * are plain functions that get no test object.
 */
#pragma once

#include <vector>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/ComputeTypes.h"
#include "Runtime/GfxDevice/opengles/ComputeGLES.h"
#include "Tests/Runtime/GfxDevice/opengles/ProgramFixtureGLES.h"

// The GLES device at a context level with compute (ES 3.1 on llvmpipe), with programs and draws at
// hand, and a count of the glMemoryBarrier calls the device makes.
class ComputeGLESTest : public ProgramGLESTest
{
protected:
    void SetUp() override
    {
        // Calls GfxDeviceGLESTest's SetUp, not the direct base's; the factory must be in place
        // before Start creates the device.
        GfxDeviceGLESTest::SetUp();
        SetGfxDeviceFactory(kGfxBackEndGLES, &CreateAtLevel);
        ASSERT_NE(Start(), nullptr);
        ASSERT_TRUE(GetGraphicsCaps().hasComputeShaders);
        Device().SetWorldMatrix(Matrix4x4f::identity);
        Device().SetViewMatrix(Matrix4x4f::identity);
        Device().SetProjectionMatrix(Matrix4x4f::identity);
        Device().SetViewport(RectInt{0, 0, 64, 64});
        // The list is static, so entries from the previous test would still be counted without
        // this. The real pointer is saved before it is replaced, or the hook would call itself.
        s_Barriers.clear();
        s_RealBarrier = Api().glMemoryBarrier;
        Api().glMemoryBarrier = &CountingBarrier;
    }
    void TearDown() override
    {
        for (ComputeProgram*& program : m_Kernels)
            Device().DestroyComputeProgram(program);
        m_Kernels.clear();
        for (ComputeBufferID id : m_ComputeBuffers)
            Device().DestroyComputeBuffer(id);
        m_ComputeBuffers.clear();
        ProgramGLESTest::TearDown();
    }

    static GfxDevice* CreateAtLevel(GfxDeviceRenderer)
    {
        GfxDeviceGLES* device = TAVIX_NEW(GfxDeviceGLES, MemoryLabel::GfxDevice);
        if (device->Init(s_Level))
            return device;
        // The caller gets only null, so a device whose Init failed has to be freed here.
        TAVIX_DELETE(device, MemoryLabel::GfxDevice);
        return nullptr;
    }
    static void CountingBarrier(GLbitfield bits)
    {
        s_Barriers.push_back(bits);
        s_RealBarrier(bits);
    }

    ComputeProgram* MakeKernel(const char* source)
    {
        ComputeProgram* program = Device().CreateComputeProgram(reinterpret_cast<const uint8_t*>(source), std::strlen(source));
        if (program != nullptr)
            m_Kernels.push_back(program);
        return program;
    }
    ComputeBufferID MakeComputeBuffer(int count, int stride, uint32_t flags = 0, const void* data = nullptr)
    {
        const ComputeBufferID id = Device().CreateComputeBufferID();
        Device().CreateComputeBuffer(id, count, stride, flags);
        m_ComputeBuffers.push_back(id);
        if (data != nullptr)
            Device().SetComputeBufferData(id, data, static_cast<size_t>(count) * static_cast<size_t>(stride));
        return id;
    }
    template <class T>
    std::vector<T> ReadBuffer(ComputeBufferID id, size_t count)
    {
        std::vector<T> values(count);
        Device().GetComputeBufferData(id, values.data(), count * sizeof(T));
        return values;
    }
    // Binds the storage buffer writable at binding, with a counter at (binding, offset) when given.
    void BindWritable(ComputeBufferID id, int binding, int64_t counter = kNoCounterBinding)
    {
        const ComputeRandomWriteBinding target{binding, id, counter};
        ComputeResourceBindings bindings;
        // bindings holds a pointer to the local target, so the update has to happen before this
        // function returns.
        bindings.randomWrites = &target;
        bindings.randomWriteCount = 1;
        Device().UpdateComputeResources(bindings);
    }
    int CountBarriers(GLbitfield bit) const
    {
        int count = 0;
        // Counts calls, not bits: one call carrying two bits counts once for either of them.
        for (GLbitfield bits : s_Barriers)
            count += (bits & bit) != 0 ? 1 : 0;
        return count;
    }

    static inline int s_Level = kGLESContextES31;
    static inline std::vector<GLbitfield> s_Barriers;
    static inline decltype(GLESApiLayer::glMemoryBarrier) s_RealBarrier = nullptr;
    std::vector<ComputeProgram*> m_Kernels;
    std::vector<ComputeBufferID> m_ComputeBuffers;
};
