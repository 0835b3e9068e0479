// The graphic raycaster and the image's nine-slice mesh against plain work on the same rectangles:
// - a cast of the graphic raycaster over 500 graphics of one overlay canvas, against a loop of
//   RectTransformUtility.RectangleContainsScreenPoint over the same rectangles and a sort of the hits
//   by depth (goal: within 1.5x);
// - rebuilding 200 nine-slice images, against 200 base-quad graphics of the same rectangles
//   (goal: within 2x, the price of nine quads).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "Bench/Scripts/UI/UiBenchRuntime.h"
#include "Platform/ScriptRuntime/VortanApi.h"
#include "Platform/ScriptRuntime/VortanCollector.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectCreation.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Platform/iOS/ScreenManagerIPhone.h"
#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Textures/ScreenManager.h"
#include "Runtime/Textures/Sprite.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasRegistry.h"
#include "Runtime/Vortan/ScriptingApi.h"
#include "Runtime/Vortan/ScriptingWrappers.h"
#include "Scripts/EngineApi/RectTransformUtility.h"
#include "Scripts/UI/Core/GraphicRaycaster.h"
#include "Scripts/UI/Core/Image.h"

namespace UiImageBench
{
using namespace TavixEngine::UI;
namespace EventSystems = TavixEngine::EventSystems;
template <class T>
using List = System::Collections::Generic::List<T>;

constexpr const char* kImage = "UiImageBench.dll";
constexpr int kScreenWidth = 800;
constexpr int kScreenHeight = 600;
constexpr int kColumns = 25;
constexpr int kRows = 20; // 500 graphics, 40 units square, 30 apart: neighbours overlap
constexpr float kCell = 40.0f;
// Smaller than kCell, so neighbours share a strip 40 - 30 = 10 units wide and a point there hits
// more than one graphic.
constexpr float kStride = 30.0f;
constexpr int kSlicedImages = 200;
// Points cast per pass: over four, two, one and no graphics.
const TavixEngine::Vector2 kPoints[] = {{400.0f, 300.0f}, {412.0f, 290.0f}, {397.0f, 322.0f}, {5.0f, 5.0f}};

// Changes nothing of Graphic's drawing but the flag set in its constructor, so it stands for the
// cheapest graphic in both comparisons.
class BenchPlainQuad : public Graphic
{
    VORTAN_CLASS(BenchPlainQuad, Graphic)

public:
    BenchPlainQuad() { useLegacyMeshFill = false; }
};

using UiBench::AddScript;
using UiBench::NewUiObject;

::GameObject* NewOverlayCanvas()
{
    // Both scenes come through here, so the screen manager is made only when there is none yet.
    if (GetScreenManagerPtr() == nullptr)
        InitScreenManager();
    // Set before DrawCanvases updates the canvas rectangles. The points in kPoints are screen
    // positions on this 800 x 600 screen.
    ScreenManagerIPhone::SetScreenSize(kScreenWidth, kScreenHeight);
    ::GameObject* canvas = NewUiObject(nullptr);
    auto* native = static_cast<::UI::Canvas*>(AddComponentByName(canvas, "Canvas", nullptr));
    // An overlay canvas has no camera, which is why the plain rectangle tests pass a null one.
    native->SetStoredRenderMode(::UI::ScreenSpaceOverlay);
    return canvas;
}

// Makes one graphic of the given script class under the canvas. Returns null if the script cannot
// be added. Callers then leave it out of their lists, and the benchmarks notice the short count
// before timing.
template <class Drawable>
Drawable* NewDrawable(::GameObject* canvas, TavixEngine::Vector2 position, TavixEngine::Vector2 size)
{
    ::GameObject* object = NewUiObject(canvas);
    AddComponentByName(object, "CanvasRenderer", nullptr);
    auto* drawable = static_cast<Drawable*>(AddScript(object, Drawable::StaticClass()));
    if (drawable == nullptr)
        return nullptr;
    auto* rect = VortanAs<TavixEngine::RectTransform>(drawable->get_transform());
    rect->set_sizeDelta(size);
    rect->set_anchoredPosition(position);
    return drawable;
}

// Numbers the canvases' graphics as a drawn frame does.
void DrawCanvases()
{
    // Runs once a scene is complete: pending rebuilds first, then the canvas rectangles, then the
    // pass before rendering. Graphics added afterwards would need another call.
    CanvasRebuildQueue::GetInstance()->RunRebuildLoop();
    ::UI::CanvasRegistry::UpdateRects();
    ::UI::CanvasRegistry::WillRenderCanvases();
}

// Shared by the cast and the plain tests, so both work on the same rectangles. It holds managed
// references and is therefore allocated as traced memory.
struct CastScene
{
    GraphicRaycaster* raycaster = nullptr;
    EventSystems::PointerEventRecord* record = nullptr;
    EventSystems::HitList* results = nullptr;
    List<BenchPlainQuad*>* graphics = nullptr;
};

CastScene& TheCastScene()
{
    static CastScene* s_Scene = [] {
        UiBench::StartUiBenchRuntime(kImage);
        auto* scene = static_cast<CastScene*>(VortanCollectorAllocateTraced(sizeof(CastScene)));
        new (scene) CastScene();
        ::GameObject* canvas = NewOverlayCanvas();
        scene->graphics = List<BenchPlainQuad*>::New();
        for (int row = 0; row < kRows; ++row)
            for (int column = 0; column < kColumns; ++column)
            {
                // Centres the grid on the canvas: columns run from (0 - 12) * 30 = -360 to 360,
                // rows from (0 - 9.5) * 30 = -285 to 285. The division is by 2.0f because integer
                // division would turn 9.5 into 9 and shift the rows.
                const TavixEngine::Vector2 at((static_cast<float>(column) - (kColumns - 1) / 2.0f) * kStride,
                                              (static_cast<float>(row) - (kRows - 1) / 2.0f) * kStride);
                if (auto* graphic = NewDrawable<BenchPlainQuad>(canvas, at, TavixEngine::Vector2(kCell, kCell)))
                    scene->graphics->Add(graphic);
            }
        // Goes on the canvas object itself, not on one of the graphics.
        scene->raycaster = static_cast<GraphicRaycaster*>(AddScript(canvas, GraphicRaycaster::StaticClass()));
        scene->record = VortanNew<EventSystems::PointerEventRecord>(nullptr);
        scene->results = EventSystems::HitList::New();
        // Must follow the creation of all the graphics, since the plain tests read the depths it
        // assigns.
        DrawCanvases();
        return scene;
    }();
    return *s_Scene;
}

void BM_GraphicRaycasterFiveHundred(benchmark::State& state)
{
    CastScene& scene = TheCastScene();
    // A single missing graphic would make the two benchmarks' work and the item rate wrong, so the
    // count has to be exactly 500.
    if (scene.raycaster == nullptr || scene.graphics->get_Count() != kColumns * kRows)
    {
        state.SkipWithError("the graphics could not be made");
        return;
    }
    int64_t hits = 0;
    for (auto _ : state)
    {
        for (const TavixEngine::Vector2& point : kPoints)
        {
            // Emptied for each point, so the count added below belongs to that point alone.
            scene.results->Clear();
            scene.record->screenPoint = point;
            scene.raycaster->CastPointer(scene.record, scene.results);
            hits += scene.results->get_Count();
        }
    }
    // One of the points is meant to miss, but a run without a single hit would measure no hit
    // handling or sorting.
    if (hits == 0)
        state.SkipWithError("nothing was hit");
    // A pass covers all of kPoints, so this is the sum over the points. Comparing it with the same
    // counter of the plain tests shows whether both found the same graphics.
    state.counters["hits/pass"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
    // One item is one graphic tested against one point: 25 * 20 * 4 = 2,000 per pass.
    state.SetItemsProcessed(state.iterations() * kColumns * kRows * static_cast<int64_t>(std::size(kPoints)));
}
BENCHMARK(BM_GraphicRaycasterFiveHundred)->Unit(benchmark::kMicrosecond);

// The same rectangles tested one by one, the hits ordered topmost first.
void BM_PlainRectangleTestsFiveHundred(benchmark::State& state)
{
    CastScene& scene = TheCastScene();
    std::vector<TavixEngine::RectTransform*> rects;
    std::vector<int32_t> depths;
    for (BenchPlainQuad* graphic : *scene.graphics)
    {
        // The rectangles and depths are collected before timing and share an index: entry i of
        // both belongs to the same graphic.
        rects.push_back(graphic->GetRectTransform());
        depths.push_back(graphic->GetDepth());
    }
    // Declared outside the loop so that clearing it keeps its capacity and later passes need not
    // allocate.
    std::vector<int32_t> hit;
    int64_t hits = 0;
    for (auto _ : state)
    {
        for (const TavixEngine::Vector2& point : kPoints)
        {
            hit.clear();
            for (size_t i = 0; i < rects.size(); ++i)
                if (TavixEngine::RectTransformUtility::RectangleContainsScreenPoint(rects[i], point, nullptr))
                    hit.push_back(depths[i]);
            // Descending, so the topmost graphic comes first: depths 3, 12, 7 become 12, 7, 3.
            std::sort(hit.begin(), hit.end(), [](int32_t a, int32_t b) { return a > b; });
            hits += static_cast<int64_t>(hit.size());
        }
    }
    state.counters["hits/pass"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * kColumns * kRows * static_cast<int64_t>(std::size(kPoints)));
}
BENCHMARK(BM_PlainRectangleTestsFiveHundred)->Unit(benchmark::kMicrosecond);

// Two lists of the same length over the same rectangles. Both hold Graphic pointers, so RebuildAll
// can run either.
struct RebuildScene
{
    List<Graphic*>* sliced = nullptr;
    List<Graphic*>* plain = nullptr;
};

// A 32 x 32 sprite with a 4-pixel border on a texture of its own.
TavixEngine::Sprite* BorderedSprite()
{
    ::Texture2D* texture = NewObject<::Texture2D>();
    texture->InitTexture(32, 32, kTexFormatRGBA32, 0);
    ::Sprite* sprite = NewObject<::Sprite>();
    sprite->SetRect(Rectf(0.0f, 0.0f, 32.0f, 32.0f));
    // Four pixels on each side leave a centre of 32 - 8 = 24 pixels, so all nine parts of the
    // sprite have an area.
    sprite->SetBorder(Vector4f(4.0f, 4.0f, 4.0f, 4.0f));
    sprite->GetRenderData().texture = PPtr<::Texture2D>(texture->GetInstanceID());
    // The same area as the sprite's own rectangle: the whole texture is used and nothing is
    // trimmed.
    sprite->GetRenderData().textureRect = Rectf(0.0f, 0.0f, 32.0f, 32.0f);
    return static_cast<TavixEngine::Sprite*>(GetScriptingObjectForNative(sprite));
}

RebuildScene& TheRebuildScene()
{
    static RebuildScene* s_Scene = [] {
        UiBench::StartUiBenchRuntime(kImage);
        auto* scene = static_cast<RebuildScene*>(VortanCollectorAllocateTraced(sizeof(RebuildScene)));
        new (scene) RebuildScene();
        scene->sliced = List<Graphic*>::New();
        scene->plain = List<Graphic*>::New();
        ::GameObject* canvas = NewOverlayCanvas();
        TavixEngine::Sprite* sprite = BorderedSprite();
        for (int i = 0; i < kSlicedImages; ++i)
        {
            // Twenty per row, so 200 images fill ten rows. Image 47 is in column 7 of row 2, at
            // (210 - 300, 60 - 150) = (-90, -90).
            const TavixEngine::Vector2 at(static_cast<float>(i % 20) * 30.0f - 300.0f, static_cast<float>(i / 20) * 30.0f - 150.0f);
            // Sizes vary from 28 to 34 by 20 to 24, so the rectangles are not all alike. Image 47
            // measures 28 + 5 = 33 by 20 + 2 = 22.
            const TavixEngine::Vector2 size(28.0f + static_cast<float>(i % 7), 20.0f + static_cast<float>(i % 5));
            if (Image* image = NewDrawable<Image>(canvas, at, size))
            {
                image->SetBaseSprite(sprite);
                image->SetDrawMode(ImageDrawMode::DrawNineSlice);
                scene->sliced->Add(image);
            }
            // Same position and size as the image above, so the two runs differ only in the mesh
            // they build.
            if (BenchPlainQuad* quad = NewDrawable<BenchPlainQuad>(canvas, at, size))
                scene->plain->Add(quad);
        }
        // Also works off the rebuilds queued while the scene was made, which would otherwise fall
        // into the first timed loop.
        DrawCanvases();
        return scene;
    }();
    return *s_Scene;
}

// The common body of both rebuild benchmarks. The queue is one shared instance that handles
// whatever is pending, so only the graphics of the given list are marked before each run.
void RebuildAll(benchmark::State& state, List<Graphic*>* graphics)
{
    if (graphics->get_Count() != kSlicedImages)
    {
        state.SkipWithError("the graphics could not be made");
        return;
    }
    CanvasRebuildQueue* queue = CanvasRebuildQueue::GetInstance();
    // The byte total does not stop with the timer: anything allocated while marking in the paused
    // part counts towards bytes/loop too.
    const size_t before = VortanApiGCGetTotalAllocatedBytes();
    for (auto _ : state)
    {
        state.PauseTiming();
        // A rebuild uses up the marks, so every pass has to set them again. Without them the queue
        // would have nothing to do.
        for (Graphic* graphic : *graphics)
            graphic->MarkVerticesDirty();
        state.ResumeTiming();
        queue->RunRebuildLoop();
    }
    state.counters["bytes/loop"] =
        static_cast<double>(VortanApiGCGetTotalAllocatedBytes() - before) / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * kSlicedImages);
}

void BM_RebuildTwoHundredNineSliceImages(benchmark::State& state)
{
    // Whichever rebuild benchmark runs first builds the scene with both lists. That happens before
    // the timed loop starts.
    RebuildAll(state, TheRebuildScene().sliced);
}
BENCHMARK(BM_RebuildTwoHundredNineSliceImages)->Unit(benchmark::kMicrosecond);

void BM_RebuildTwoHundredBaseQuads(benchmark::State& state)
{
    RebuildAll(state, TheRebuildScene().plain);
}
BENCHMARK(BM_RebuildTwoHundredBaseQuads)->Unit(benchmark::kMicrosecond);
} // namespace UiImageBench

using namespace UiImageBench;

VORTAN_CLASS_BEGIN(BenchPlainQuad, UiImageBench::kImage, "UiImageBench", "BenchPlainQuad", kVortanTypeAttrPublic)
VORTAN_CLASS_END()
