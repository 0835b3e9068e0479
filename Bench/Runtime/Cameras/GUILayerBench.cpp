/*
 * Both benchmarks create their own 256 x 256 device and build the same GUILayerScene on it, so
 * neither depends on what the other left behind. The first renders through GUILayer and also makes
 * a hit test; the second collects the rectangles, depths and property sheets from the same
 * elements once, sorts them, and times nothing but the draw calls. The scene keeps a reference to
 * the device, so the device scope must be declared before the scene and checked for null before
 * the scene is built.
 */
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Bench/Common/BenchGLESDevice.h"
#include "Bench/Common/BenchGUITextureScope.h"
#include "Bench/Common/BenchGameObjects.h"
#include "Bench/Common/BenchShaders.h"
#include "Runtime/Cameras/Camera.h"
#include "Runtime/GfxDevice/DeviceMatrixState.h"
#include "Runtime/Cameras/GUIElementSet.h"
#include "Runtime/Cameras/GUILayer.h"
#include "Runtime/Cameras/GUITexture.h"
#include "Runtime/Cameras/GUITextureDrawing.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/ScriptMapper.h"
#include "Runtime/Materials/ShaderPassContext.h"
#include "Runtime/Meshes/MeshVertexFormat.h"
#include "Runtime/Objects/GameObjectCreation.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Platform/iOS/ScreenManagerIPhone.h"
#include "Runtime/Textures/ScreenManager.h"
#include "Runtime/Textures/Texture2D.h"

// A GUI layer of 1,000 GUI textures (the sort by depth, one hit test and the draws) against the same
// DrawGUITexture calls issued directly with the same rectangles, borders, tints and sheets. Each run
// ends with glFinish.
namespace
{
constexpr int kElements = 1000;
constexpr int kScreen = 256;
// 1,000 elements in rows of 40 make 25 rows, so the grid fills the screen's width but only 25/40
// of its height.
constexpr int kGridSide = 40;
constexpr int kBorder = 2;

// The texture colour is multiplied by the vertex colour, which is how an element's tint and its
// 0.5 alpha reach the screen.
const char* const kProgram = "#version 300 es\n#ifdef VERTEX\nin highp vec4 in_POSITION0;\nin lowp vec4 in_COLOR0;\n"
                             "in mediump vec2 in_TEXCOORD0;\nuniform highp mat4 glstate_matrix_mvp;\nout lowp vec4 color;\n"
                             "out mediump vec2 uv;\nvoid main(){ gl_Position = glstate_matrix_mvp * in_POSITION0; color = in_COLOR0; "
                             "uv = in_TEXCOORD0; }\n#endif\n#ifdef FRAGMENT\nuniform lowp sampler2D _MainTex;\nin lowp vec4 color;\n"
                             "in mediump vec2 uv;\nout lowp vec4 c;\nvoid main(){ c = texture(_MainTex, uv) * color; }\n#endif\n";
const char* const kDescription =
    R"({"name": "Hidden/Internal-GUITexture", "properties": [{"name": "_MainTex", "type": "Texture", "default": "white"}],
        "subShaders": [{"passes": [{"name": "P", "state": {"zTest": 8, "zWrite": 0, "culling": 0}, "program": "gui.glsl"}]}]})";

// The device, the GUI texture shader found by name, a camera with a GUI layer over the whole
// 256 x 256 screen and the elements on a grid, their depths shuffled.
class GUILayerScene
{
public:
    // The device pointer is dereferenced here, so the caller must have checked it. The GUI scope
    // with its shader is constructed before the body creates the elements and, as a member, is
    // destroyed after the destructor's body has freed them.
    explicit GUILayerScene(BenchGLESDevice& scope) : device(*scope.device), gui(kScreen, BenchLoadShader(kDescription, kProgram))
    {
        texture = NewObject<Texture2D>();
        texture->InitTexture(16, 16, kTexFormatRGBA32, 0);
        texture->Apply(false, false);

        GameObject* cameraObject = CreateGameObjectWithComponents("Bench Camera", {"Transform", "Camera", "GUILayer"});
        cameraObject->Activate();
        objects.push_back(cameraObject);
        camera = cameraObject->GetComponent<Camera>();
        layer = cameraObject->GetComponent<GUILayer>();
        RenderSurfaceBase* const colour[1] = {device.GetBackBufferColorSurface()};
        // The camera draws straight into the back buffer's surfaces. This comes before
        // GetPixelRect below, which then reads the rectangle for that target.
        camera->SetTargetBuffers(nullptr, 1, colour, device.GetBackBufferDepthSurface(), nullptr);
        for (int i = 0; i < kElements; ++i)
        {
            GameObject* object = CreateGameObjectWithComponents("Bench Element", {"Transform", "GUITexture"});
            // Positions are fractions of the screen, taken at the centre of a grid cell: element 0
            // is at (0.0125, 0.0125) and element 41 at (0.0375, 0.0375).
            const float x = (float(i % kGridSide) + 0.5f) / kGridSide;
            const float y = (float(i / kGridSide) + 0.5f) / kGridSide;
            Transform* transform = object->FindTransform();
            // 7919 and 1,000 share no factor, so the products modulo 1,000 give each depth from 0
            // to 999 exactly once: 0, 919, 838, 757 and so on. The layer has real sorting to do,
            // and with no ties the draw order is fully determined.
            transform->SetLocalPositionNotify(Vector3f(x, y, float((i * 7919) % kElements)));
            // The scale, 2/40 = 0.05 of the screen or 12.8 pixels, is twice the grid step, so
            // neighbouring elements overlap.
            transform->SetLocalScale(Vector3f(2.0f / kGridSide, 2.0f / kGridSide, 1.0f));
            GUITexture* element = object->GetComponent<GUITexture>();
            element->SetBorders(kBorder, kBorder, kBorder, kBorder);
            element->SetColor(ColorRGBAf(1.0f, 1.0f, 1.0f, 0.5f));
            element->SetTexture(texture);
            object->Activate();
            objects.push_back(object);
            elements.push_back(element);
        }
        // Applies the queued activations to the element set now, so that the first timed iteration
        // does not pay for them.
        GetGUIElementSet()->ApplyPendingChanges();
        pixelRect = camera->GetPixelRect();
        device.SetViewport(RectInt{0, 0, kScreen, kScreen});
    }
    ~GUILayerScene()
    {
        // The elements are freed and their removal from the set is applied before the texture they
        // point to is destroyed.
        FreeBenchGameObjects(objects);
        if (GUIElementSet* set = GetGUIElementSet())
            set->ApplyPendingChanges();
        DestroyAndFreeObject(texture);
    }

    GfxDevice& device;
    BenchGUITextureScope gui;
    Texture2D* texture = nullptr;
    Camera* camera = nullptr;
    GUILayer* layer = nullptr;
    Rectf pixelRect;
    std::vector<GameObject*> objects;
    std::vector<GUITexture*> elements;
};

void BM_GUILayer1000Textures(benchmark::State& state)
{
    BenchGLESDevice scope(kScreen);
    if (scope.device == nullptr)
    {
        state.SkipWithError("no device");
        return;
    }
    GUILayerScene scene(scope);
    GUIElement* hit = nullptr;
    for (auto _ : state)
    {
        // The mask has all its bits set, so no element is left out because of its layer.
        RenderGUILayer(scene.layer, ~0u, *g_SharedPassContext, scene.pixelRect);
        // The point is at 100/256, about 0.39 of the way across and up, which is inside the grid.
        // A null result therefore means that the elements are not where they should be, and the
        // check after the loop turns it into an error.
        hit = scene.layer->HitTest(Vector3f(100.0f, 100.0f, 0.0f));
        benchmark::DoNotOptimize(hit);
        scope.device->GetApi().glFinish();
    }
    if (hit == nullptr)
        state.SkipWithError("the hit test found no element");
}
BENCHMARK(BM_GUILayer1000Textures)->Unit(benchmark::kMillisecond);

// The draws the layer makes, in its order, called directly: no set, no sort, no hit test, one
// projection for all.
void BM_Direct1000GUITextureDraws(benchmark::State& state)
{
    BenchGLESDevice scope(kScreen);
    if (scope.device == nullptr)
    {
        state.SkipWithError("no device");
        return;
    }
    GUILayerScene scene(scope);
    struct Draw
    {
        Rectf rect;
        float z;
        const ShaderPropertySheet* sheet;
    };
    std::vector<Draw> draws;
    const float h = scene.pixelRect.height;
    for (GUITexture* element : scene.elements)
    {
        // GetScreenRect measures y from the bottom, while the draws take it from the top, so the
        // rectangle is flipped: with h = 256, a rectangle at y = 10 with height 20 moves to 256 -
        // 30 = 226.
        const Rectf r = element->GetScreenRect(scene.pixelRect);
        draws.push_back(Draw{Rectf(r.x, h - (r.y + r.height), r.width, r.height),
                             element->GetGameObjectPtr()->FindTransform()->GetLocalPosition().z, element->GetPropertySheet()});
    }
    // Ascending depth, the order in which the layer draws. std::sort does not keep the order of
    // equal items, but the depths are distinct, so the result is the same on each run.
    std::sort(draws.begin(), draws.end(), [](const Draw& a, const Draw& b) { return a.z < b.z; });
    const ColorRGBA32 color = ColorRGBA32::FromFloatColor(ColorRGBAf(1.0f, 1.0f, 1.0f, 0.5f));
    // The rectangle starts at y = h and has a height of -h, so y runs downwards to match the
    // flipped rectangles above.
    LoadPixelMatrix(Rectf(0.0f, h, scene.pixelRect.width, -h), scene.device, true);
    for (auto _ : state)
    {
        for (const Draw& draw : draws)
            DrawGUITexture(draw.rect, scene.texture, Rectf(0.0f, 0.0f, 1.0f, 1.0f), kBorder, kBorder, kBorder, kBorder, color, 1.0f,
                           nullptr, -1, draw.sheet);
        scope.device->GetApi().glFinish();
    }
}
BENCHMARK(BM_Direct1000GUITextureDraws)->Unit(benchmark::kMillisecond);
} // namespace
