// Command buffers at a camera's events on the GLES device (llvmpipe, 64 x 64 back buffer): what they
// draw into temporaries and the camera's target, read back by pixel.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>

#include "Runtime/Cameras/CommandBufferEventLists.h"
#include "Runtime/Cameras/CommandBufferRecorder.h"
#include "Runtime/Cameras/RenderingCommandBuffer.h"
#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Renderers/MeshFilter.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Cameras/LitSceneGLESFixture.h"
#include "Tests/Runtime/Cameras/ScreenSampleShaders.h"

namespace
{
// Left out of the camera's culling mask in the DrawRenderer test, so only the command buffer can
// draw a renderer on this layer.
constexpr uint32_t kHiddenLayer = 9;

// Red in its first pass, blue added in its second.
const char* const kRedProgram = "#version 300 es\n#ifdef VERTEX\nin highp vec4 in_POSITION0;\nuniform highp mat4 glstate_matrix_mvp;\n"
                                "void main(){ gl_Position = glstate_matrix_mvp * in_POSITION0; }\n#endif\n"
                                "#ifdef FRAGMENT\nout lowp vec4 c;\nvoid main(){ c = vec4(1.0, 0.0, 0.0, 1.0); }\n#endif\n";
const char* const kBlueProgram = "#version 300 es\n#ifdef VERTEX\nin highp vec4 in_POSITION0;\nuniform highp mat4 glstate_matrix_mvp;\n"
                                 "void main(){ gl_Position = glstate_matrix_mvp * in_POSITION0; }\n#endif\n"
                                 "#ifdef FRAGMENT\nout lowp vec4 c;\nvoid main(){ c = vec4(0.0, 0.0, 1.0, 1.0); }\n#endif\n";
// Pass B blends additively over pass A. On a black clear both passes give 255, 0, 255, pass 0
// alone gives red and pass 1 alone gives blue, so the centre pixel tells which passes ran.
const char* const kTwoPassShader =
    "{\"name\": \"Test/TwoPass\", \"subShaders\": [{\"passes\": ["
    "{\"name\": \"A\", \"tags\": {\"LightMode\": \"Always\"}, \"state\": {\"zTest\": 8, \"zWrite\": 0, \"culling\": 0}, \"program\": \"r.glsl\"},"
    "{\"name\": \"B\", \"tags\": {\"LightMode\": \"Always\"}, \"state\": {\"zTest\": 8, \"zWrite\": 0, \"culling\": 0, \"srcBlend\": 1, "
    "\"destBlend\": 1}, \"program\": \"b.glsl\"}]}]}";

// Supplies one command buffer and an opaque colour shader. The tests record into the buffer, add
// it to a camera event and then render; recording draws nothing, and the pixels appear when the
// camera reaches the event.
class CommandBufferGLES : public LitSceneGLESTest
{
protected:
    void SetUp() override
    {
        LitSceneGLESTest::SetUp();
        UseTempRenderTargetPool();
        // A message logged only once would stay silent if an earlier test had caused it; emptying
        // the set lets the instanced draw test count exactly one.
        ClearLogMessageOnceSet();
        m_Opaque = Keep(LoadTestShader(OnePassShader("Test/CommandOpaque", kColorProperty, "c.glsl"),
                                       {{"c.glsl", MaterialTestPrograms::kColor}}));
        ASSERT_NE(m_Opaque, nullptr);
        m_Buffer = TAVIX_NEW(RenderingCommandBuffer, MemoryLabel::Renderer, MemoryLabel::Renderer, "Pixel Buffer");
    }
    void TearDown() override
    {
        m_Buffer->Release();
        LitSceneGLESTest::TearDown();
    }

    Mesh* QuadMesh()
    {
        Mesh* mesh = Keep(NewObject<Mesh>());
        // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in
        // a function that returns a mesh.
        EXPECT_TRUE(BuildPrimitiveMesh(*mesh, "Quad"));
        return mesh;
    }

    RenderingCommandBuffer* m_Buffer = nullptr;
    Shader* m_Opaque = nullptr;
};

const ColorRGBAf kBlack(0, 0, 0, 1), kBlue(0, 0, 1, 1), kGreen(0, 1, 0, 1), kYellow(1, 1, 0, 1), kWhite(1, 1, 1, 1);
} // namespace

// After forward opaque: a temporary cleared green with a yellow quad drawn into it, published as a
// global texture; a later transparent overlay samples it across the whole screen. The overlay lands
// in the camera's target again (the buffer's target change is undone) and the temporary goes back
// to the pool when the camera is done.
TEST_F(CommandBufferGLES, TemporaryTargetDrawnAfterOpaqueIsReadByALaterMaterial)
{
    const FastPropertyName target = ShaderPropertyID("_CBTarget");
    const FastPropertyName published = ShaderPropertyID("_CBScene");
    Matrix4x4f world = Matrix4x4f::identity;
    // Shifted right and halved, the quad covers pixel 48, 32 but neither 16, 32 nor 48, 4, where
    // the green clear stays visible.
    world.SetTranslate(Vector3f(0.5f, 0.0f, 4.0f));
    world.Scale(Vector3f(0.5f, 0.5f, 1.0f));
    CommandBufferRecorder recorder(*m_Buffer);
    // The temporary has to be acquired before it can be made the target, and the target set before
    // the clear and the draw, or these would not land in the temporary.
    recorder.GetTemporaryRenderTarget(target, 64, 64, 24);
    recorder.SetRenderTarget(CommandBufferTarget::Temporary(target));
    recorder.ClearRenderTarget(kGfxClearAll, kGreen, 1.0f, 0);
    recorder.DrawMesh(world, QuadMesh()->GetInstanceID(), ColorMaterial(m_Opaque, kYellow)->GetInstanceID(), 0, -1);
    recorder.SetGlobalTexture(published, CommandBufferTarget::Temporary(target));

    // This red quad is drawn straight into the camera's target at the left. Pixel 16, 32 turns
    // green only if the overlay is drawn over it in that same target.
    AddShape("Quad", Vector3f(-0.5f, 0.0f, 5.0f), 1.0f, ColorMaterial(m_Opaque, ColorRGBAf(1, 0, 0, 1)));
    AddShape("Quad", Vector3f(0.0f, 0.0f, 2.0f), 2.0f, ColorMaterial(Keep(LoadScreenSampleShader("Test/CBOverlay", "_CBScene")), kWhite));
    Camera* camera = AddCamera(kBlue);
    camera->GetCommandBuffers().Add(kCameraEventAfterForwardOpaque, m_Buffer);
    RenderCamera(*camera);
    EXPECT_TRUE(Near(ReadOne(48, 32), Pixel{255, 255, 0, 255})) << "the quad the buffer drew";
    EXPECT_TRUE(Near(ReadOne(16, 32), Pixel{0, 255, 0, 255})) << "the temporary's clear, over the red quad";
    EXPECT_TRUE(Near(ReadOne(48, 4), Pixel{0, 255, 0, 255}));
    EXPECT_EQ(m_Buffer->GetTemporaryCount(), 0u);
    EXPECT_EQ(m_Buffer->GetAcquiredMaterialDataCount(), 0u);
    EXPECT_EQ(GetTempRenderTargetPool()->GetLentCount(), 0u);
}

// A renderer outside the camera's culling mask drawn by the buffer: every pass for -1, one pass, an
// invalid pass, and the renderer destroyed after recording.
TEST_F(CommandBufferGLES, DrawRendererSelectsPassesOfItsMaterial)
{
    Shader* twoPass = Keep(LoadTestShader(kTwoPassShader, {{"r.glsl", kRedProgram}, {"b.glsl", kBlueProgram}}));
    ASSERT_TRUE(twoPass != nullptr && Shader::IsSupported(twoPass));
    Material* material = ColorMaterial(twoPass, kWhite);
    // The renderer's own material is green, a colour no case expects, so it would show if the
    // buffer's material were not used.
    MeshRenderer* renderer = AddShape("Quad", Vector3f(0.0f, 0.0f, 4.0f), 1.0f, ColorMaterial(m_Opaque, kGreen));
    renderer->GetGameObjectPtr()->SetLayer(kHiddenLayer);
    Camera* camera = AddCamera(kBlack);
    camera->SetCullingMask(~(1u << kHiddenLayer));
    camera->GetCommandBuffers().Add(kCameraEventAfterForwardOpaque, m_Buffer);

    struct Case
    {
        int pass;
        Pixel centre;
        size_t errors;
    };
    LogCapture log;
    // Pass 7 does not exist in the two-pass material: the draw is dropped, the clear stays black
    // and one error is logged.
    for (const Case& test : {Case{-1, Pixel{255, 0, 255, 255}, 0}, Case{0, Pixel{255, 0, 0, 255}, 0}, Case{1, Pixel{0, 0, 255, 255}, 0},
                             Case{7, Pixel{0, 0, 0, 255}, 1}})
    {
        SCOPED_TRACE(test.pass);
        log.Clear();
        // The buffer stays attached to the camera through the cases; clearing its commands keeps
        // the draws of one case out of the next.
        m_Buffer->ClearCommands();
        CommandBufferRecorder(*m_Buffer).DrawRenderer(renderer->GetInstanceID(), material->GetInstanceID(), 0, test.pass);
        RenderCamera(*camera);
        EXPECT_TRUE(Near(ReadOne(32, 32), test.centre));
        EXPECT_TRUE(Near(ReadOne(4, 4), Pixel{0, 0, 0, 255})) << "outside the quad";
        EXPECT_EQ(log.CountContaining("RenderingCommandBuffer: invalid pass index 7 in DrawRenderer"), test.errors);
    }

    // The draw is recorded from the renderer's instance ID while the renderer still exists; by the
    // time the command plays, that ID names nothing.
    m_Buffer->ClearCommands();
    CommandBufferRecorder(*m_Buffer).DrawRenderer(renderer->GetInstanceID(), material->GetInstanceID(), 0, -1);
    DestroySceneObjects();
    camera = AddCamera(kBlack);
    camera->GetCommandBuffers().Add(kCameraEventAfterForwardOpaque, m_Buffer);
    log.Clear();
    RenderCamera(*camera);
    EXPECT_TRUE(Near(ReadOne(32, 32), Pixel{0, 0, 0, 255})) << "a destroyed renderer draws nothing";
    // Unlike an invalid pass, a vanished renderer is not treated as an error and logs nothing.
    EXPECT_EQ(log.Count(), 0u);
}

// An instanced draw whose sheet index names no sheet of the buffer (a stream no recorder wrote)
// draws nothing and says so once.
TEST_F(CommandBufferGLES, InstancedDrawWithoutItsSheetIsRefused)
{
    const Matrix4x4f matrices[1] = {Matrix4x4f::identity};
    Mesh* mesh = QuadMesh();
    ASSERT_TRUE(CommandBufferRecorder(*m_Buffer).DrawMeshInstanced(mesh->GetInstanceID(), ColorMaterial(m_Opaque, kYellow)->GetInstanceID(),
                                                                   0, 0, matrices, 1));
    CommandBufferStream& stream = m_Buffer->GetStream();
    const int32_t missing = 5;
    // The end of the stream less the command's size is the start of the last command. With a
    // stream of 200 bytes, a 40-byte command and sheet at offset 16, the write would land at byte
    // 176. This relies on the command being the last thing in the stream.
    std::memcpy(stream.GetData() + stream.GetSize() - sizeof(DrawMeshInstancedCommand) + offsetof(DrawMeshInstancedCommand, sheet), &missing,
                sizeof(missing));
    Camera* camera = AddCamera(kBlack);
    camera->GetCommandBuffers().Add(kCameraEventAfterForwardOpaque, m_Buffer);
    LogCapture log;
    RenderCamera(*camera);
    // The second render meets the same bad index but adds no message, so the count stays at 1.
    RenderCamera(*camera);
    EXPECT_TRUE(Near(ReadOne(32, 32), Pixel{0, 0, 0, 255}));
    EXPECT_EQ(log.CountContaining("DrawMeshInstanced names property sheet 5 of 1 in Pixel Buffer"), 1u);
}
