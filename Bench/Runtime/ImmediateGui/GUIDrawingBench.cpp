/*
 * Times GUI drawing and text measuring in pairs, setting an engine path against more direct calls
 * for the same rectangles and texts. The drawing runs open a GL device, build a GUIScene on it for
 * shaders, texture and pixel projection, prepare texts and styles outside the timed loop, then
 * issue their draws. The measuring runs need only the font and style held by Labels. Teardown
 * follows dependency: GUI state and cached text generators go before the font, and the scene
 * before the device. The two sides of a pair must keep equal counts, rectangles, texts and styles,
 * or their figures stop being comparable.
 */
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "Bench/Common/BenchGLESDevice.h"
#include "Bench/Common/BenchShaders.h"
#include "Bench/Runtime/Text/TextBenchSupport.h"
#include "Runtime/Cameras/GUITextureDrawing.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/ImmediateGui/GUIDrawingResources.h"
#include "Runtime/ImmediateGui/GUIState.h"
#include "Runtime/ImmediateGui/GUIStyleDrawing.h"
#include "Runtime/ImmediateGui/IMGUIModule.h"
#include "Runtime/InputEvents/InputEvent.h"
#include "Runtime/Textures/ImmediateDrawing.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/ParsedShader.h"
#include "Runtime/Materials/ScriptMapper.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Materials/ShaderPassContext.h"
#include "Runtime/Materials/ShaderSourceBuilder.h"
#include "Runtime/Meshes/MeshVertexFormat.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Serialization/MemoryCacheReader.h"
#include "Runtime/Serialization/MemoryCacheWriter.h"
#include "Runtime/Serialization/TransferBackendDefinitions.h"
#include "Runtime/Text/TextLayout.h"
#include "Runtime/Text/TextMeshGenerator.h"
#include "Bench/Runtime/Vortan/BenchScriptClasses.h"
#include "Platform/ScriptRuntime/VortanApi.h"
#include "Runtime/Vortan/VortanManager.h"
#include "Scripts/EngineApi/Event.h"
#include "Scripts/EngineApi/GUI.h"

// 1,000 nine-sliced GUI textures through DrawGUITexture against the same nine quads each through the
// device's immediate mode with the same material pass; the repaint of 200 labelled buttons against
// the same DrawGUITexture calls and text mesh draws issued directly; measuring 1,000 labels (CalcSize)
// against the text generator cache lookups alone; a script GUI pass of 100 labels (a layout and a
// repaint event through BeginGUI, the labels and EndGUI) against the engine's label drawing called
// directly for the same events. Each draw run ends with glFinish.
namespace
{
// Serves both as the rectangle count of the nine-slice runs and as the number of texts in Labels,
// so changing it alters both pairs.
constexpr int kDraws = 1000;
constexpr int kBorder = 4;

// One source holds both stages, and VERTEX or FRAGMENT selects the half to compile. The version
// directive has to stay on the first line, as GLSL ES requires. The three vertex inputs match what
// the immediate-mode loop supplies: position, colour and one texture coordinate.
const char* const kProgram = "#version 300 es\n#ifdef VERTEX\nin highp vec4 in_POSITION0;\nin lowp vec4 in_COLOR0;\n"
                             "in mediump vec2 in_TEXCOORD0;\nuniform highp mat4 glstate_matrix_mvp;\nout lowp vec4 color;\n"
                             "out mediump vec2 uv;\nvoid main(){ gl_Position = glstate_matrix_mvp * in_POSITION0; color = in_COLOR0; "
                             "uv = in_TEXCOORD0; }\n#endif\n#ifdef FRAGMENT\nuniform lowp sampler2D _MainTex;\nin lowp vec4 color;\n"
                             "in mediump vec2 uv;\nout lowp vec4 c;\nvoid main(){ c = texture(_MainTex, uv) * color; }\n#endif\n";
// The name is pasted into the JSON without escaping, so it must hold no quotes or backslashes. The
// "gui.glsl" entry is only a label here, because MakeShader hands over kProgram as the source
// text.
std::string Description(const char* name)
{
    return std::string(R"({"name": ")") + name +
           R"(", "properties": [{"name": "_MainTex", "type": "Texture", "default": "white"}, {"name": "_Color", "type": "Color", "default": [1, 1, 1, 1]}],
        "subShaders": [{"passes": [{"name": "P", "state": {"zTest": 8, "zWrite": 0, "culling": 0}, "program": "gui.glsl"}]}]})";
}

// The same simple program under each GUI shader name: the figures compare call paths, not shaders.
Shader* MakeShader(const char* name)
{
    return BenchLoadShader(Description(name), kProgram);
}

// The device, the pass context, the GUI texture shader found by name and a 16 x 16 texture, with a
// pixel projection over a 256 x 256 viewport.
class GUIScene
{
public:
    // Keeps a reference to the scope's device, so the scope must hold a non-null device and
    // outlive the scene. Callers test the pointer first and declare the scope before the scene,
    // which makes C++ destroy the scene first.
    explicit GUIScene(BenchGLESDevice& scope) : device(*scope.device)
    {
        CreateSharedPassContext();
        StaticMeshVertexFormat::ResolveAll();
        mapper = NewObject<ScriptMapper>();
        // All three shaders are registered before the mapper is put in its manager slot, so a
        // lookup by name through that slot finds the full set.
        for (const char* name : {"Hidden/Internal-GUITexture", "Hidden/Internal-GUITextureClip", "Hidden/Internal-GUITextureClipText"})
        {
            shaders.push_back(MakeShader(name));
            mapper->AddShader(shaders.back()->GetInstanceID(), shaders.back()->GetName());
        }
        SetManagerBySlot(kScriptMapperSlot, mapper);
        texture = NewObject<Texture2D>();
        // BM_ImmediateNineSliceQuads relies on this width and height of 16 when it turns the
        // border into texture coordinates; change the two together.
        texture->InitTexture(16, 16, kTexFormatRGBA32, 0);
        texture->Apply(false, false);
        device.SetViewport(RectInt{0, 0, 256, 256});
        Matrix4x4f projection;
        // Bottom is 256 and top is 0, so y grows downwards as in GUI rectangles: pixel (0, 0)
        // lands at the top left of the viewport and (256, 256) at the bottom right.
        projection.SetOrtho(0.0f, 256.0f, 256.0f, 0.0f, -1.0f, 100.0f);
        device.SetProjectionMatrix(projection);
        device.SetViewMatrix(Matrix4x4f::identity);
    }
    ~GUIScene()
    {
        // These objects come from global getters and not from members, yet they are freed here,
        // ahead of the shaders, so that no material is left referring to a freed shader. Null
        // entries are skipped.
        for (Object* object : {static_cast<Object*>(GetGUITextureMaterial()), static_cast<Object*>(GetGUIBlendMaterial()),
                               static_cast<Object*>(GetGUIClipTextMaterial()), static_cast<Object*>(GetGUIClipTexture())})
            if (object != nullptr)
                DestroyAndFreeObject(object);
        // The slot is emptied before the mapper is freed, so it never holds a dangling pointer.
        SetManagerBySlot(kScriptMapperSlot, nullptr);
        DestroyAndFreeObject(texture);
        DestroyAndFreeObject(mapper);
        for (Shader* shader : shaders)
            DestroyAndFreeObject(shader);
        DestroySharedPassContext();
    }

    // Lays rectangles out in overlapping rows of 20, each 10 pixels right of the last and each row
    // 4 pixels lower. Index 21 gives x 10, y 4. The last of 1,000, index 999, gives x 190, y 196
    // and so ends at (230, 220), still inside the 256 x 256 viewport.
    static Rectf RectOf(int i) { return Rectf(float(i % 20) * 10.0f, float(i / 20) * 4.0f, 40.0f, 24.0f); }

    GfxDevice& device;
    std::vector<Shader*> shaders;
    ScriptMapper* mapper = nullptr;
    Texture2D* texture = nullptr;
};

void BM_DrawGUITextureNineSlice(benchmark::State& state)
{
    BenchGLESDevice scope;
    if (scope.device == nullptr)
    {
        // SkipWithError only marks the run as failed and does not leave the function, so the
        // return is needed to avoid building a scene on a null device.
        state.SkipWithError("no device");
        return;
    }
    GUIScene scene(scope);
    for (auto _ : state)
    {
        for (int i = 0; i < kDraws; ++i)
            DrawGUITexture(GUIScene::RectOf(i), scene.texture, kBorder, kBorder, kBorder, kBorder, ColorRGBA32::white, nullptr, -1);
        // glFinish blocks until the GL has completed the commands issued so far. Without it the
        // loop could time little more than the queuing of draws, and the cost of one iteration
        // could spill into the next.
        scope.device->GetApi().glFinish();
    }
}
BENCHMARK(BM_DrawGUITextureNineSlice)->Unit(benchmark::kMillisecond);

// The same nine quads per rectangle through immediate mode, the material's pass set once per rectangle.
void BM_ImmediateNineSliceQuads(benchmark::State& state)
{
    BenchGLESDevice scope;
    if (scope.device == nullptr)
    {
        state.SkipWithError("no device");
        return;
    }
    GUIScene scene(scope);
    Material* material = GetGUITextureMaterial();
    // The texture is set once, outside the timed loop, since every rectangle uses the same one;
    // only the pass is repeated.
    SetGUITextureProperty(*material, scene.texture);
    GfxDevice& device = scene.device;
    // The border as a fraction of the 16-texel texture: 4 / 16 = 0.25, which makes the cuts in us
    // 0, 0.25, 0.75 and 1.
    const float t = kBorder / 16.0f;
    for (auto _ : state)
    {
        for (int i = 0; i < kDraws; ++i)
        {
            const Rectf r = GUIScene::RectOf(i);
            // Four cuts bound three columns. For rectangle 0 they are 0, 4, 36 and 40, so the
            // outer columns stay 4 pixels wide and the middle one takes the rest. This needs a
            // width of at least twice the border.
            const float xs[4] = {r.x, r.x + kBorder, r.x + r.width - kBorder, r.x + r.width};
            // Runs from the bottom edge upwards, 24, 20, 4 and 0 for rectangle 0, while the same
            // index into us rises from 0 to 1. Texture coordinate 0 therefore falls on the
            // rectangle's lower edge in a projection where y points down.
            const float ys[4] = {r.y + r.height, r.y + r.height - kBorder, r.y + kBorder, r.y};
            const float us[4] = {0.0f, t, 1.0f - t, 1.0f};
            // SetPass returns a pointer to the channel mask, or null, which is turned into an
            // empty mask below. The mask has to be known before ImmediateBegin, which takes the
            // channels.
            const int32_t* mask = material->SetPass(0, *g_SharedPassContext);
            ChannelAssigns channels;
            channels.channelMask = mask != nullptr ? uint32_t(*mask) : 0u;
            device.ImmediateBegin(kPrimitiveQuads, &channels);
            // Each cell sends its corners in order round its edge, as a quad needs. Cell (0, 0) of
            // rectangle 0 gives (0, 24), (0, 20), (4, 20) and (4, 24). Nine cells make 36
            // vertices, and colour and texture coordinate come before the vertex they belong to.
            for (int row = 0; row < 3; ++row)
                for (int column = 0; column < 3; ++column)
                    for (auto [dx, dy] : {std::pair{0, 0}, {0, 1}, {1, 1}, {1, 0}})
                    {
                        device.ImmediateColor(1.0f, 1.0f, 1.0f, 1.0f);
                        device.ImmediateTexCoordAll(us[column + dx], us[row + dy], 0.0f);
                        device.ImmediateVertex(xs[column + dx], ys[row + dy], 0.0f);
                    }
            device.ImmediateEnd();
        }
        scope.device->GetApi().glFinish();
    }
}
BENCHMARK(BM_ImmediateNineSliceQuads)->Unit(benchmark::kMillisecond);

constexpr int kButtons = 200;

// 200 buttons with labels in one repaint of a GUI state.
void BM_RepaintButtons(benchmark::State& state)
{
    BenchGLESDevice scope;
    if (scope.device == nullptr)
    {
        state.SkipWithError("no device");
        return;
    }
    GUIScene scene(scope);
    TextBench::EnsureObjectModel();
    TextRendering::Font* font = TextBench::NewDynamicFont();
    InitializeIMGUI();
    GUIStyle style;
    // The style refers to its texture and font by instance ID and not by pointer, so both objects
    // must stay alive while the style is drawn.
    style.m_Normal.m_Background = scene.texture->GetInstanceID();
    style.m_Normal.m_TextColor = ColorRGBAf(1, 1, 1, 1);
    style.m_Border = RectOffset{kBorder, kBorder, kBorder, kBorder};
    style.m_Font = font->GetInstanceID();
    // BM_DirectButtonDraws passes the same 4 to GetTextMeshGenerator; the two values must change
    // together for the labels to be laid out alike.
    style.m_Alignment = 4;
    std::vector<std::vector<uint16_t>> texts;
    for (int i = 0; i < kButtons; ++i)
    {
        const std::string text = "Button " + std::to_string(i);
        // Widens each char to one 16-bit unit, which is correct because the text is plain ASCII.
        // "Button 7" becomes 8 units with no terminator, so the length is handed over separately.
        texts.emplace_back(text.begin(), text.end());
    }
    GUIState& gui = *GetGUIState(0);
    BehaviourGUIState owner;
    for (auto _ : state)
    {
        // Set anew in each iteration, so that a repaint does not depend on what the previous pass
        // left in the event. The clip stack is opened outside BeginOnGUI and closed after
        // EndOnGUI, which keeps the two nested.
        gui.event->type = kEventRepaint;
        gui.clipStack.Begin(*gui.event);
        BeginOnGUI(gui, &owner);
        for (int i = 0; i < kButtons; ++i)
        {
            GUIContentNative content;
            // Points straight into the prepared vector, so texts must not change while the buttons
            // are drawn.
            content.text = texts[size_t(i)].data();
            content.textLength = int32_t(texts[size_t(i)].size());
            DoButton(gui, GUIScene::RectOf(i), content, style);
        }
        EndOnGUI(gui);
        gui.clipStack.End(*gui.event);
        scope.device->GetApi().glFinish();
    }
    CleanupIMGUI();
    TextRendering::FlushTextMeshGenerators();
    TextBench::DestroyFont(font);
}
BENCHMARK(BM_RepaintButtons)->Unit(benchmark::kMillisecond);

// The same backgrounds through DrawGUITexture and the same cached text meshes drawn directly.
void BM_DirectButtonDraws(benchmark::State& state)
{
    BenchGLESDevice scope;
    if (scope.device == nullptr)
    {
        state.SkipWithError("no device");
        return;
    }
    GUIScene scene(scope);
    TextBench::EnsureObjectModel();
    TextRendering::Font* font = TextBench::NewDynamicFont();
    std::vector<TextRendering::TextMeshGenerator*> generators;
    for (int i = 0; i < kButtons; ++i)
    {
        const std::string text = "Button " + std::to_string(i);
        const std::vector<uint16_t> units(text.begin(), text.end());
        // Looked up once, outside the timed loop, and the raw pointers are reused by each
        // iteration. They must therefore not be flushed until the loop has ended.
        generators.push_back(TextRendering::GetTextMeshGenerator(units.data(), int(units.size()), font, 4, TextRendering::kTextAlignFromAnchor,
                                                                 true, true, ColorRGBA32::white, 0, 0.0f, 16.0f, 1.0f, 1.0f, 0));
    }
    Material* blend = GetGUIBlendMaterial();
    Material* text = GetGUIClipTextMaterial();
    // One assignment serves all the labels, because they share a single font and so its texture.
    text->SetTexture(ShaderPropertyID("_MainTex"), PPtr<Texture>(font->GetTexture()));
    GfxDevice& device = scene.device;
    for (auto _ : state)
    {
        for (int i = 0; i < kButtons; ++i)
        {
            const Rectf r = GUIScene::RectOf(i);
            DrawGUITexture(r, scene.texture, kBorder, kBorder, kBorder, kBorder, ColorRGBA32::white, blend, -1);
            Mesh* mesh = generators[size_t(i)]->GetMesh();
            // Without a mesh only the label is left out; the background has already been drawn.
            if (mesh == nullptr)
                continue;
            Matrix4x4f origin;
            const Vector2f at = TextRendering::TextOrigin(*generators[size_t(i)], r);
            origin.SetTranslate(Vector3f(at.x, at.y, 0.0f));
            // The text mesh is placed by moving the view and not by changing its vertices. The
            // view goes back to identity after the draw, because the next background is given in
            // plain pixel coordinates.
            device.SetViewMatrix(origin);
            // The text pass is set again for each button, since the background drawn in between
            // uses the blend material.
            const int32_t* mask = text->SetPass(0, *g_SharedPassContext);
            ChannelAssigns channels;
            channels.channelMask = mask != nullptr ? uint32_t(*mask) : 0u;
            DrawTextMesh(channels, *mesh);
            device.SetViewMatrix(Matrix4x4f::identity);
        }
        scope.device->GetApi().glFinish();
    }
    TextRendering::FlushTextMeshGenerators();
    TextBench::DestroyFont(font);
}
BENCHMARK(BM_DirectButtonDraws)->Unit(benchmark::kMillisecond);

// Fixture for the two measuring runs: 1,000 distinct texts, "Label 0" to "Label 999", with one
// font and a style that names it. No GL device is opened. Sharing it guarantees that both runs
// work on the same strings.
struct Labels
{
    Labels()
    {
        TextBench::EnsureObjectModel();
        font = TextBench::NewDynamicFont();
        for (int i = 0; i < kDraws; ++i)
        {
            const std::string text = "Label " + std::to_string(i);
            texts.emplace_back(text.begin(), text.end());
        }
        style.m_Font = font->GetInstanceID();
    }
    ~Labels()
    {
        TextRendering::FlushTextMeshGenerators();
        TextBench::DestroyFont(font);
    }
    TextRendering::Font* font = nullptr;
    std::vector<std::vector<uint16_t>> texts;
    GUIStyle style;
};

void BM_GUIStyleCalcSize(benchmark::State& state)
{
    Labels labels;
    for (auto _ : state)
    {
        for (const std::vector<uint16_t>& text : labels.texts)
        {
            GUIContentNative content;
            content.text = text.data();
            content.textLength = int32_t(text.size());
            // DoNotOptimize keeps the compiler from dropping a call whose result is otherwise
            // unused.
            benchmark::DoNotOptimize(labels.style.CalcSize(content));
        }
    }
}
BENCHMARK(BM_GUIStyleCalcSize)->Unit(benchmark::kMicrosecond);

// The lookups CalcSize makes, with the arguments it passes.
void BM_TextGeneratorLookups(benchmark::State& state)
{
    Labels labels;
    for (auto _ : state)
    {
        for (const std::vector<uint16_t>& text : labels.texts)
            benchmark::DoNotOptimize(TextRendering::GetTextMeshGenerator(
                text.data(), int(text.size()), labels.font, 0, TextRendering::kTextAlignFromAnchor, true, true, ColorRGBA32(0, 0, 0, 255),
                0, 0.0f, 16.0f, 1.0f, 1.0f, 0));
    }
}
BENCHMARK(BM_TextGeneratorLookups)->Unit(benchmark::kMicrosecond);
} // namespace

constexpr int kScriptLabels = 100;

// The labels' texts and style, kept where the collector sees them.
struct ScriptLabels
{
    // Both pointers must be set before Run is called, and contents must hold at least
    // kScriptLabels entries. The benchmark clears them at its end, so nothing here keeps the
    // script objects reachable.
    static inline TavixEngine::GUIStyle* style = nullptr;
    static inline System::ArrayOf<TavixEngine::GUIContent*>* contents = nullptr;

    // Callback given to IMGUIModule::DoGUI, called for each event. It takes its input from the
    // static members and ignores its argument; the null result reports that no exception was
    // raised.
    static ScriptingException* Run(void*)
    {
        System::ArrayOf<TavixEngine::GUIContent*>& all = *contents;
        for (int i = 0; i < kScriptLabels; ++i)
        {
            const Rectf r = GUIScene::RectOf(i);
            TavixEngine::GUI::Label(TavixEngine::Rect(r.x, r.y, r.width, r.height), all[i], style);
        }
        return nullptr;
    }
};

// One layout and one repaint event of a behaviour's GUI pass, as the module runs it (the master event
// made current, the script side's BeginGUI and EndGUI around the labels).
void BM_ScriptGUIPassLabels(benchmark::State& state)
{
    BenchGLESDevice scope;
    if (scope.device == nullptr)
    {
        state.SkipWithError("no device");
        return;
    }
    GUIScene scene(scope);
    TextBench::EnsureObjectModel();
    BehaviourBench::StartBenchScriptRuntime();
    // The benchmark library may call this function several times while it settles on an iteration
    // count. The manager is created only when none exists and is not destroyed here, so later
    // calls reuse it.
    if (GetVortanManager() == nullptr)
    {
        VortanManager* manager = NewObject<VortanManager>();
        manager->GetAssemblyNames() = {"TavixEngine.dll"};
        manager->OnAfterLoad(0);
    }
    TextRendering::Font* font = TextBench::NewDynamicFont();
    InitializeIMGUI();
    ScriptLabels::style = VortanNew<TavixEngine::GUIStyle>();
    // The script style wraps a native one; text colour and font are written directly to that
    // native object, which the script labels then draw with.
    GUIStyle& native = *static_cast<GUIStyle*>(ScriptLabels::style->m_NativePtr);
    native.m_Normal.m_TextColor = ColorRGBAf(1, 1, 1, 1);
    native.m_Font = font->GetInstanceID();
    ScriptLabels::contents = System::ArrayOf<TavixEngine::GUIContent*>::New(kScriptLabels);
    for (int i = 0; i < kScriptLabels; ++i)
        ScriptLabels::contents->Data()[i] = TavixEngine::GUIContent::NewText(System::String::New(("Label " + std::to_string(i)).c_str()));
    GUIState& gui = *GetGUIState(0);
    BehaviourGUIState owner;
    for (auto _ : state)
    {
        TavixEngine::Event::Internal_MakeMasterEventCurrent(0);
        // Layout comes before repaint, as in BM_DirectStyleLabels. One iteration thus handles 2 x
        // 100 = 200 label calls, followed by a single glFinish for both events.
        for (int type : {kEventLayout, kEventRepaint})
        {
            gui.event->type = type;
            PushCurrentDisplay(0);
            IMGUIModule::DoGUI(0, &owner, 0, 0, &ScriptLabels::Run, nullptr, 0);
            PopCurrentDisplay();
        }
        scope.device->GetApi().glFinish();
    }
    ScriptLabels::style = nullptr;
    ScriptLabels::contents = nullptr;
    CleanupIMGUI();
    TextRendering::FlushTextMeshGenerators();
    TextBench::DestroyFont(font);
}
BENCHMARK(BM_ScriptGUIPassLabels)->Unit(benchmark::kMicrosecond);

// The same labels through the engine's label drawing, with the clip stack and per-call resets of a pass.
void BM_DirectStyleLabels(benchmark::State& state)
{
    BenchGLESDevice scope;
    if (scope.device == nullptr)
    {
        state.SkipWithError("no device");
        return;
    }
    GUIScene scene(scope);
    TextBench::EnsureObjectModel();
    TextRendering::Font* font = TextBench::NewDynamicFont();
    InitializeIMGUI();
    GUIStyle style;
    style.m_Normal.m_TextColor = ColorRGBAf(1, 1, 1, 1);
    style.m_Font = font->GetInstanceID();
    std::vector<std::vector<uint16_t>> texts;
    for (int i = 0; i < kScriptLabels; ++i)
    {
        const std::string text = "Label " + std::to_string(i);
        texts.emplace_back(text.begin(), text.end());
    }
    GUIState& gui = *GetGUIState(0);
    BehaviourGUIState owner;
    for (auto _ : state)
    {
        // The steps are written out here in the order of a pass: display pushed, clip stack
        // opened, GUI begun, then the same three undone in reverse. Each has to be paired within
        // the event, or its state would carry over into the next one.
        for (int type : {kEventLayout, kEventRepaint})
        {
            gui.event->type = type;
            PushCurrentDisplay(0);
            gui.clipStack.Begin(*gui.event);
            BeginOnGUI(gui, &owner);
            for (int i = 0; i < kScriptLabels; ++i)
            {
                GUIContentNative content;
                content.text = texts[size_t(i)].data();
                content.textLength = int32_t(texts[size_t(i)].size());
                DoLabel(gui, GUIScene::RectOf(i), content, style);
            }
            EndOnGUI(gui);
            gui.clipStack.End(*gui.event);
            PopCurrentDisplay();
        }
        scope.device->GetApi().glFinish();
    }
    CleanupIMGUI();
    TextRendering::FlushTextMeshGenerators();
    TextBench::DestroyFont(font);
}
BENCHMARK(BM_DirectStyleLabels)->Unit(benchmark::kMicrosecond);
