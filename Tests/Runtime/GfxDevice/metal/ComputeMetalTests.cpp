#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceTextureBridge.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/GpuProgramParamLayout.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/Textures/TextureDataHooksInstall.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/MetalChunkPrograms.h"
#include "Tests/Runtime/GfxDevice/metal/GfxDeviceMetalFixture.h"
#include "Tests/Runtime/GfxDevice/metal/MetalComputeTestSupport.h"

// Compute on the Metal device: compute buffers and their read-back as the capabilities stand (no
// compute shaders), and kernels dispatched on the GPU with the capability turned on.
namespace
{
using namespace metal_test;

constexpr int kElements = 10, kStride = 16, kDataBytes = kElements * kStride;

class MetalComputeTest : public GfxDeviceMetalTest
{
protected:
    void TearDown() override
    {
        if (device != nullptr)
        {
            for (ComputeProgram* program : programs)
                device->DestroyComputeProgram(program);
            for (ComputeBufferID id : bufferIds)
                device->DestroyComputeBuffer(id);
        }
        GfxDeviceMetalTest::TearDown();
    }
    ComputeBufferID NewBuffer(int count, int stride, uint32_t flags = 0)
    {
        const ComputeBufferID id = device->CreateComputeBufferID();
        device->CreateComputeBuffer(id, count, stride, flags);
        bufferIds.push_back(id);
        return id;
    }
    MTLBuffer* Native(ComputeBufferID id) { return static_cast<MTLBuffer*>(device->GetNativeComputeBufferPointer(id)); }
    std::vector<uint32_t> Read(ComputeBufferID id, size_t words)
    {
        std::vector<uint32_t> values(words, 0xDEADBEEFu);
        device->GetComputeBufferData(id, values.data(), words * sizeof(uint32_t));
        return values;
    }
    ComputeProgram* NewProgram(const std::string& source, uint32_t x, uint32_t y = 1, uint32_t z = 1)
    {
        const std::vector<uint8_t> data = KernelData(source, x, y, z);
        ComputeProgram* program = device->CreateComputeProgram(data.data(), data.size());
        if (program != nullptr)
            programs.push_back(program);
        return program;
    }
    // The affine kernel bound with its scale and bias, writing results.
    void BindAffine(ComputeProgram* program, ComputeBufferID results, uint32_t scale, uint32_t bias)
    {
        device->BindComputeProgram(program);
        const uint32_t constants[2] = {scale, bias};
        const int32_t bindIndex = 0;
        const uint32_t size = sizeof(constants), offset = 0;
        const ComputeBufferID unused = 0;
        device->UpdateComputeConstantBuffers(1, &unused, 1u, &bindIndex, &size, &offset, reinterpret_cast<const uint8_t*>(constants));
        const ComputeRandomWriteBinding write{1, results};
        device->UpdateComputeResources(WritingOnly(write));
    }

    std::vector<ComputeBufferID> bufferIds;
    std::vector<ComputeProgram*> programs;
};

// --- Buffers, as the capabilities stand ---

TEST_F(MetalComputeTest, ACounterComesBeforeTheDataAndOnlyTheDataIsWrittenAndReadBack)
{
    struct Case
    {
        uint32_t flags;
        uint64_t length;
    };
    for (const Case& c : {Case{0, kDataBytes}, Case{kComputeBufferAppend, kDataBytes + 4}, Case{kComputeBufferCounter, kDataBytes + 4},
                          Case{kComputeBufferIndirectArgs, kDataBytes}})
    {
        const ComputeBufferID id = NewBuffer(kElements, kStride, c.flags);
        ASSERT_NE(Native(id), nullptr);
        EXPECT_EQ(Native(id)->length(), c.length) << "flags " << c.flags;
        std::vector<uint8_t> data(kDataBytes);
        std::iota(data.begin(), data.end(), uint8_t{1});
        device->SetComputeBufferData(id, data.data(), data.size());
        device->SetComputeBufferCounter(id, 7);
        const uint8_t* contents = static_cast<const uint8_t*>(Native(id)->contents());
        const size_t counterBytes = c.length - kDataBytes;
        EXPECT_EQ(std::memcmp(contents + counterBytes, data.data(), data.size()), 0) << "flags " << c.flags;
        uint32_t counter = 0;
        std::memcpy(&counter, contents, sizeof(counter));
        // Without a counter the value lands nowhere: the first data bytes stay.
        EXPECT_EQ(counter, counterBytes != 0 ? 7u : 0x04030201u) << "flags " << c.flags;
        std::vector<uint8_t> back(kDataBytes);
        device->GetComputeBufferData(id, back.data(), back.size());
        EXPECT_EQ(back, data) << "flags " << c.flags;
    }
}

TEST_F(MetalComputeTest, CopiesStayInsideTheBufferAndTheDestination)
{
    const ComputeBufferID id = NewBuffer(kElements, kStride, kComputeBufferCounter);
    std::vector<uint8_t> data(kDataBytes + 40, 0xAB);
    // More than the buffer holds: only the data bytes are written, the counter stays.
    device->SetComputeBufferData(id, data.data(), data.size());
    uint32_t counter = 1;
    std::memcpy(&counter, Native(id)->contents(), sizeof(counter));
    EXPECT_EQ(counter, 0u);
    // A destination smaller than the buffer takes only what fits.
    std::vector<uint8_t> small(16 + 8, 0x11);
    device->GetComputeBufferData(id, small.data(), 16);
    EXPECT_TRUE(std::all_of(small.begin(), small.begin() + 16, [](uint8_t b) { return b == 0xAB; }));
    EXPECT_TRUE(std::all_of(small.begin() + 16, small.end(), [](uint8_t b) { return b == 0x11; })) << "written past the destination";
}

TEST_F(MetalComputeTest, ZeroSizeIsOneByteWithItsMessageAnExistingIdKeepsItsBufferAndUnknownIdsDoNothing)
{
    ConsoleCapture console;
    const ComputeBufferID empty = NewBuffer(0, 16);
    EXPECT_TRUE(console.Contains("Metal: compute buffer with 0 size was requested\n"));
    ASSERT_NE(Native(empty), nullptr);
    EXPECT_EQ(Native(empty)->length(), 1u);

    const ComputeBufferID id = NewBuffer(4, 4);
    MTLBuffer* first = Native(id);
    device->CreateComputeBuffer(id, 100, 4, 0);
    EXPECT_EQ(Native(id), first);
    EXPECT_EQ(first->length(), 16u);

    const ComputeBufferID unknown = device->CreateComputeBufferID();
    uint32_t value = 5;
    device->SetComputeBufferData(unknown, &value, sizeof(value));
    device->GetComputeBufferData(unknown, &value, sizeof(value));
    device->SetComputeBufferCounter(unknown, 1);
    device->CopyComputeBufferCount(unknown, id, 0);
    EXPECT_EQ(value, 5u);
    EXPECT_EQ(device->GetNativeComputeBufferPointer(unknown), nullptr);
    device->DestroyComputeBuffer(id);
    EXPECT_EQ(device->GetNativeComputeBufferPointer(id), nullptr);
}

TEST_F(MetalComputeTest, AsTheCapabilitiesStandNoProgramIsMadeAndNothingCompiled)
{
    ConsoleCapture console;
    EXPECT_EQ(NewProgram(kAffineKernel, 4), nullptr);
    EXPECT_EQ(NewProgram("not a shader", 4), nullptr);
    EXPECT_EQ(console.Text(), "");
    EXPECT_EQ(device->GetComputePipelineCacheSize(), 0u);
}

// --- Kernels, with the capability turned on ---

class MetalKernelTest : public MetalComputeTest
{
protected:
    // After the device, which fills the capabilities as it makes itself.
    void SetUp() override
    {
        MetalComputeTest::SetUp();
        caps.emplace();
    }
    void TearDown() override
    {
        MetalComputeTest::TearDown();
        caps.reset();
    }
    std::optional<ScopedComputeCaps> caps;
};

TEST_F(MetalKernelTest, KernelsThatCannotRunSayWhyAndGiveNoProgram)
{
    ComputeProgram* one = NewProgram(kAffineKernel, 1);
    ASSERT_NE(one, nullptr);
    const int max = static_cast<int>(static_cast<MetalComputeProgram*>(one)->pipelineState->maxTotalThreadsPerThreadgroup());
    struct Case
    {
        std::string source;
        uint32_t x, y;
        std::string message;
    };
    const Case cases[] = {
        {"#version 450\n#ifdef COMPUTE\nvoid main() { undefined(); }\n#endif\n", 1, 1, "Metal: Failed to create compute library\n"},
        {"", 1, 1, "Metal: Failed to create compute library\n"},
        {"#version 450\n#ifdef VERTEX\nvoid main() { gl_Position = vec4(0.0); }\n#endif\n", 1, 1,
         "Metal: Failed to get shader entry point\n"},
        {kAffineKernel, static_cast<uint32_t>(max), 2,
         "Metal: Compute shader has " + std::to_string(2 * max) + " threads in a threadgroup which is more than the supported max of " +
             std::to_string(max) + " in this device\n"},
    };
    for (const Case& c : cases)
    {
        ConsoleCapture console;
        EXPECT_EQ(NewProgram(c.source, c.x, c.y), nullptr) << c.message;
        EXPECT_TRUE(console.Contains(c.message)) << console.Text();
    }
    // Exactly the maximum is allowed.
    EXPECT_NE(NewProgram(kAffineKernel, static_cast<uint32_t>(max)), nullptr);
}

TEST_F(MetalKernelTest, EachDispatchHasItsOwnEncoderAndIsReadBackInTheSameFrame)
{
    ComputeProgram* program = NewProgram(kAffineKernel, 4);
    ASSERT_NE(program, nullptr);
    const ComputeBufferID results = NewBuffer(16, 4);
    device->BeginFrame();
    device->SetRenderTargets(Setup(Color(4, 4), nullptr));
    device->Clear(kGfxClearAll, ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0);
    device->EnsureRenderPass();
    ASSERT_TRUE(device->IsRenderPassOpen());

    device->BindComputeProgram(program);
    EXPECT_FALSE(device->IsRenderPassOpen()) << "compute runs between render passes";
    EXPECT_NE(device->GetMetalComputeEncoder(), nullptr);
    BindAffine(program, results, 3, 5);
    device->DispatchComputeProgram(program, 2, 1, 1);
    EXPECT_EQ(device->GetMetalComputeEncoder(), nullptr) << "the dispatch ends its encoder";
    std::vector<uint32_t> expected(16, 0);
    for (uint32_t i = 0; i < 8; ++i)
        expected[i] = i * 3 + 5;
    EXPECT_EQ(Read(results, 16), expected);

    // A second dispatch in the same frame over all sixteen, read back again.
    BindAffine(program, results, 2, 1);
    device->DispatchComputeProgram(program, 4, 1, 1);
    for (uint32_t i = 0; i < 16; ++i)
        expected[i] = i * 2 + 1;
    EXPECT_EQ(Read(results, 16), expected);
    device->SubmitAndWait();
}

// Two blocks of 300 KiB do not share one 512 KiB ring buffer: the second moves to the next buffer, and
// its values must move with it.
TEST_F(MetalKernelTest, ConstantsThatDoNotFitTheRestOfTheirRingBufferMoveWithTheBlock)
{
    ComputeProgram* program = NewProgram(kAffineKernel, 4);
    ASSERT_NE(program, nullptr);
    constexpr uint32_t kLargeBlock = 300 * 1024;
    std::vector<uint32_t> constants(kLargeBlock / 4, 0);
    const ComputeBufferID results = NewBuffer(4, 4);
    for (uint32_t round = 1; round <= 2; ++round)
    {
        const int ringBuffer = device->GetConstantBufferRing().Current();
        device->BindComputeProgram(program);
        constants[0] = round;      // scale
        constants[1] = 10 * round; // bias
        const int32_t bindIndex = 0;
        const uint32_t offset = 0;
        device->UpdateComputeConstantBuffers(1, &results, 1u, &bindIndex, &kLargeBlock, &offset,
                                             reinterpret_cast<const uint8_t*>(constants.data()));
        if (round == 2)
        {
            EXPECT_NE(device->GetConstantBufferRing().Current(), ringBuffer) << "the block moved on";
        }
        const ComputeRandomWriteBinding write{1, results};
        device->UpdateComputeResources(WritingOnly(write));
        device->DispatchComputeProgram(program, 1, 1, 1);
        EXPECT_EQ(Read(results, 4), (std::vector<uint32_t>{10 * round, 11 * round, 12 * round, 13 * round})) << "round " << round;
    }
}

TEST_F(MetalKernelTest, AnIndirectDispatchReadsItsGroupCountsAtTheOffset)
{
    ComputeProgram* program = NewProgram(kAffineKernel, 4);
    ASSERT_NE(program, nullptr);
    struct Case
    {
        uint32_t offset;
        uint32_t writtenValues;
    };
    for (const Case& c : {Case{12, 8}, Case{8, 0}, Case{16, 0}})
    {
        const ComputeBufferID results = NewBuffer(16, 4);
        // Groups (2, 1, 1) at byte 12; at byte 8 they read (0, 2, 1); byte 16 leaves the buffer.
        const uint32_t arguments[6] = {9, 9, 0, 2, 1, 1};
        const ComputeBufferID args = NewBuffer(6, 4, kComputeBufferIndirectArgs);
        device->SetComputeBufferData(args, arguments, sizeof(arguments));
        BindAffine(program, results, 1, 100);
        device->DispatchComputeProgramIndirect(program, args, c.offset);
        EXPECT_EQ(device->GetMetalComputeEncoder(), nullptr) << "offset " << c.offset;
        std::vector<uint32_t> expected(16, 0);
        for (uint32_t i = 0; i < c.writtenValues; ++i)
            expected[i] = i + 100;
        EXPECT_EQ(Read(results, 16), expected) << "offset " << c.offset;
    }
}

TEST_F(MetalKernelTest, AnAppendBufferCountsOnTheGpuAndTheCountIsCopiedAndReset)
{
    const char* const kAppendKernel = R"(#version 450
#ifdef COMPUTE
layout(local_size_x_id = 0, local_size_y_id = 1, local_size_z_id = 2) in;
layout(std430, set = 0, binding = 2) buffer Appended { uint count; uint items[]; };
void main() { uint slot = atomicAdd(count, 1u); items[slot] = gl_GlobalInvocationID.x * 10u; }
#endif
)";
    ComputeProgram* program = NewProgram(kAppendKernel, 4);
    ASSERT_NE(program, nullptr);
    const ComputeBufferID appended = NewBuffer(16, 4, kComputeBufferAppend);
    const ComputeBufferID counts = NewBuffer(4, 4);
    device->BeginFrame();
    device->BindComputeProgram(program);
    const ComputeRandomWriteBinding write{2, appended};
    device->UpdateComputeResources(WritingOnly(write));
    device->DispatchComputeProgram(program, 3, 1, 1);
    device->CopyComputeBufferCount(appended, counts, 4);
    EXPECT_EQ(Read(counts, 4), (std::vector<uint32_t>{0, 12, 0, 0}));
    std::vector<uint32_t> items = Read(appended, 12);
    std::sort(items.begin(), items.end());
    for (uint32_t i = 0; i < 12; ++i)
        EXPECT_EQ(items[i], i * 10) << i;
    // The counter is set once the GPU no longer uses it.
    device->SetComputeBufferCounter(appended, 0);
    uint32_t counter = 1;
    std::memcpy(&counter, Native(appended)->contents(), sizeof(counter));
    EXPECT_EQ(counter, 0u);
    device->SubmitAndWait();
}

TEST_F(MetalKernelTest, AKernelReadsATextureAtTheLow16BitsOfItsSlot)
{
    const char* const kTextureKernel = R"(#version 450
#ifdef COMPUTE
layout(local_size_x_id = 0, local_size_y_id = 1, local_size_z_id = 2) in;
layout(set = 0, binding = 19) uniform sampler2D source;
layout(std430, set = 0, binding = 1) buffer Results { uint values[]; };
void main() { uint i = gl_GlobalInvocationID.x; values[i] = packUnorm4x8(texelFetch(source, ivec2(i, 0), 0)); }
#endif
)";
    InstallTextureDataHooks();
    CreateTextureIdMap();
    ComputeProgram* program = NewProgram(kTextureKernel, 2);
    ASSERT_NE(program, nullptr);
    const TextureID texture = kFirstTextureID;
    const uint8_t texels[8] = {255, 0, 0, 255, 0, 255, 0, 128};
    constexpr int kFormatRGBA32 = 4;
    device->UploadTexture2D(texture, kTexDim2D, texels, sizeof(texels), 2, 1, kFormatRGBA32, 1, 0, 0, 0);
    const ComputeBufferID results = NewBuffer(2, 4);
    device->BindComputeProgram(program);
    const ComputeTextureBinding read{texture, 0x50000 | 3, 0};
    const ComputeRandomWriteBinding write{1, results};
    ComputeResourceBindings bindings;
    bindings.textures = &read;
    bindings.textureCount = 1;
    bindings.randomWrites = &write;
    bindings.randomWriteCount = 1;
    device->UpdateComputeResources(bindings);
    device->DispatchComputeProgram(program, 1, 1, 1);
    EXPECT_EQ(Read(results, 2), (std::vector<uint32_t>{0xFF0000FFu, 0x8000FF00u}));
    device->SubmitAndWait();
    device->DeleteTexture(texture);
    DestroyTextureIdMap();
}
// The Metal device always runs behind the client: the read-back waits for the worker and the GPU.
TEST_F(MetalKernelTest, BehindTheThreadedClientADispatchIsReadBack)
{
    GfxDeviceClient* client = CreateClientOverGfxDevice(device, true);
    SetGfxDevice(client);
    const std::vector<uint8_t> data = KernelData(kAffineKernel, 4);
    ComputeProgram* program = client->CreateComputeProgram(data.data(), data.size());
    ASSERT_NE(program, nullptr);
    const ComputeBufferID results = client->CreateComputeBufferID();
    client->CreateComputeBuffer(results, 8, 4, 0);
    client->BindComputeProgram(program);
    const uint32_t constants[2] = {4, 1};
    const int32_t bindIndex = 0;
    const uint32_t size = sizeof(constants), offset = 0;
    client->UpdateComputeConstantBuffers(1, &results, 1u, &bindIndex, &size, &offset, reinterpret_cast<const uint8_t*>(constants));
    const ComputeRandomWriteBinding write{1, results};
    client->UpdateComputeResources(WritingOnly(write));
    client->DispatchComputeProgram(program, 2, 1, 1);
    std::vector<uint32_t> values(8, 0);
    client->GetComputeBufferData(results, values.data(), values.size() * sizeof(uint32_t));
    EXPECT_EQ(values, (std::vector<uint32_t>{1, 5, 9, 13, 17, 21, 25, 29}));
    client->DestroyComputeBuffer(results);
    client->DestroyComputeProgram(program);
    client->Finish();
    SetGfxDevice(nullptr);
    TAVIX_DELETE(client, MemoryLabel::GfxDevice); // its worker destroys the device with it
    device = nullptr;
}

// A graphics program reads a counter buffer's data from its start: the render stages bind it at an offset
// Vulkan allows for a uniform block (the layer sees a bind at byte 4 from byte 0, as the rule wants),
// and what the CPU and kernels write reaches it.
TEST_F(MetalKernelTest, AGraphicsProgramReadsACounterBuffersDataWrittenByTheCpuAndByKernels)
{
    InstallTextureDataHooks();
    constexpr int kBufferIndex = 3; // fragment buffer 3: binding 11
    const char* const kItemFragment = R"(#version 450
#ifdef FRAGMENT
layout(set = 0, binding = 11) uniform Items { vec4 items[2]; };
layout(location = 0) out vec4 outColor;
void main() { outColor = items[1]; }
#endif
)";
    // Element 1 becomes blue; the kernel sees the counter first, then the data as floats.
    const char* const kBlueKernel = R"(#version 450
#ifdef COMPUTE
layout(local_size_x_id = 0, local_size_y_id = 1, local_size_z_id = 2) in;
layout(std430, set = 0, binding = 0) buffer Items { uint count; float values[]; };
void main() { values[4] = 0.0; values[5] = 0.0; values[6] = 1.0; values[7] = 1.0; count = 9u; }
#endif
)";
    CreateGpuProgramOutput output;
    const std::string vertexData = MetalProgramData("vertex", kMetalChunkPositionVertex), fragmentData = MetalProgramData("fragment", kItemFragment);
    GpuProgram* vertex = device->CreateGpuProgram(23, core::string(vertexData.data(), vertexData.size()), output);
    GpuProgram* fragment = device->CreateGpuProgram(24, core::string(fragmentData.data(), fragmentData.size()), output);
    ASSERT_NE(vertex, nullptr);
    ASSERT_NE(fragment, nullptr);
    ComputeProgram* kernel = NewProgram(kBlueKernel, 1);
    ASSERT_NE(kernel, nullptr);
    const ComputeBufferID id = NewBuffer(2, 16, kComputeBufferCounter);
    const float elements[8] = {1, 0, 0, 1, 0, 1, 0, 1}; // red, green
    device->SetComputeBufferData(id, elements, sizeof(elements));

    GpuProgramParamLayout layout;
    layout.AddBufferParam("_Items", kBufferIndex, nullptr, 0, 0);
    const uint32_t words[] = {kParamListEnd, 0 /* textures */, 0 /* parameter */, id, kParamBlockEnd};
    GpuProgramParamLayout none;
    GpuProgram* stages[6] = {nullptr, vertex, fragment, nullptr, nullptr, nullptr};
    const GpuProgramParamLayout* layouts[6] = {nullptr, &none, &layout, nullptr, nullptr, nullptr};
    const uint8_t* streams[6] = {nullptr, nullptr, reinterpret_cast<const uint8_t*>(words), nullptr, nullptr, nullptr};
    RenderSurfaceHandle target = Color(4, 4);
    MetalFullScreenTriangle triangle(*device);
    const auto drawAndRead = [&] {
        device->BeginFrame();
        device->SetRenderTargets(Setup(target, nullptr));
        device->SetShadersOnRenderThread(stages, layouts, streams);
        const GfxDeviceMetal::StageBufferBinding& bound = device->GetStageBufferBinding(kMetalStageFragment, kBufferIndex);
        EXPECT_NE(bound.buffer, nullptr);
        EXPECT_EQ(bound.offset % device->GetMetalDevice()->minimumBufferOffsetAlignment(), 0u);
        triangle.Draw();
        device->SubmitAndWait();
        return ReadPixel(TextureOf(target), 2, 2);
    };
    EXPECT_EQ(drawAndRead(), (Pixel{0, 255, 0, 255})) << "written by the CPU";

    device->BindComputeProgram(kernel);
    const ComputeRandomWriteBinding write{0, id};
    device->UpdateComputeResources(WritingOnly(write));
    device->DispatchComputeProgram(kernel, 1, 1, 1);
    EXPECT_EQ(drawAndRead(), (Pixel{0, 0, 255, 255})) << "written by a kernel";
    uint32_t counter = 0;
    std::memcpy(&counter, Native(id)->contents(), sizeof(counter));
    EXPECT_EQ(counter, 9u) << "the kernel saw the counter first";
    device->DestroyGpuProgram(vertex);
    device->DestroyGpuProgram(fragment);
}
} // namespace
