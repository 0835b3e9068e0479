#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "Runtime/Foundation/Jobs/GlobalJobSystem.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceWorker.h"
#include "Runtime/Materials/ScriptMapper.h"
#include "Runtime/Meshes/MeshVertexFormat.h"
#include "Runtime/Foundation/Containers/EngineCallbackTable.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/PlayerLoopCallbacks.h"
#include "Runtime/Platform/iOS/ScreenManagerIPhone.h"
#include "Runtime/Text/FreeTypeGlue.h"
#include "Runtime/Text/TextLayout.h"
#include "Runtime/UI/CanvasOverlayDrawObserver.h"
#include "Runtime/UI/CanvasPropertyNames.h"
#include "Tests/Runtime/Materials/MaterialsGLESFixture.h"
#include "Tests/Runtime/Text/FreeTypeReference.h"
#include "Tests/Runtime/Text/TextTestSupport.h"
#include "Tests/Runtime/UI/UITestSupport.h"

namespace
{
constexpr int kScreen = 64;
constexpr int kHalf = kScreen / 2;

std::string ReadContentFile(const std::string& relative)
{
    std::ifstream stream(std::string(TAVIX_CONTENT_DIR) + "/" + relative, std::ios::binary);
    std::ostringstream text;
    text << stream.rdbuf();
    return text.str();
}

testing::AssertionResult Near(const Pixel& pixel, int r, int g, int b, int tolerance = 2)
{
    const int expected[3] = {r, g, b};
    for (int i = 0; i < 3; ++i)
    {
        if (std::abs(int(pixel[size_t(i)]) - expected[i]) > tolerance)
            return testing::AssertionFailure() << "pixel (" << int(pixel[0]) << ", " << int(pixel[1]) << ", " << int(pixel[2])
                                               << ") expected (" << r << ", " << g << ", " << b << ")";
    }
    return testing::AssertionSuccess();
}
} // namespace

// Overlay canvases on a 64 x 64 display drawn through the frame hooks with the built-in "UI/Default"
// shader, read back from the device. Canvas space has its origin at the display centre, so a pixel
// (x, y) is the canvas point (x - 32, y - 32).
class CanvasOverlayGLES : public MaterialsGLESTest, protected UIObjects
{
protected:
    void SetUp() override
    {
        MaterialsGLESTest::SetUp();
        if (!JobSystemExists())
        {
            CreateJobSystem(2);
            m_MadeJobSystem = true;
        }
        ScreenManagerIPhone::SetScreenSize(kScreen, kScreen);
        Shader* shader = Keep(LoadTestShader(ReadContentFile("BuiltinResources/UI-Default.shader"),
                                             {{"UI-Default.glsl", ReadContentFile("BuiltinResources/UI-Default.glsl")}}));
        ASSERT_NE(shader, nullptr);
        ScriptMapper* mapper = Keep(NewObject<ScriptMapper>());
        mapper->AddShader(shader->GetInstanceID(), shader->GetName());
        SetManagerBySlot(kScriptMapperSlot, mapper);
        m_Material = Keep(UI::Canvas::GetDefaultCanvasMaterial());
        ASSERT_NE(m_Material, nullptr);
        ASSERT_EQ(m_Material->GetShader(), shader);
    }
    void TearDown() override
    {
        DestroyUIObjects();
        SetManagerBySlot(kScriptMapperSlot, nullptr);
        ScreenManagerIPhone::SetScreenSize(800, 600);
        MaterialsGLESTest::TearDown();
        if (m_MadeJobSystem)
            DestroyJobSystem();
    }

    // An image over the display pixels [x0, x1) x [y0, y1) on the default material.
    UI::CanvasRenderer* Image(GameObject* parent, float x0, float y0, float x1, float y1, Texture* texture,
                              const ColorRGBAf& color = ColorRGBAf(1, 1, 1, 1))
    {
        return MakeImage(parent, MakeCanvasQuad(x0 - kHalf, y0 - kHalf, x1 - kHalf, y1 - kHalf), m_Material, texture, color);
    }

    // One frame of the canvas hooks over a black display.
    void Frame()
    {
        UI::CanvasRegistry::UpdateRects();
        UI::CanvasRegistry::AlignCameraCanvases();
        UI::CanvasRegistry::WillRenderCanvases();
        Device().Clear(kGfxClearAll, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
        UI::CanvasRegistry::RenderOverlays(0);
        EXPECT_TRUE(NoGLError());
    }

    UI::Canvas* OverlayCanvas(const char* name, GameObject* parent = nullptr)
    {
        UI::Canvas* canvas = MakeCanvas(name, parent);
        canvas->SetStoredRenderMode(UI::ScreenSpaceOverlay);
        return canvas;
    }

    Texture2D* White() { return MakeTexture(1, 1, {ColorRGBAf(1, 1, 1, 1)}); }

    Material* m_Material = nullptr;
    bool m_MadeJobSystem = false;
};

// A solid image covers exactly its pixels; a 2 x 2 texture lands one texel per quadrant.
TEST_F(CanvasOverlayGLES, SolidAndTexturedImagesCoverExactPixels)
{
    UI::Canvas* canvas = OverlayCanvas("Canvas");
    Image(ObjectOf(canvas), 8, 8, 24, 24, White(), ColorRGBAf(1, 0, 0, 1));
    Texture2D* quadrants =
        MakeTexture(2, 2, {ColorRGBAf(1, 0, 0, 1), ColorRGBAf(0, 1, 0, 1), ColorRGBAf(0, 0, 1, 1), ColorRGBAf(1, 1, 0, 1)});
    Image(ObjectOf(canvas), 32, 32, 48, 48, quadrants);
    Frame();
    EXPECT_TRUE(Near(ReadOne(8, 8), 255, 0, 0));
    EXPECT_TRUE(Near(ReadOne(23, 23), 255, 0, 0));
    EXPECT_TRUE(Near(ReadOne(7, 8), 0, 0, 0));
    EXPECT_TRUE(Near(ReadOne(24, 23), 0, 0, 0));
    EXPECT_TRUE(Near(ReadOne(23, 24), 0, 0, 0));
    EXPECT_TRUE(Near(ReadOne(32, 32), 255, 0, 0));
    EXPECT_TRUE(Near(ReadOne(47, 32), 0, 255, 0));
    EXPECT_TRUE(Near(ReadOne(32, 47), 0, 0, 255));
    EXPECT_TRUE(Near(ReadOne(47, 47), 255, 255, 0));
    EXPECT_TRUE(Near(ReadOne(48, 48), 0, 0, 0));
    // One material, two textures, not overlapping: one batch of two sub-batches.
    ASSERT_EQ(canvas->GetBatchData().m_Batches.size(), 1u);
    EXPECT_EQ(canvas->GetBatchData().m_Batches[0].subBatchCount, 2);
}

// Overlapping images draw in hierarchy order across texture changes; one apart from them is moved into
// the sub-batch of its texture.
TEST_F(CanvasOverlayGLES, OverlappingImagesDrawInHierarchyOrder)
{
    UI::Canvas* canvas = OverlayCanvas("Canvas");
    Texture2D* red = MakeTexture(1, 1, {ColorRGBAf(1, 0, 0, 1)});
    Texture2D* green = MakeTexture(1, 1, {ColorRGBAf(0, 1, 0, 1)});
    Image(ObjectOf(canvas), 0, 0, 32, 32, red);
    Image(ObjectOf(canvas), 16, 16, 48, 48, green);
    Image(ObjectOf(canvas), 40, 40, 64, 64, red);
    Image(ObjectOf(canvas), 0, 48, 8, 56, green);
    Frame();
    EXPECT_TRUE(Near(ReadOne(8, 8), 255, 0, 0));
    EXPECT_TRUE(Near(ReadOne(20, 20), 0, 255, 0));
    EXPECT_TRUE(Near(ReadOne(44, 44), 255, 0, 0));
    EXPECT_TRUE(Near(ReadOne(36, 36), 0, 255, 0));
    EXPECT_TRUE(Near(ReadOne(4, 50), 0, 255, 0));
    EXPECT_EQ(canvas->GetBatchData().m_UsedDrawEntryCount, 3);
}

// A nested canvas that overrides sorting is drawn in its own sorting order among the root canvases.
TEST_F(CanvasOverlayGLES, NestedCanvasWithOverrideSortingDrawsInItsOrder)
{
    for (const int order : {1, -1})
    {
        UI::Canvas* canvas = OverlayCanvas("Canvas");
        Image(ObjectOf(canvas), 0, 0, 64, 64, White(), ColorRGBAf(1, 0, 0, 1));
        UI::Canvas* nested = OverlayCanvas("Nested", ObjectOf(canvas));
        nested->SetOverrideSorting(true);
        nested->SetSortingOrder(order);
        Image(ObjectOf(nested), 16, 16, 48, 48, White(), ColorRGBAf(0, 0, 1, 1));
        Frame();
        if (order > 0)
            EXPECT_TRUE(Near(ReadOne(32, 32), 0, 0, 255)) << "after the root";
        else
            EXPECT_TRUE(Near(ReadOne(32, 32), 255, 0, 0)) << "before the root";
        EXPECT_TRUE(Near(ReadOne(4, 4), 255, 0, 0));
        DestroyUIObjects();
    }
}

// A nested canvas without override sorting is drawn at its marker: after what precedes it in the
// hierarchy, before what follows.
TEST_F(CanvasOverlayGLES, NestedCanvasDrawsAtItsMarker)
{
    UI::Canvas* canvas = OverlayCanvas("Canvas");
    Image(ObjectOf(canvas), 0, 0, 40, 40, White(), ColorRGBAf(1, 0, 0, 1));
    UI::Canvas* nested = OverlayCanvas("Nested", ObjectOf(canvas));
    Image(ObjectOf(nested), 20, 20, 60, 60, White(), ColorRGBAf(0, 1, 0, 1));
    Image(ObjectOf(canvas), 30, 30, 50, 50, White(), ColorRGBAf(0, 0, 1, 1));
    Frame();
    EXPECT_TRUE(Near(ReadOne(25, 25), 0, 255, 0));
    EXPECT_TRUE(Near(ReadOne(35, 35), 0, 0, 255));
    EXPECT_TRUE(Near(ReadOne(55, 55), 0, 255, 0));
    EXPECT_TRUE(Near(ReadOne(5, 5), 255, 0, 0));
}

// A canvas group at 0.5 blends white over black to half grey; a clip rectangle cuts an image.
TEST_F(CanvasOverlayGLES, GroupAlphaBlendsAndClipRectangleCuts)
{
    UI::Canvas* canvas = OverlayCanvas("Canvas");
    GameObject* group = MakeObject("Faded", ObjectOf(canvas), {"RectTransform", "CanvasGroup"});
    group->GetComponent<UI::CanvasGroup>()->SetAlpha(0.5f);
    Image(group, 0, 0, 32, 64, White());
    UI::CanvasRenderer* clipped = Image(ObjectOf(canvas), 32, 0, 64, 64, White(), ColorRGBAf(0, 1, 0, 1));
    // Canvas space: x from 8 to 24, y from -32 to 0, i.e. pixels [40, 56) x [0, 32).
    clipped->EnableRectClipping(Rectf(8.0f, -32.0f, 16.0f, 32.0f));
    Frame();
    EXPECT_TRUE(Near(ReadOne(16, 32), 128, 128, 128, 1));
    EXPECT_TRUE(Near(ReadOne(40, 0), 0, 255, 0));
    EXPECT_TRUE(Near(ReadOne(55, 31), 0, 255, 0));
    EXPECT_TRUE(Near(ReadOne(39, 10), 0, 0, 0));
    EXPECT_TRUE(Near(ReadOne(56, 10), 0, 0, 0));
    EXPECT_TRUE(Near(ReadOne(45, 32), 0, 0, 0));
}


// A text element: the text layout's vertices as the renderer's mesh and the font texture (alpha only)
// as its texture. White text over black shows each glyph's coverage, which is FreeType's bitmap at the
// pen the layout gives.
TEST_F(CanvasOverlayGLES, TextGlyphsMatchFreeTypesBitmaps)
{
    using namespace TextRendering;
    constexpr int kFontSize = 12;
    constexpr float kOriginX = 2.0f;
    constexpr float kOriginY = 2.0f; // layout y runs down from the display's top
    Font* font = MakeDynamicFont(kFontSize);
    const char* text = "Tg jy";
    const std::vector<uint16_t> units = Units(text);
    dynamic_array<UIVertex> output;
    output.resize_initialized(units.size() * 4 + 4, kDefaultUIVertex);
    TextLayoutSettings settings;
    settings.fontSize = kFontSize;
    settings.extents = Vector2f(0.0f, 1000.0f);
    settings.alignment = kTextAlignLeft;
    TextLayoutState state;
    state.Init(units.data(), int(units.size()), *font, settings, output);
    state.Prepare(nullptr);
    state.Layout();

    // The quads in canvas space (origin at the display centre, y up).
    const int vertexCount = state.GetVertexCount();
    std::vector<Vector3f> positions;
    std::vector<float> uvs;
    std::vector<int32_t> indices;
    for (int v = 0; v < vertexCount; ++v)
    {
        const UIVertex& vertex = output[size_t(v)];
        positions.push_back(Vector3f(vertex.position.x + kOriginX - kHalf, kHalf - kOriginY - vertex.position.y, 0.0f));
        uvs.push_back(vertex.uv0.x);
        uvs.push_back(vertex.uv0.y);
    }
    for (int q = 0; q < vertexCount / 4; ++q)
        for (int corner : {0, 1, 2, 2, 3, 0})
            indices.push_back(4 * q + corner);
    Mesh* mesh = MakeAsset<Mesh>();
    ASSERT_TRUE(mesh->SetVertices(positions.data(), uint32_t(positions.size())));
    ASSERT_TRUE(mesh->SetUVs(0, uvs.data(), 2, uint32_t(positions.size())));
    ASSERT_TRUE(mesh->SetIndices(indices.data(), uint32_t(indices.size()), 0, kPrimitiveTriangles, 0));

    Texture2D* fontTexture = PPtr<Texture2D>(font->GetTexture());
    ASSERT_NE(fontTexture, nullptr);
    ASSERT_EQ(fontTexture->GetTextureFormat(), kTexFormatAlpha8);
    Device().SetTextureParams(fontTexture->GetTextureID(), 2, 0, 1, 1, false, 0, 0.0f, 0);
    UI::Canvas* canvas = OverlayCanvas("Canvas");
    UI::CanvasRenderer* label = MakeRenderer("Text", ObjectOf(canvas));
    label->SetMesh(mesh);
    label->SetMaterialCount(1);
    label->SetMaterial(m_Material, 0);
    label->SetTexture(fontTexture);
    Frame();
    ASSERT_EQ(canvas->GetBatchData().m_UsedDrawEntryCount, 1);

    const std::vector<Pixel> pixels = Read(0, 0, kScreen, kScreen);
    const std::vector<uint8_t> file = ReadFontFile("DejaVuSans.ttf");
    const float ascent = std::floor(font->Impl().m_Ascent + 0.5f);
    std::vector<uint8_t> expected(size_t(kScreen) * kScreen, 0);
    for (size_t i = 0; text[i] != 0; ++i)
    {
        if (text[i] == ' ')
            continue;
        const ReferenceGlyph glyph = RenderWithFreeType(file, uint8_t(text[i]), kFontSize);
        const Vector2f pen = state.GetCharPositions()[i];
        const int x0 = int(pen.x + kOriginX) + glyph.left;
        const int y0 = int(pen.y + kOriginY + ascent) - glyph.top;
        for (int y = 0; y < glyph.rows; ++y)
            for (int x = 0; x < glyph.width; ++x)
            {
                const uint8_t value = glyph.texels[size_t(y) * size_t(glyph.width) + size_t(x)];
                if (value != 0)
                    expected[size_t(y0 + y) * kScreen + size_t(x0 + x)] = value;
            }
    }
    int ink = 0, mismatches = 0;
    for (int y = 0; y < kScreen; ++y)
        for (int x = 0; x < kScreen; ++x)
        {
            const int drawn = pixels[size_t(kScreen - 1 - y) * kScreen + size_t(x)][0];
            ink += drawn != 0;
            mismatches += std::abs(drawn - int(expected[size_t(y) * kScreen + size_t(x)])) > 1;
        }
    EXPECT_GT(ink, 50);
    EXPECT_EQ(mismatches, 0);
    DestroyUIObjects();
    DestroyFont(font);
}

// The frame runs through the hook table: the slots and hooks the registry filled update, build and
// draw; a device event drops every canvas's batches, which the next frame builds again.
TEST_F(CanvasOverlayGLES, FrameHooksDrawAndDeviceEventsReleaseBatches)
{
    PlayerLoopCallback* entries = GetPlayerLoopCallbacks().entries;
    for (int entry : {int(kLoopCanvasUpdate), int(kLoopCanvasUpdateAgain), int(kHookCanvasWorldPass), int(kHookCanvasWillRender),
                      int(kHookOverlayCanvases)})
        ASSERT_NE(entries[entry], nullptr) << entry;
    UI::Canvas* canvas = OverlayCanvas("Canvas");
    Image(ObjectOf(canvas), 0, 0, 32, 32, White(), ColorRGBAf(0, 1, 0, 1));
    const auto frame = [&] {
        entries[kLoopCanvasUpdate]();
        entries[kHookCanvasWorldPass]();
        entries[kHookCanvasWillRender]();
        Device().Clear(kGfxClearAll, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
        SetRenderStepDisplay(0);
        entries[kHookOverlayCanvases]();
    };
    frame();
    EXPECT_TRUE(Near(ReadOne(16, 16), 0, 255, 0));
    EXPECT_FLOAT_EQ(g_SharedPassContext->properties.GetFloatAt(
                        g_SharedPassContext->properties.FindPropertyIndex(UI::GetGUIZTestModeName(), kShaderPropFloat)),
                    UI::kGUIZTestModeOverlay);

    EngineCallbackTable::Instance().gfxDeviceEventCallbacks().Invoke(int32_t(0));
    EXPECT_EQ(canvas->GetBatchData().m_VertexBuffer, nullptr);
    EXPECT_TRUE(canvas->GetBatchData().m_Batches.empty());
    EXPECT_TRUE(canvas->IsDirty(UI::Canvas::RebuildBatches));
    frame();
    EXPECT_TRUE(Near(ReadOne(16, 16), 0, 255, 0));
}

// What an observer is told of the overlays' passes, properties and draws, replayed on the cleared
// device, draws the frame's pixels again: two textures (each sub-batch's sheet) in overlapping images.
TEST_F(CanvasOverlayGLES, OverlayObserverSeesEnoughToReplayTheFrame)
{
    struct Recorder : UI::CanvasOverlayDrawObserver
    {
        struct Step
        {
            Material* material = nullptr; // a pass set; else a sheet or a draw
            int pass = 0;
            const ShaderPropertySheet* sheet = nullptr;
            GfxBuffer* indexBuffer = nullptr;
            VertexStreamSource stream{};
            DrawBuffersRange range{};
            VertexDeclaration* declaration = nullptr;
            uint32_t channels = 0;
        };
        void OverlayPassSet(Material& material, int passIndex, const ShaderPassContext&) override
        {
            steps.push_back(Step{&material, passIndex});
        }
        void OverlayPropertiesApplied(const ShaderPropertySheet& sheet) override { steps.push_back(Step{nullptr, 0, &sheet}); }
        void OverlayDrawn(GfxBuffer* indexBuffer, const VertexStreamSource& stream, const DrawBuffersRange& range,
                          VertexDeclaration* declaration, const ChannelAssigns& channels) override
        {
            steps.push_back(Step{nullptr, 0, nullptr, indexBuffer, stream, range, declaration, channels.channelMask});
            ++draws;
        }
        std::vector<Step> steps;
        int draws = 0;
    } recorder;

    UI::Canvas* canvas = OverlayCanvas("Canvas");
    Image(ObjectOf(canvas), 0, 0, 32, 32, MakeTexture(1, 1, {ColorRGBAf(1, 0, 0, 1)}));
    Image(ObjectOf(canvas), 16, 16, 48, 48, MakeTexture(1, 1, {ColorRGBAf(0, 1, 0, 1)}));
    UI::SetCanvasOverlayDrawObserver(&recorder);
    Frame();
    UI::SetCanvasOverlayDrawObserver(nullptr);
    const std::vector<Pixel> drawn = Read(0, 0, kScreen, kScreen);
    EXPECT_EQ(recorder.draws, canvas->GetBatchData().m_UsedDrawEntryCount);

    Device().Clear(kGfxClearAll, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
    for (const Recorder::Step& step : recorder.steps)
    {
        if (step.material != nullptr)
            ASSERT_NE(step.material->SetPass(step.pass, *g_SharedPassContext, 0), nullptr);
        else if (step.sheet != nullptr)
            Device().ApplyShaderProperties(*step.sheet);
        else
            Device().DrawBuffers(step.indexBuffer, &step.stream, 1, &step.range, 1, step.declaration, ChannelAssigns{step.channels});
    }
    EXPECT_TRUE(Near(ReadOne(8, 8), 255, 0, 0));
    EXPECT_TRUE(Near(ReadOne(40, 40), 0, 255, 0));
    EXPECT_TRUE(Read(0, 0, kScreen, kScreen) == drawn);
}

// A canvas whose group alpha is 0 builds no batches; a canvas for display 1 is not drawn on display 0.
TEST_F(CanvasOverlayGLES, InvisibleCanvasesDrawNothing)
{
    UI::Canvas* faded = MakeObject("Faded", nullptr, {"Canvas", "CanvasGroup"})->GetComponent<UI::Canvas>();
    faded->SetStoredRenderMode(UI::ScreenSpaceOverlay);
    Image(ObjectOf(faded), 0, 0, 32, 32, White());
    UI::Canvas* other = OverlayCanvas("Other display");
    other->SetStoredTargetDisplay(1);
    Image(ObjectOf(other), 32, 32, 64, 64, White());
    ObjectOf(faded)->GetComponent<UI::CanvasGroup>()->SetAlpha(0.0f);
    Frame();
    EXPECT_TRUE(faded->GetBatchData().m_Batches.empty());
    other->FinishBatchJobs(); // nothing drew it, so nothing waited for its jobs
    EXPECT_FALSE(other->GetBatchData().m_Batches.empty());
    EXPECT_TRUE(Near(ReadOne(16, 16), 0, 0, 0));
    EXPECT_TRUE(Near(ReadOne(48, 48), 0, 0, 0));
}

// The same canvas drawn on the GLES device and behind the threaded client over it: behind the thread
// the canvas's geometry job is scheduled by the render thread and writes the back-end's buffers, and
// the frame reads back the same bytes.
TEST_F(CanvasOverlayGLES, ACanvasBehindTheThreadedClientDrawsTheSameBytes)
{
    UI::Canvas* canvas = OverlayCanvas("Canvas");
    Image(ObjectOf(canvas), 8, 8, 24, 24, White(), ColorRGBAf(1, 0, 0, 1));
    Image(ObjectOf(canvas), 32, 32, 48, 48,
          MakeTexture(2, 2, {ColorRGBAf(1, 0, 0, 1), ColorRGBAf(0, 1, 0, 1), ColorRGBAf(0, 0, 1, 1), ColorRGBAf(1, 1, 0, 1)}));
    const auto frame = [] {
        GfxDevice& device = GetGfxDevice();
        UI::CanvasRegistry::UpdateRects();
        UI::CanvasRegistry::AlignCameraCanvases();
        UI::CanvasRegistry::WillRenderCanvases();
        device.Clear(kGfxClearAll, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
        UI::CanvasRegistry::RenderOverlays(0);
        std::vector<Pixel> pixels(kScreen * kScreen);
        EXPECT_TRUE(device.CaptureScreenshot(0, 0, kScreen, kScreen, pixels[0].data()));
        return pixels;
    };
    const std::vector<Pixel> direct = frame();
    EXPECT_TRUE(Near(direct[16 * kScreen + 16], 255, 0, 0));
    // The batches, their buffers and the formats' declarations are the GLES device's: dropped before
    // the client takes over, as for a new device.
    EngineCallbackTable::Instance().gfxDeviceEventCallbacks().Invoke(int32_t(0));
    GetMeshVertexFormatManager().ClearDeclarationCaches();
    GfxDeviceClient* client = CreateClientOverGfxDevice(&Device(), true);
    SetGfxDevice(client);
    const std::vector<Pixel> threaded = frame();
    EXPECT_TRUE(client->GetWorker()->HasThread());
    EXPECT_FALSE(canvas->GetBatchData().m_Batches.empty()) << "built again, through the client";
    EXPECT_EQ(std::memcmp(direct.data(), threaded.data(), direct.size() * sizeof(Pixel)), 0);
    client->Finish();
}
