/*
 * Runs compute kernels and buffer copies through command buffers and checks the bytes they leave
 * in CPU-visible buffers. The fixture makes a fresh device and queue for each test, and its helper
 * turns kernel source into a pipeline state by way of a library and a function. Work then follows
 * one path: encode, end the encoder, commit, wait, and only then read contents(). Requests that
 * must be refused sit among valid ones, so the results also show that a refusal leaves its
 * neighbours alone.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Platform/Metal/MetalDevice.h"

// Kernels and buffer copies of the Metal-shaped layer, run on Mesa's software Vulkan device.
namespace
{
// Each thread writes its global index plus one, and the thread-group size it ran with.
const char* const kIndexKernel = R"(#version 450
#ifdef COMPUTE
layout(local_size_x_id = 0, local_size_y_id = 1, local_size_z_id = 2) in;
layout(std430, set = 0, binding = 3) buffer Results { uvec2 values[]; };
void main() { values[gl_GlobalInvocationID.x] = uvec2(gl_GlobalInvocationID.x + 1u, gl_WorkGroupSize.x); }
#endif
)";

class MetalLayerCompute : public testing::Test
{
protected:
    void SetUp() override
    {
        device = MTLRef<MTLDevice>::adopt(MTLCreateSystemDefaultDevice());
        ASSERT_TRUE(device) << "no Vulkan device: is mesa-vulkan-drivers installed?";
        queue = MTLRef<MTLCommandQueue>::adopt(device->newCommandQueue());
    }
    // Compiles the source and builds a state from its kernel. A failed compile gives an empty ref,
    // with the reason in error, so the caller must test the result before using it.
    MTLRef<MTLComputePipelineState> MakeState(const char* source, MTLError& error)
    {
        MTLRef<MTLLibrary> library = MTLRef<MTLLibrary>::adopt(device->newLibraryWithSource(source, &error));
        if (!library)
            return {};
        MTLComputePipelineDescriptor descriptor;
        descriptor.computeFunction = MTLRef<MTLFunction>::adopt(library->newFunctionWithName("computeMain"));
        return MTLRef<MTLComputePipelineState>::adopt(device->newComputePipelineStateWithDescriptor(descriptor, &error));
    }
    MTLRef<MTLDevice> device;
    MTLRef<MTLCommandQueue> queue;
};

TEST_F(MetalLayerCompute, AKernelRunsWithTheThreadGroupSizeOfEachDispatch)
{
    MTLError error;
    MTLRef<MTLComputePipelineState> state = MakeState(kIndexKernel, error);
    ASSERT_TRUE(state) << error.localizedFailureReason;
    EXPECT_GE(state->maxTotalThreadsPerThreadgroup(), 64u);
    const uint64_t tooMany = state->maxTotalThreadsPerThreadgroup() + 1;
    MTLRef<MTLBuffer> first = MTLRef<MTLBuffer>::adopt(device->newBufferWithLength(8 * 8));
    MTLRef<MTLBuffer> second = MTLRef<MTLBuffer>::adopt(device->newBufferWithLength(8 * 8));
    std::memset(first->contents(), 0, 64);
    std::memset(second->contents(), 0, 64);

    MTLRef<MTLCommandBuffer> commands = MTLRef<MTLCommandBuffer>::adopt(queue->commandBuffer());
    MTLRef<MTLComputeCommandEncoder> encoder = MTLRef<MTLComputeCommandEncoder>::adopt(commands->computeCommandEncoder());
    ASSERT_TRUE(encoder);
    EXPECT_EQ(commands->blitCommandEncoder(), nullptr) << "one open encoder at a time";
    encoder->setComputePipelineState(state.get());
    encoder->setBuffer(first.get(), 0, 3);
    // Two groups of four make eight threads, so the global indices run from 0 to 7 and the second
    // word of each pair is 4.
    encoder->dispatchThreadgroups(MTLSize{2, 1, 1}, MTLSize{4, 1, 1});
    // The buffer is changed between dispatches: the first must keep the binding it was encoded
    // with, or its results would land in the second buffer.
    encoder->setBuffer(second.get(), 0, 3);
    encoder->dispatchThreadgroups(MTLSize{1, 1, 1}, MTLSize{8, 1, 1});
    encoder->dispatchThreadgroups(MTLSize{1, 1, 1}, MTLSize{tooMany, 1, 1});
    EXPECT_EQ(encoder->dispatchCount(), 2);
    EXPECT_EQ(encoder->skippedDispatchCount(), 1);
    encoder->endEncoding();
    commands->commit();
    commands->waitUntilCompleted();
    ASSERT_EQ(commands->status(), MTLCommandBufferStatusCompleted);
    const uint32_t* a = static_cast<const uint32_t*>(first->contents());
    const uint32_t* b = static_cast<const uint32_t*>(second->contents());
    for (uint32_t i = 0; i < 8; ++i)
    {
        // Thread i owns words 2i and 2i + 1: for i = 5 these are a[10] = 6 and a[11] = 4.
        EXPECT_EQ(a[2 * i], i + 1);
        EXPECT_EQ(a[2 * i + 1], 4u) << "a group of four";
        EXPECT_EQ(b[2 * i], i + 1);
        EXPECT_EQ(b[2 * i + 1], 8u) << "one group of eight";
    }
}

TEST_F(MetalLayerCompute, OnlyKernelFunctionsMakeStatesAndBufferCopiesStayInsideBothBuffers)
{
    MTLError error;
    const char* const kVertexOnly = "#version 450\n#ifdef VERTEX\nvoid main() { gl_Position = vec4(0.0); }\n#endif\n";
    // A library without a kernel still compiles; the refusal comes only when a compute state is
    // asked for.
    MTLRef<MTLLibrary> library = MTLRef<MTLLibrary>::adopt(device->newLibraryWithSource(kVertexOnly, &error));
    ASSERT_TRUE(library);
    MTLComputePipelineDescriptor descriptor;
    descriptor.computeFunction = MTLRef<MTLFunction>::adopt(library->newFunctionWithName("vertex"));
    EXPECT_EQ(device->newComputePipelineStateWithDescriptor(descriptor, &error), nullptr);
    EXPECT_EQ(error.localizedFailureReason, "no kernel function");

    MTLRef<MTLBuffer> source = MTLRef<MTLBuffer>::adopt(device->newBufferWithLength(8));
    MTLRef<MTLBuffer> destination = MTLRef<MTLBuffer>::adopt(device->newBufferWithLength(8));
    std::memset(source->contents(), 0x5A, 8);
    std::memset(destination->contents(), 0, 8);
    MTLRef<MTLCommandBuffer> commands = MTLRef<MTLCommandBuffer>::adopt(queue->commandBuffer());
    MTLRef<MTLBlitCommandEncoder> blit = MTLRef<MTLBlitCommandEncoder>::adopt(commands->blitCommandEncoder());
    // This copy and the next both end at 6 + 4 = 10 in a buffer of 8 bytes. Clamped copies would
    // show as 0x5A in bytes 6 and 7 or in bytes 0 and 1, which must stay zero.
    blit->copyFromBuffer(source.get(), 0, destination.get(), 6, 4); // would end past the destination
    blit->copyFromBuffer(source.get(), 6, destination.get(), 0, 4); // would start past the source's data
    // This one fits exactly: source bytes 4 to 7 go to destination bytes 2 to 5.
    blit->copyFromBuffer(source.get(), 4, destination.get(), 2, 4);
    blit->endEncoding();
    commands->commit();
    commands->waitUntilCompleted();
    const uint8_t expected[8] = {0, 0, 0x5A, 0x5A, 0x5A, 0x5A, 0, 0};
    EXPECT_EQ(std::memcmp(destination->contents(), expected, 8), 0);
}
} // namespace
