/*
 * Drives the Metal device with small shader programs and reads back what reached the
 * constant-buffer ring or the target. Program tests pass encoded program data to the device and
 * check the function, stage and log text that result. Constant-buffer tests describe a parameter
 * layout, encode matching values as a word stream and hand both to the device, which writes them
 * into the ring's current block. A draw then binds that block and moves the ring on, so the tests
 * note the block's start before drawing when they want to inspect it afterwards. The last tests
 * render a pixel through the same path.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GpuProgramParamLayout.h"
#include "Tests/Common/BuiltShaderEntries.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/MetalChunkPrograms.h"
#include "Tests/Runtime/GfxDevice/metal/GfxDeviceMetalFixture.h"

// GPU programs from the Metal shader chunk and the constant-buffer blocks their parameters go to.
namespace
{
using namespace metal_test;

// The position comes from input location 0 and the matrix from set 0, binding 0. The test below
// relies on the first to expect attribute index 0 for channel 0.
const char* const kVertexSource = R"(#version 450
#ifdef VERTEX
layout(location = 0) in vec3 inPosition;
layout(set = 0, binding = 0) uniform PerDraw { mat4 glstate_matrix_mvp; };
void main() { gl_Position = glstate_matrix_mvp * vec4(inPosition, 1.0); }
#endif
)";

// A parameter stream as the layouts write it: the top-level list, one list per constant buffer,
// the texture count and the block end.
struct Stream
{
    std::vector<uint8_t> bytes;
    // Appends the word's four bytes in the machine's own byte order, so the stream has no padding
    // and its length stays a multiple of four.
    void Word(uint32_t word)
    {
        const uint8_t* b = reinterpret_cast<const uint8_t*>(&word);
        bytes.insert(bytes.end(), b, b + 4);
    }
    // A value is one header word followed by its floats as raw bits. The header has the array
    // count in its upper 16 bits and the parameter's index in the lower 16: index 5 with count 2
    // gives 0x00020005. The count isn't checked against the number of floats, so the caller must
    // keep the two in step.
    void Value(uint32_t index, std::initializer_list<float> values, uint32_t count = 1)
    {
        Word((count << 16) | index);
        for (float v : values)
            Word(std::bit_cast<uint32_t>(v));
    }
    void EndList() { Word(kParamListEnd); }
    // Must come last, after EndList has been called for the top level and for each constant
    // buffer, because the texture count is expected right behind the final list.
    void EndBlock()
    {
        Word(0); // no textures
        Word(kParamBlockEnd);
    }
};

// Keeps the programs made through Create and destroys them while the device still exists, which is
// why TearDown runs its loop before the base class's teardown.
class MetalProgramsTest : public GfxDeviceMetalTest
{
protected:
    // The cast is unchecked, so it holds only for the Metal program types the tests pass. The data
    // goes over with its explicit length, so zero bytes inside it don't cut it short.
    GpuProgramMetal* Create(int type, const std::string& data)
    {
        CreateGpuProgramOutput output;
        GpuProgram* program = device->CreateGpuProgram(type, core::string(data.data(), data.size()), output);
        programs.push_back(program);
        return static_cast<GpuProgramMetal*>(program);
    }
    void TearDown() override
    {
        for (GpuProgram* program : programs)
            device->DestroyGpuProgram(program);
        GfxDeviceMetalTest::TearDown();
    }
    std::vector<GpuProgram*> programs;
};

// Each malformed blob must still give a program object, but one without a function and reported as
// unsupported. Callers can therefore use the returned pointer without a null check and ask
// IsSupported instead.
TEST_F(MetalProgramsTest, ProgramDataGivesAFunctionOnlyWhenItsSourceLiesInside)
{
    const std::string good = MetalProgramData("fragment", kMetalChunkColorFragment);
    struct Case
    {
        const char* what;
        std::string data;
        bool hasFunction;
    };
    // The third argument of MetalProgramData replaces the source offset stored in the data. An
    // offset equal to the data's size leaves no source at all, 0x7FFFFFFF points far behind it,
    // and 2 points back into the header. The three-byte string ends before a whole offset could be
    // read.
    const Case cases[] = {
        {"well formed", good, true},
        {"offset at the end", MetalProgramData("fragment", kMetalChunkColorFragment, static_cast<int64_t>(good.size())), false},
        {"offset past the end", MetalProgramData("fragment", kMetalChunkColorFragment, 0x7FFFFFFF), false},
        {"offset inside the header", MetalProgramData("fragment", kMetalChunkColorFragment, 2), false},
        {"shorter than the offset", good.substr(0, 3), false},
        {"empty", std::string(), false},
    };
    for (const Case& c : cases)
    {
        ConsoleCapture console;
        GpuProgramMetal* program = Create(kGpuProgramTypeMetalFragment, c.data);
        ASSERT_NE(program, nullptr) << c.what;
        EXPECT_EQ(program->GetKind(), kGpuProgramKindMetal);
        EXPECT_EQ(program->GetStage(), kMetalStageFragment);
        EXPECT_EQ(program->GetFunction() != nullptr, c.hasFunction) << c.what;
        EXPECT_EQ(program->IsSupported(), c.hasFunction) << c.what;
    }
    // This source differs from the chunk's own vertex program in reading a matrix, and shows that
    // the attribute index is found from the shader's declared input location.
    GpuProgramMetal* vertex = Create(kGpuProgramTypeMetalVertex, MetalProgramData("vertex", kVertexSource));
    EXPECT_EQ(vertex->GetStage(), kMetalStageVertex);
    EXPECT_TRUE(vertex->IsSupported());
    EXPECT_EQ(vertex->GetAttributeIndex(0), 0) << "channel c at input location c";
    EXPECT_EQ(vertex->GetVertexBufferBase(), kMetalChunkVertexBufferBase);
    device->SetShaderProgramName(vertex, "Unlit/Color");
    EXPECT_EQ(vertex->GetName(), "Unlit/Color");
}

// Two failures are told apart by their log text: source that compiles but lacks the named entry
// point gives exactly one line, while source that doesn't compile gives the compiler's message
// followed by the source.
TEST_F(MetalProgramsTest, CompileErrorsAndMissingEntryPointsAreLoggedAndLeaveTheProgramUnsupported)
{
    {
        ConsoleCapture console;
        GpuProgramMetal* program = Create(kGpuProgramTypeMetalFragment, MetalProgramData("main", kMetalChunkColorFragment));
        EXPECT_FALSE(program->IsSupported());
        EXPECT_EQ(console.Text(), "Metal: Failed to get shader entry point 'main'\n");
    }
    {
        ConsoleCapture console;
        // The string has no newline after #endif, yet the expected log text ends with one, because
        // the log writes the source line by line and closes each line itself.
        const std::string broken = "#version 450\n#ifdef FRAGMENT\nvoid main() { undefinedCall(); }\n#endif";
        GpuProgramMetal* program = Create(kGpuProgramTypeMetalFragment, MetalProgramData("fragment", broken));
        EXPECT_FALSE(program->IsSupported());
        EXPECT_EQ(program->GetFunction(), nullptr);
        EXPECT_TRUE(console.Contains("Compilation failed\n")) << console.Text();
        EXPECT_TRUE(console.Contains("undefinedCall")) << console.Text();
        // The source follows, line by line.
        EXPECT_TRUE(console.Contains("\n\n#version 450\n#ifdef FRAGMENT\nvoid main() { undefinedCall(); }\n#endif\n")) << console.Text();
    }
}

// Starts each test inside a frame with an 8 by 8 colour target and a working fragment program, so
// that a test only has to supply a layout and a stream.
class MetalConstantBuffersTest : public MetalProgramsTest
{
protected:
    void SetUp() override
    {
        MetalProgramsTest::SetUp();
        // A fatal assertion in the base SetUp returns from that function only, so this one goes on
        // running and has to stop by itself when there is no device.
        if (device == nullptr)
            return;
        device->BeginFrame();
        device->SetRenderTargets(Setup(Color(8, 8), nullptr));
        fragment = Create(kGpuProgramTypeMetalFragment, MetalProgramData("fragment", kMetalChunkColorFragment));
    }
    // Sets the fragment stage alone: its entry is number 2 in all three arrays, which must agree
    // index by index. A null stream is passed on as null.
    void Use(const GpuProgramParamLayout& layout, const Stream* stream)
    {
        GpuProgram* stages[6] = {nullptr, nullptr, fragment, nullptr, nullptr, nullptr};
        const GpuProgramParamLayout* layouts[6] = {nullptr, nullptr, &layout, nullptr, nullptr, nullptr};
        const uint8_t* streams[6] = {nullptr, nullptr, stream != nullptr ? stream->bytes.data() : nullptr, nullptr, nullptr, nullptr};
        device->SetShadersOnRenderThread(stages, layouts, streams);
    }
    const ConstantBufferRing& Ring() const { return device->GetConstantBufferRing(); }
    // Finds a slot in the block the ring is on now: buffer start, plus block start, plus slot
    // offset. A draw moves the block start, so the same call made after BeforeDrawCall addresses
    // the following block. The slot must exist, since kNoSlot is not filtered out here.
    const uint8_t* Slot(int bindIndex = 0) const
    {
        return Ring().Contents() + Ring().BlockStart() + Ring().SlotOffset(kMetalStageFragment, bindIndex);
    }
    // Copies the bytes out instead of casting the pointer, so reading any type at any offset
    // breaks neither alignment nor aliasing rules.
    template <class T>
    T At(const uint8_t* slot, int offset) const
    {
        T value;
        std::memcpy(&value, slot + offset, sizeof(T));
        return value;
    }
    // Clears to clearColour, turns culling off and makes the two programs active, the fragment stage's
    // parameters from the stream.
    void UseForDraw(GpuProgram* vertex, GpuProgram* fragmentStage, const GpuProgramParamLayout& layout, const Stream& stream,
                    const ColorRGBAf& clearColour)
    {
        // The vertex stage gets a layout without parameters and therefore needs no stream. It is
        // static so that the pointer handed to the device stays valid after this function returns.
        static const GpuProgramParamLayout none;
        GpuProgram* stages[6] = {nullptr, vertex, fragmentStage, nullptr, nullptr, nullptr};
        const GpuProgramParamLayout* layouts[6] = {nullptr, &none, &layout, nullptr, nullptr, nullptr};
        const uint8_t* streams[6] = {nullptr, nullptr, stream.bytes.data(), nullptr, nullptr, nullptr};
        device->Clear(kGfxClearAll, clearColour, 1.0f, 0);
        device->SetRasterState(device->CreateRasterState(GfxRasterState{kCullOff, 0, 0.0f}));
        device->SetShadersOnRenderThread(stages, layouts, streams);
    }
    GpuProgramMetal* fragment = nullptr;
};

// One parameter of each scalar type checks the conversion from the stream's floats, and two
// buffers check how slots are placed. The arguments after a parameter's name are byte offset,
// array size, type and dimension. The types used are 0 for float, 1 for int, 2 for bool, 3 for
// half and 4 for short.
TEST_F(MetalConstantBuffersTest, ValuesAreStoredByTypeInSlotsOf64Bytes)
{
    GpuProgramParamLayout layout;
    // Bind index 1 is added first, so the slots and the lists in the stream follow the order of
    // adding rather than the bind index. That is why slot 1 lies at offset 0 and slot 0 at 128.
    const int odd = layout.AddConstantBuffer("Odd", 68, 1, kCBWrittenWithLayout);
    const int globals = layout.AddConstantBuffer("Globals", 64, 0, kCBWrittenWithLayout);
    layout.AddVectorParam("_Weight", 0, 0, 0, 1, odd, nullptr);
    layout.AddVectorParam("_Color", 0, 0, 0, 4, globals, nullptr);
    layout.AddVectorParam("_On", 16, 0, 2, 1, globals, nullptr);
    layout.AddVectorParam("_Half", 20, 0, 3, 1, globals, nullptr);
    layout.AddVectorParam("_Short", 22, 0, 4, 1, globals, nullptr);
    layout.AddVectorParam("_Int", 24, 0, 1, 1, globals, nullptr);
    layout.AddVectorParam("_Rows", 32, 2, 0, 2, globals, nullptr);
    Stream stream;
    stream.EndList(); // top level
    stream.Value(0, {0.25f});
    stream.EndList();
    // Indices restart at 0 in each buffer's list and count the parameters in the order they were
    // added, so 3 means _Short and not a byte offset.
    stream.Value(0, {0.1f, 0.2f, 0.3f, 0.4f});
    stream.Value(1, {0.5f});
    stream.Value(2, {1.5f});
    stream.Value(3, {-1.7f});
    stream.Value(4, {-2.9f});
    // Each array element takes four floats in the stream even though _Rows has two components, so
    // two elements need eight values, the last two of each being filler.
    stream.Value(5, {1, 2, 0, 0, 3, 4, 0, 0}, 2);
    stream.EndList();
    stream.EndBlock();
    Use(layout, &stream);

    // 68 bytes take a 128-byte slot; the next slot starts there.
    EXPECT_EQ(Ring().SlotOffset(kMetalStageFragment, 1), 0);
    EXPECT_EQ(Ring().SlotOffset(kMetalStageFragment, 0), 128);
    EXPECT_EQ(Ring().BlockSize(), 192);
    EXPECT_EQ(At<float>(Slot(1), 0), 0.25f);
    const uint8_t* slot = Slot(0);
    EXPECT_EQ(At<float>(slot, 12), 0.4f);
    EXPECT_EQ(slot[16], 1) << "a boolean of 0.5 is true";
    // As a half, 1.5 has the biased exponent 15, giving 0x3C00, and a mantissa of one half, 0x200.
    // Together they make 0x3E00.
    EXPECT_EQ(At<uint16_t>(slot, 20), 0x3E00) << "1.5 as a half";
    EXPECT_EQ(At<int16_t>(slot, 22), -1) << "truncated toward zero";
    EXPECT_EQ(At<int32_t>(slot, 24), -2);
    EXPECT_EQ(At<float>(slot, 32), 1.0f);
    EXPECT_EQ(At<float>(slot, 36), 2.0f);
    EXPECT_EQ(At<float>(slot, 48), 3.0f) << "array elements 16 bytes apart";
    EXPECT_EQ(At<float>(slot, 52), 4.0f);
}

// The stream holds only the colour. Both matrices come from the device's world matrix when the
// draw is prepared, and the 144 bytes are 16 for the colour and 64 for each matrix.
TEST_F(MetalConstantBuffersTest, ConsecutiveDrawsReadTheSameValuesAndTheMatricesOfTheirOwnTransform)
{
    GpuProgramParamLayout layout;
    const int cb = layout.AddConstantBuffer("Globals", 144, 0, kCBWrittenWithLayout);
    layout.AddVectorParam("_Color", 0, 0, 0, 4, cb, nullptr);
    layout.AddMatrixParam("tavix_ObjectToWorld", 16, 0, 0, 4, 4, cb, nullptr);
    layout.AddMatrixParam("tavix_WorldToObject", 80, 0, 0, 4, 4, cb, nullptr);
    Stream stream;
    stream.EndList();
    stream.Value(0, {0.0f, 1.0f, 0.0f, 1.0f});
    stream.EndList();
    stream.EndBlock();
    Use(layout, &stream);

    Matrix4x4f world;
    world.SetIdentity();
    world.Get(0, 3) = 5.0f; // a translation by x 5
    device->SetWorldMatrix(world);
    // Has to be read before BeforeDrawCall, which moves the ring to the block after the one this
    // draw uses.
    const int32_t first = Ring().BlockStart();
    device->BeforeDrawCall();
    const uint8_t* drawn = Ring().Contents() + first + Ring().SlotOffset(kMetalStageFragment, 0);
    // Element (0, 3) is number 3 * 4 + 0 = 12 in column-major order, so the translation lies 48
    // bytes into each matrix: at byte 64 for the world matrix and at 128 for its inverse.
    EXPECT_EQ(At<float>(drawn, 16 + 12 * 4), 5.0f) << "world, column-major";
    EXPECT_EQ(At<float>(drawn, 80 + 12 * 4), -5.0f) << "its affine inverse";
    EXPECT_EQ(device->GetStageBufferBinding(kMetalStageFragment, 0).offset, static_cast<uint64_t>(first));

    // No parameter change: the next block starts as a copy of this one.
    EXPECT_EQ(Ring().BlockStart(), first + Ring().BlockSize());
    device->BeforeDrawCall();
    // The 144 bytes take three 64-byte units, so this block lies 192 bytes behind the first. Only
    // the 144 declared bytes are compared, leaving the padding out.
    const uint8_t* next = Ring().Contents() + first + Ring().BlockSize();
    EXPECT_EQ(std::memcmp(drawn, next, 144), 0);
    EXPECT_EQ(At<float>(next, 4), 1.0f);
}

TEST_F(MetalConstantBuffersTest, ABlockThatDoesNotFitMovesToTheNextBufferWithItsContents)
{
    // Rounded up to 64 bytes the block takes 300032, so one fits into a 524288-byte ring buffer
    // but two need 600064. The draw uses the first, and the block prepared after it has to open
    // the next buffer.
    constexpr int32_t kLarge = 300000;
    GpuProgramParamLayout layout;
    const int cb = layout.AddConstantBuffer("Large", kLarge, 0, kCBWrittenWithLayout);
    layout.AddVectorParam("_Last", kLarge - 4, 0, 0, 1, cb, nullptr);
    Stream stream;
    stream.EndList();
    stream.Value(0, {7.0f});
    stream.EndList();
    stream.EndBlock();
    Use(layout, &stream);
    const int before = Ring().Current();
    device->BeforeDrawCall();
    EXPECT_NE(Ring().Current(), before);
    EXPECT_EQ(Ring().BlockStart(), 0);
    // The value was streamed once, before the ring changed buffers, so finding it here shows that
    // the contents were carried across and not just the position.
    EXPECT_EQ(At<float>(Slot(), kLarge - 4), 7.0f);
}

TEST_F(MetalConstantBuffersTest, AConstantBufferLargerThanARingBufferIsRefusedAndNothingIsWritten)
{
    GpuProgramParamLayout layout;
    // At 524288 + 64 bytes this exceeds a whole ring buffer, so moving on to the next one can't
    // help. The parameter starts exactly at the ring buffer's end, where a write would land
    // outside it.
    const int cb = layout.AddConstantBuffer("Huge", ConstantBufferRing::kBufferSize + 64, 0, kCBWrittenWithLayout);
    layout.AddVectorParam("_Far", ConstantBufferRing::kBufferSize, 0, 0, 4, cb, nullptr);
    Stream stream;
    stream.EndList();
    stream.Value(0, {1.0f, 2.0f, 3.0f, 4.0f});
    stream.EndList();
    stream.EndBlock();
    ConsoleCapture console;
    Use(layout, &stream);
    EXPECT_EQ(console.Text(), "Metal: Constant buffer of 524352 bytes does not fit a 524288-byte constant buffer block, not written\n");
    EXPECT_EQ(Ring().SlotOffset(kMetalStageFragment, 0), ConstantBufferRing::kNoSlot);
    EXPECT_EQ(Ring().BlockSize(), 0);
    // The refused buffer has no slot, so the draw must leave its binding empty rather than point
    // the shader at some other block's bytes.
    device->BeforeDrawCall();
    EXPECT_EQ(device->GetStageBufferBinding(kMetalStageFragment, 0).buffer, nullptr);
}

// The chunk's programs drawn for real: the colour comes from the fragment stage's constant buffer.
TEST_F(MetalConstantBuffersTest, AProgramFromTheChunkDrawsItsConstantColour)
{
    GpuProgramMetal* vertex = Create(kGpuProgramTypeMetalVertex, MetalProgramData("vertex", kMetalChunkPositionVertex));
    ASSERT_TRUE(vertex->IsSupported());
    GpuProgramParamLayout layout;
    const int cb = layout.AddConstantBuffer("Globals", 16, 0, kCBWrittenWithLayout);
    layout.AddVectorParam("_Color", 0, 0, 0, 4, cb, nullptr);
    Stream stream;
    stream.EndList();
    stream.Value(0, {0.0f, 1.0f, 1.0f, 1.0f});
    stream.EndList();
    stream.EndBlock();
    UseForDraw(vertex, fragment, layout, stream, ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_TRUE(device->IsShaderActive(kMetalStageVertex));

    MetalFullScreenTriangle triangle(*device);
    triangle.Draw();
    // The pixels can be read only once the GPU has finished the draw, so the wait has to come
    // before ReadPixel.
    device->SubmitAndWait();
    EXPECT_EQ(ReadPixel(TextureOf(surfaces.front()), 4, 4), (Pixel{0, 255, 255, 255}));

    device->DestroyGpuProgram(vertex);
    // Without this, TearDown would destroy the same program a second time.
    programs.erase(std::find(programs.begin(), programs.end(), vertex));
    EXPECT_FALSE(device->IsShaderActive(kMetalStageVertex)) << "a destroyed program leaves its stage";
}
// A program built from source draws through its Metal chunk entry: the device writes each value at
// the offset the entry's reflection stores, and the shader reads it there (a float packed right after
// a vec3, which a four-float write would overwrite).
TEST_F(MetalConstantBuffersTest, AProgramBuiltFromSourceReadsItsValuesAtTheStoredOffsets)
{
    const core::string program = R"(#version 300 es
#ifdef VERTEX
in highp vec4 in_POSITION0;
void main() { gl_Position = in_POSITION0; }
#endif
#ifdef FRAGMENT
precision mediump float;
uniform vec3 _Tint;
uniform float _Alpha;
uniform vec2 _Pair;
out vec4 fragColor;
void main() { fragColor = vec4(_Tint.r, _Pair.y, _Tint.b, _Alpha); }
#endif
)";
    const core::string description =
        R"({"name": "T", "globals": ["_Tint", "_Alpha", "_Pair"], "subShaders": [{"passes": [{"program": "p.glsl"}]}]})";
    ShaderSourceBuildResult built;
    core::string error;
    ASSERT_TRUE(BuildOneProgramShader(description, program, built, error)) << error.c_str();
    const SerializedPass& pass = built.parsedForm->m_SubShaders[0].m_Passes[0];
    // Both stages are taken from the same chunk of the built shader, each through its own first
    // sub-program. Create then gets the type and code stored in the entry, not constants chosen
    // here.
    std::unique_ptr<SerializedSubProgram> vertexEntry = EntryOf(built.chunks[1].programBlob, pass.m_Programs[kShaderStageVertex].m_SubPrograms[0]);
    std::unique_ptr<SerializedSubProgram> fragmentEntry =
        EntryOf(built.chunks[1].programBlob, pass.m_Programs[kShaderStageFragment].m_SubPrograms[0]);
    ASSERT_NE(vertexEntry, nullptr);
    ASSERT_NE(fragmentEntry, nullptr);
    GpuProgramMetal* vertex = Create(vertexEntry->m_GpuProgramType, CodeOf(*vertexEntry));
    GpuProgramMetal* builtFragment = Create(fragmentEntry->m_GpuProgramType, CodeOf(*fragmentEntry));
    ASSERT_TRUE(vertex->IsSupported());
    ASSERT_TRUE(builtFragment->IsSupported());

    // The layout as the runtime makes it from the entry's constant buffer, and a stream in its order.
    ASSERT_EQ(fragmentEntry->m_ConstantBuffers.size(), 1u);
    const ConstantBuffer& globals = fragmentEntry->m_ConstantBuffers[0];
    GpuProgramParamLayout layout;
    const int cb = layout.AddConstantBuffer(globals.m_Name.c_str(), globals.m_Size, fragmentEntry->m_ConstantBufferBindings[0].m_Index,
                                            kCBWrittenWithLayout);
    Stream stream;
    stream.EndList();
    // The shader outputs _Tint.r, _Pair.y, _Tint.b and _Alpha, so these values give 1, 0, 1, 1.
    // The unused 0.5 in _Tint and the zeros in _Pair would show up if a component were read from
    // the wrong place.
    const std::map<core::string, std::vector<float>> values = {{"_Tint", {1.0f, 0.5f, 1.0f}}, {"_Alpha", {1.0f}}, {"_Pair", {0.0f, 0.0f}}};
    for (size_t i = 0; i < globals.m_VectorParams.size(); ++i)
    {
        const VectorParameter& p = globals.m_VectorParams[i];
        layout.AddVectorParam(p.m_Name.c_str(), p.m_Index, p.m_ArraySize, p.m_Type, p.m_Dim, cb, nullptr);
        std::vector<float> v = values.at(p.m_Name);
        // Each value goes into the stream as four floats, whatever its dimension. The fourth float
        // of _Tint is therefore 0, and would erase _Alpha if the device stored all four.
        v.resize(4, 0.0f);
        stream.Value(static_cast<uint32_t>(i), {v[0], v[1], v[2], v[3]});
    }
    stream.EndList();
    stream.EndBlock();
    // The target is cleared to zero alpha, so a triangle that draws nothing can't pass for the
    // expected opaque magenta.
    UseForDraw(vertex, builtFragment, layout, stream, ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f));
    MetalFullScreenTriangle triangle(*device);
    triangle.Draw();
    device->SubmitAndWait();
    EXPECT_EQ(ReadPixel(TextureOf(surfaces.front()), 4, 4), (Pixel{255, 0, 255, 255}));
}
} // namespace
