// Command buffers on the recording device: what each non-drawing command does, the walk over
// damaged streams, node reservation, temporaries and copies of event lists.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Runtime/Cameras/CommandBufferEventLists.h"
#include "Runtime/Cameras/CommandBufferRecorder.h"
#include "Runtime/Cameras/RenderingCommandBuffer.h"
#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GI/RenderNodeQueue.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/ShaderPassContext.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Player/NativePluginCallbacks.h"
#include "Runtime/GfxDevice/RenderSurfaceOwnerMap.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TempBufferPool.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Common/RecordingGfxDevice.h"

namespace
{
// Keeps the arguments of each Clear next to the name that Record notes, so a test can check the
// values and not just that a clear took place. Of the colour only green is stored, so a test that
// wants to tell colours apart has to vary green.
class ClearRecordingDevice : public RecordingGfxDevice
{
public:
    void Clear(GfxClearFlags flags, const ColorRGBAf& color, float depth, int stencil) override
    {
        Record("Clear");
        // The braces fill ClearCall by position, so this order must follow the field order of the
        // struct. Depth and stencil are both numbers, and a swap could go unnoticed until a test
        // compares them.
        clears.push_back({flags, color.g, depth, stencil});
    }
    struct ClearCall
    {
        uint32_t flags;
        float green;
        float depth;
        int stencil;
    };
    std::vector<ClearCall> clears;
};

// Plug-in callbacks are plain function pointers that receive nothing but the event id, so what
// they saw has to go into a global. It outlives a single test case and must be emptied before each
// run that checks it.
std::vector<int> g_PluginEvents;
void RecordPluginEvent(int eventId) { g_PluginEvents.push_back(eventId); }
// Stores the negated id, so a wrong call would show up as -6 for event 6 and could not be mistaken
// for a call of RecordPluginEvent.
void UnknownPluginEvent(int eventId) { g_PluginEvents.push_back(-eventId); }

class RenderingCommandBufferTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The capabilities are global state that the next lines overwrite. The copy has to be
        // taken first, because TearDown writes it back for the tests that follow.
        m_SavedCaps = GetGraphicsCaps();
        GetGraphicsCaps().maxRenderTextureSize = 4096;
        for (bool& supported : GetGraphicsCaps().renderTextureFormatSupported)
            supported = true;
        m_Device.CreateBackBuffer(64, 64);
        SetGfxDevice(&m_Device);
        CreateRenderSurfaceOwnerMap();
        // Another fixture may already have made the pool. m_MadePool records who did, so TearDown
        // destroys the pool only when this test created it.
        if (GetTempRenderTargetPool() == nullptr)
        {
            CreateTempBufferPool();
            m_MadePool = true;
        }
        // Messages that are logged once per process would stay silent if an earlier test had
        // already caused them, and the tests here that count exactly one message would then fail.
        ClearLogMessageOnceSet();
        // The buffer starts with one reference, owned by the fixture. Event lists add their own on
        // top of it, and TearDown gives this one up.
        m_Buffer = TAVIX_NEW(RenderingCommandBuffer, MemoryLabel::Renderer, MemoryLabel::Renderer, "Test Buffer");
    }
    void TearDown() override
    {
        // Goes first because destroying the buffer hands its temporaries back to the pool, which
        // therefore must still exist. A test that releases the buffer itself sets the pointer to
        // null to skip this.
        if (m_Buffer != nullptr)
            m_Buffer->Release();
        // Objects go in reverse order of creation, while the device and the owner map are still in
        // place. They are looked up by instance id, so one that is already gone is skipped instead
        // of being freed twice.
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
        {
            if (Object* object = FindRegisteredObject(*it))
                DestroyAndFreeObject(object);
        }
        if (m_MadePool)
        {
            GetTempRenderTargetPool()->Cleanup();
            DestroyTempBufferPool();
        }
        DestroyRenderSurfaceOwnerMap();
        SetGfxDevice(nullptr);
        m_Device.ReleaseBackBuffer();
        GetGraphicsCaps() = m_SavedCaps;
    }

    // Creates an object and notes its instance id for TearDown, so the caller must not free it
    // through a kept raw pointer and then go on using it. The commands refer to meshes, materials
    // and textures by the same ids.
    template <class T>
    T* Make()
    {
        T* object = NewObject<T>();
        m_Objects.push_back(object->GetInstanceID());
        return object;
    }

    // Preparation and execution with one node list, as an event point runs them.
    void Run()
    {
        // Preparation writes node indices into the recorded draw commands, and they count within
        // this queue. Execution must therefore get the same queue, and preparation has to come
        // first in each run.
        RenderNodeQueue nodes(MemoryLabel::TempJobAlloc);
        m_Buffer->PrepareRenderNodes(m_Context, nodes);
        m_Buffer->Execute(m_Context, nodes);
    }

    // Appends raw words to the stream, for streams no recorder writes.
    void AppendWords(std::initializer_list<uint32_t> words)
    {
        // Grows the stream and copies the words behind what is already recorded, with no padding
        // or checks. The start offset is read before Resize, since afterwards GetSize includes the
        // new words.
        CommandBufferStream& stream = m_Buffer->GetStream();
        const size_t at = stream.GetSize();
        stream.Resize(at + words.size() * sizeof(uint32_t));
        std::memcpy(stream.GetData() + at, words.begin(), words.size() * sizeof(uint32_t));
    }

    // A recorder is only a writer onto m_Buffer, so tests can make a fresh one for each command
    // and the commands still line up one after another in the same stream.
    CommandBufferRecorder Recorder() { return CommandBufferRecorder(*m_Buffer); }

    ClearRecordingDevice m_Device;
    ShaderPassContext m_Context;
    RenderingCommandBuffer* m_Buffer = nullptr;
    GraphicsCaps m_SavedCaps;
    std::vector<int32_t> m_Objects;
    bool m_MadePool = false;
};

// Returns -1 when the sheet has no float of that name, so a missing property fails the comparison
// instead of indexing out of range. Expected values in the tests must therefore differ from -1.
float SheetFloat(const ShaderPropertySheet& sheet, const char* name)
{
    const int32_t index = sheet.FindPropertyIndex(ShaderPropertyID(name), kShaderPropFloat);
    return index < 0 ? -1.0f : sheet.GetFloatAt(index);
}
} // namespace

// One row per command kind: what it records and what its execution leaves behind.
TEST_F(RenderingCommandBufferTest, EachCommandActsOnTheDeviceOrTheGlobalSheet)
{
    // Only RecordPluginEvent enters the plug-in table. UnknownPluginEvent is left out on purpose,
    // since one of the cases checks that such a callback is not called.
    RegisterNativePlugin(NativePluginRecord{nullptr, &RecordPluginEvent, nullptr});
    int lodFade = -1, matrixIndex = -1;
    ASSERT_TRUE(FindBuiltinVector("tavix_LODFade", &lodFade));
    ASSERT_TRUE(FindBuiltinMatrix("tavix_WorldToLight", &matrixIndex));
    // A built-in's id is made of a kind tag combined with its index by a bitwise or. This is what
    // sends the value to the device's built-in table instead of the global property sheet.
    const FastPropertyName lodFadeId(static_cast<int32_t>(FastPropertyName::kTagVector | static_cast<uint32_t>(lodFade)));
    const FastPropertyName matrixId(static_cast<int32_t>(FastPropertyName::kTagMatrix | static_cast<uint32_t>(matrixIndex)));
    Matrix4x4f scaled = Matrix4x4f::identity;
    // Three different factors make the check specific: element (1, 1) must be 3, while an identity
    // matrix would give 1 and a mixed-up axis 2 or 4.
    scaled.SetScale(Vector3f(2.0f, 3.0f, 4.0f));

    // record fills the buffer and check runs after execution. An ASSERT inside a check returns
    // from that lambda alone, so it guards the lines after it while the remaining cases still run.
    struct Case
    {
        const char* name;
        std::function<void(CommandBufferRecorder&)> record;
        std::function<void()> check;
    };
    const std::vector<Case> cases = {
        {"ClearRenderTarget", [](CommandBufferRecorder& r) { r.ClearRenderTarget(kGfxClearColor | kGfxClearStencil, ColorRGBAf(0, 0.5f, 0, 1), 0.25f, 7); },
         [&] {
             ASSERT_EQ(m_Device.clears.size(), 1u);
             EXPECT_EQ(m_Device.clears[0].flags, uint32_t(kGfxClearColor | kGfxClearStencil));
             EXPECT_FLOAT_EQ(m_Device.clears[0].green, 0.5f);
             EXPECT_FLOAT_EQ(m_Device.clears[0].depth, 0.25f);
             EXPECT_EQ(m_Device.clears[0].stencil, 7);
         }},
        {"SetGlobalFloat", [](CommandBufferRecorder& r) { r.SetGlobalFloat(ShaderPropertyID("_CBFloat"), 3.5f); },
         [&] { EXPECT_FLOAT_EQ(SheetFloat(m_Context.properties, "_CBFloat"), 3.5f); }},
        {"SetGlobalVector into the sheet", [](CommandBufferRecorder& r) { r.SetGlobalVector(ShaderPropertyID("_CBVector"), Vector4f(1, 2, 3, 4)); },
         [&] {
             const int32_t index = m_Context.properties.FindPropertyIndex(ShaderPropertyID("_CBVector"), kShaderPropVector);
             ASSERT_GE(index, 0);
             EXPECT_EQ(m_Context.properties.GetVectorAt(index), Vector4f(1, 2, 3, 4));
         }},
        {"SetGlobalVector of a built-in", [&](CommandBufferRecorder& r) { r.SetGlobalVector(lodFadeId, Vector4f(0.5f, 6, 7, 8)); },
         [&] {
             EXPECT_EQ(m_Device.GetBuiltinVector(lodFade), Vector4f(0.5f, 6, 7, 8));
             EXPECT_EQ(m_Context.properties.GetPropertyCount(), 0) << "a built-in never lands in the sheet";
         }},
        {"SetGlobalMatrix of a built-in", [&](CommandBufferRecorder& r) { r.SetGlobalMatrix(matrixId, scaled); },
         [&] { EXPECT_EQ(m_Device.GetBuiltinMatrix(matrixIndex).Get(1, 1), 3.0f); }},
        {"SetGlobalBuffer", [](CommandBufferRecorder& r) { r.SetGlobalBuffer(ShaderPropertyID("_CBBuffer"), 42); },
         [&] { EXPECT_GE(m_Context.properties.FindBuffer(ShaderPropertyID("_CBBuffer")), 0); }},
        {"SetGlobalVectorArray",
         [](CommandBufferRecorder& r) {
             // This array is gone once the lambda returns, and the buffer runs only after that.
             // The case therefore also requires the recorder to copy the values into the stream
             // instead of keeping the pointer.
             const Vector4f values[3] = {Vector4f(1, 0, 0, 0), Vector4f(0, 2, 0, 0), Vector4f(0, 0, 3, 0)};
             r.SetGlobalVectorArray(ShaderPropertyID("_CBVectors"), values, 3);
         },
         [&] {
             const int32_t index = m_Context.properties.FindPropertyIndex(ShaderPropertyID("_CBVectors"), kShaderPropVector);
             ASSERT_GE(index, 0);
             uint32_t count = 0;
             const Vector4f* values = static_cast<const Vector4f*>(m_Context.properties.GetArrayAt(index, count));
             ASSERT_EQ(count, 3u);
             // The last element is compared because it can be right only if the whole array was
             // carried over, not just its first vector.
             EXPECT_EQ(values[2], Vector4f(0, 0, 3, 0));
         }},
        {"IssuePluginEvent of a plug-in", [](CommandBufferRecorder& r) { r.IssuePluginEvent(&RecordPluginEvent, 5); },
         [&] { EXPECT_EQ(g_PluginEvents, std::vector<int>{5}); }},
        {"IssuePluginEvent of an unknown callback", [](CommandBufferRecorder& r) { r.IssuePluginEvent(&UnknownPluginEvent, 6); },
         [&] { EXPECT_TRUE(g_PluginEvents.empty()) << "only the plug-in table's callbacks are called"; }},
        {"SetRenderTarget and the restore", [&](CommandBufferRecorder& r) {
             RenderTexture* texture = Make<RenderTexture>();
             texture->SetWidth(16);
             texture->SetHeight(16);
             r.SetRenderTarget(CommandBufferTarget::Texture(texture->GetInstanceID()));
         },
         [&] { EXPECT_EQ(m_Device.CountCalls("SetRenderTargets"), 2u) << "the texture, then the targets before"; }},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        // All cases share one buffer, context and device, so everything a check looks at is reset
        // before recording. Left-over commands would run again, and exact counts such as the two
        // SetRenderTargets calls would include earlier cases.
        m_Buffer->ClearCommands();
        m_Context.properties.Clear(false);
        m_Device.calls.clear();
        m_Device.clears.clear();
        g_PluginEvents.clear();
        CommandBufferRecorder recorder = Recorder();
        test.record(recorder);
        Run();
        test.check();
    }
}

// Streams no recorder writes: an unknown id, payloads cut off by the used size, array counts that
// reach past it. Each ends the walk with the unknown-command error; what came before still ran.
TEST_F(RenderingCommandBufferTest, DamagedStreamsEndTheWalkWithOneError)
{
    LogCapture log;
    AppendWords({21});
    Run();
    // With nothing executed before it, the failing command is also reported as the previous one,
    // hence 21 twice.
    EXPECT_EQ(log.CountContaining("Unknown RenderingCommandBuffer command: 21 (previous command: 21) in Test Buffer"), 1u);

    struct Case
    {
        const char* name;
        std::vector<uint32_t> tail;
        const char* message;
    };
    const uint32_t nameId = static_cast<uint32_t>(ShaderPropertyID("_CBVectors").index);
    // Each message names the failing id and then the last command that ran. That is 11 in every
    // row, because a SetGlobalFloat is recorded ahead of the tail; in the last row the failing id
    // is 11 as well.
    const std::vector<Case> cases = {
        {"a vector cut off", {kCommandSetGlobalVector, nameId, 0, 0}, "command: 12 (previous command: 11)"},
        {"an array longer than the stream", {kCommandSetGlobalVectorArray, nameId, 1000, 0, 0, 0, 0}, "command: 17 (previous command: 11)"},
        {"a negative array count", {kCommandSetGlobalFloatArray, nameId, 0xFFFFFFFFu}, "command: 16 (previous command: 11)"},
        {"an id alone", {kCommandSetGlobalFloat}, "command: 11 (previous command: 11)"},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        // Both resets are needed for a count of exactly one per case: the first lets a once-only
        // message be logged again, the second drops what earlier cases captured.
        ClearLogMessageOnceSet();
        log.Clear();
        m_Buffer->ClearCommands();
        m_Context.properties.Clear(false);
        Recorder().SetGlobalFloat(ShaderPropertyID("_CBFloat"), 1.5f);
        std::vector<uint32_t> words = test.tail;
        CommandBufferStream& stream = m_Buffer->GetStream();
        const size_t at = stream.GetSize();
        stream.Resize(at + words.size() * sizeof(uint32_t));
        std::memcpy(stream.GetData() + at, words.data(), words.size() * sizeof(uint32_t));
        Run();
        EXPECT_EQ(log.CountContaining(test.message), 1u);
        EXPECT_FLOAT_EQ(SheetFloat(m_Context.properties, "_CBFloat"), 1.5f) << "the command before ran";
        // The refused array must leave no entry at all, not even one filled with the part of the
        // data that was present.
        EXPECT_EQ(m_Context.properties.FindPropertyIndex(ShaderPropertyID("_CBVectors"), kShaderPropVector), -1);
    }
}

TEST_F(RenderingCommandBufferTest, EmptyBuffersTouchNothingAndBadTargetCountsAreRefused)
{
    Run();
    EXPECT_TRUE(m_Device.calls.empty()) << "no target save, no restore";

    LogCapture log;
    Recorder().ClearRenderTarget(kGfxClearColor, ColorRGBAf(0, 1, 0, 1), 1.0f, 0);
    CommandBufferTarget colors[1] = {CommandBufferTarget::Builtin(kCommandTargetCameraTarget)};
    ASSERT_TRUE(Recorder().SetMultipleRenderTargets(colors, 1, CommandBufferTarget::Builtin(kCommandTargetCameraTarget)));
    // The count field sits right after the id, at the payload's 8-byte-aligned start.
    CommandBufferStream& stream = m_Buffer->GetStream();
    // The payload is found by stepping back from the end of the stream, which works only while
    // this command is the last one recorded.
    const size_t payload = stream.GetSize() - sizeof(SetMultipleRenderTargetsCommand);
    const int32_t nine = 9;
    std::memcpy(stream.GetData() + payload, &nine, sizeof(nine));
    Run();
    // The clear recorded ahead of the refused command still ran, so a bad target count does not
    // discard the whole buffer.
    EXPECT_EQ(m_Device.clears.size(), 1u);
    EXPECT_EQ(m_Device.CountCalls("SetRenderTargets"), 0u) << "nine colour targets bind nothing";
    EXPECT_EQ(log.CountContaining("SetRenderTarget with 9 color buffers"), 1u);
    Run();
    EXPECT_EQ(log.CountContaining("SetRenderTarget with 9 color buffers"), 1u) << "logged once";
}

TEST_F(RenderingCommandBufferTest, TargetResolution)
{
    LogCapture log;
    RenderTexture* texture = Make<RenderTexture>();
    // result is both input and output: it holds the object reference going in and the resolved
    // target coming out. Starting from a real texture makes the change to null visible.
    RenderTexture* result = texture;
    EXPECT_TRUE(m_Buffer->ResolveRenderTarget(kCommandTargetCameraTarget, FastPropertyName(), "SetRenderTarget", result));
    EXPECT_EQ(result, nullptr) << "no camera target: the back buffer";
    result = texture;
    EXPECT_TRUE(m_Buffer->ResolveRenderTarget(0, FastPropertyName(kCommandTargetNoName), "SetRenderTarget", result));
    EXPECT_EQ(result, texture) << "the object reference stands";
    EXPECT_FALSE(m_Buffer->ResolveRenderTarget(5, FastPropertyName(), "Blit source", result));
    EXPECT_EQ(log.CountContaining("CommandBuffer: built-in render texture type 5 not found while executing Test Buffer (Blit source)"), 1u);
    // With type 0 and a real name, the target is looked up among the temporaries. A miss returns
    // false and also clears the reference, so a caller cannot go on with the old texture.
    EXPECT_FALSE(m_Buffer->ResolveRenderTarget(0, ShaderPropertyID("_CBMissing"), "SetGlobalTexture", result));
    EXPECT_EQ(result, nullptr);
    EXPECT_EQ(log.CountContaining("CommandBuffer: temporary render texture _CBMissing not found while executing Test Buffer (SetGlobalTexture)"),
              1u);
}

// More draw commands than the count says: the surplus draws take no node and write none.
TEST_F(RenderingCommandBufferTest, PreparationKeepsToItsNodeReservation)
{
    Mesh* mesh = Make<Mesh>();
    Material* material = Make<Material>();
    CommandBufferRecorder recorder = Recorder();
    for (int i = 0; i < 3; ++i)
        recorder.DrawMesh(Matrix4x4f::identity, mesh->GetInstanceID(), material->GetInstanceID(), 0, 0);
    EXPECT_EQ(m_Buffer->GetDrawNodeCount(), 3u);
    // Recording counted three draws. Lowering the count afterwards makes preparation reserve a
    // single node while three draw commands remain in the stream.
    m_Buffer->SetDrawNodeCount(1);
    RenderNodeQueue nodes(MemoryLabel::TempJobAlloc);
    m_Buffer->PrepareRenderNodes(m_Context, nodes);
    EXPECT_EQ(nodes.GetNodeCount(), 1);
    std::vector<int32_t> indices;
    const uint8_t* data = m_Buffer->GetStream().GetData();
    for (int i = 0; i < 3; ++i)
    {
        DrawMeshCommand command;
        // Each record is an 8-byte slot for the id followed by the command struct, so payload i
        // starts at 8 + i * (8 + size). For i = 2 that is 24 bytes plus two structs. The bytes are
        // copied out because preparation wrote nodeIndex into the stream itself.
        std::memcpy(&command, data + 8 + i * (8 + sizeof(DrawMeshCommand)), sizeof(command));
        indices.push_back(command.nodeIndex);
    }
    EXPECT_EQ(indices, (std::vector<int32_t>{0, kCommandNoNode, kCommandNoNode}));
    EXPECT_EQ(m_Buffer->GetAcquiredMaterialDataCount(), 1u) << "only the reserved draw took the material";
    // Execution has to cope with the two draws marked kCommandNoNode. The material data taken
    // during preparation is held until ReleaseTemporaries, which brings the count back to zero.
    m_Buffer->Execute(m_Context, nodes);
    m_Buffer->ReleaseTemporaries();
    EXPECT_EQ(m_Buffer->GetAcquiredMaterialDataCount(), 0u);
}

TEST_F(RenderingCommandBufferTest, TemporariesGoBackOnceAndWithTheBuffer)
{
    TempBufferPool& pool = *GetTempRenderTargetPool();
    // Counts are compared with this starting value, because the pool may have existed before the
    // test and have textures out on loan.
    const size_t lent = pool.GetLentCount();
    Recorder().GetTemporaryRenderTarget(ShaderPropertyID("_CBTemp"), 32, 32, 24);
    Recorder().ReleaseTemporaryRenderTarget(ShaderPropertyID("_CBTemp"));
    Run();
    EXPECT_EQ(pool.GetLentCount(), lent + 1) << "released by ReleaseTemporaries, not by the command";
    EXPECT_GE(m_Context.properties.FindTexture(ShaderPropertyID("_CBTemp")), 0) << "published as a global texture";
    m_Buffer->ReleaseTemporaries();
    EXPECT_EQ(pool.GetLentCount(), lent);
    m_Buffer->ReleaseTemporaries();
    EXPECT_EQ(pool.GetLentCount(), lent) << "a second release gives nothing back twice";
    EXPECT_EQ(pool.GetFreeCount(), 1);

    // The recorded commands survive ReleaseTemporaries, so a second run borrows a texture again.
    // That leaves one on loan for the destruction check that follows.
    Run();
    EXPECT_EQ(pool.GetLentCount(), lent + 1);
    m_Buffer->Release();
    // The fixture's reference was the only one, so the buffer no longer exists. Clearing the
    // pointer keeps TearDown from releasing it a second time.
    m_Buffer = nullptr;
    EXPECT_EQ(pool.GetLentCount(), lent) << "a buffer destroyed with a temporary gives it back";
}

// A camera's lists copied while the buffer sits in two events: the copy holds new buffers with the
// same stream, sheets and name; the source keeps its buffer and its count.
TEST_F(RenderingCommandBufferTest, CopiedEventListsHoldNewBuffers)
{
    ShaderPropertySheet properties(MemoryLabel::Shader);
    properties.SetFloat(ShaderPropertyID("_CBSheet"), 0, 2.0f);
    // Mesh and material ids of 0 are enough here, because the draw is only recorded and copied. It
    // still counts as one draw node and brings along one property sheet, both of which the copies
    // must reproduce.
    Recorder().DrawMesh(Matrix4x4f::identity, 0, 0, 0, -1, &properties);
    Recorder().SetGlobalFloat(ShaderPropertyID("_CBFloat"), 1.0f);
    m_Buffer->SetAppliesGlobalProperties(true);
    {
        CommandBufferEventLists source(kCameraEventCount);
        source.Add(kCameraEventAfterForwardOpaque, m_Buffer);
        source.Add(kCameraEventAfterEverything, m_Buffer);
        // One reference belongs to the fixture and one to each of the two events, which makes
        // three.
        EXPECT_EQ(m_Buffer->GetRefCount(), 3);
        CommandBufferEventLists copy(source);
        EXPECT_EQ(m_Buffer->GetRefCount(), 3) << "the source is untouched";
        EXPECT_EQ(source.GetCommandBuffer(kCameraEventAfterForwardOpaque, 0), m_Buffer);
        for (int event : {int(kCameraEventAfterForwardOpaque), int(kCameraEventAfterEverything)})
        {
            const RenderingCommandBuffer* copied = copy.GetCommandBuffer(event, 0);
            ASSERT_NE(copied, nullptr);
            EXPECT_NE(copied, m_Buffer);
            EXPECT_EQ(copied->GetName(), m_Buffer->GetName());
            EXPECT_EQ(copied->GetDrawNodeCount(), 1u);
            EXPECT_TRUE(copied->GetAppliesGlobalProperties());
            ASSERT_EQ(copied->GetStream().GetSize(), m_Buffer->GetStream().GetSize());
            EXPECT_EQ(std::memcmp(copied->GetStream().GetData(), m_Buffer->GetStream().GetData(), copied->GetStream().GetSize()), 0);
            ASSERT_EQ(copied->GetPropertySheetCount(), 1u);
            // The sheets must be separate objects with equal contents. A shared one would tie the
            // copy to the lifetime of the source buffer.
            EXPECT_NE(copied->GetPropertySheet(0), m_Buffer->GetPropertySheet(0));
            EXPECT_FLOAT_EQ(SheetFloat(*copied->GetPropertySheet(0), "_CBSheet"), 2.0f);
        }
        // A buffer that sits in two events is copied once per event, so the copy does not keep the
        // sharing the source had.
        EXPECT_NE(copy.GetCommandBuffer(kCameraEventAfterForwardOpaque, 0), copy.GetCommandBuffer(kCameraEventAfterEverything, 0));

        // The copy runs on its own: the global pass of a flagged buffer.
        copy.ApplyGlobalProperties(kCameraEventAfterEverything, m_Context);
        EXPECT_FLOAT_EQ(SheetFloat(m_Context.properties, "_CBFloat"), 1.0f);
        copy.ClearAll();
        EXPECT_EQ(copy.GetCommandBufferCount(kCameraEventAfterEverything), 0);
    }
    // Both lists are destroyed at the end of the block above. The source drops its two references,
    // taking the count from three to the fixture's one.
    EXPECT_EQ(m_Buffer->GetRefCount(), 1) << "the source's lists gave their references back";
}
