// The controls against plain C++ doing the same engine work:
// - the automatic neighbour search among 200 enabled selectables laid out in a 20 x 10 grid, against a
//   plain loop over the same candidates that reads their centres through the same transform queries
//   and keeps the best of the same score (goal: within 1.5x);
// - a scroll view's late update gliding a content of 200 laid-out rows under momentum, one frame of
//   the clock per pass, against moving the content's anchored position by the same amount directly
//   (goal: within 2x).
#include <benchmark/benchmark.h>

#include <cmath>
#include <limits>

#include "Bench/Scripts/UI/UiBenchRuntime.h"
#include "Runtime/Foundation/Utilities/TimeSinceStartup.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Vortan/ScriptingWrappers.h"
#include "Scripts/EngineApi/Canvas.h"
#include "Scripts/EngineApi/InputApi.h"
#include "Scripts/EngineApi/Transform.h"
#include "Scripts/UI/Controls/ScrollRect.h"
#include "Scripts/UI/Controls/Selectable.h"
#include "Scripts/UI/Layout/LayoutElement.h"
#include "Scripts/UI/Layout/LayoutFitters.h"
#include "Scripts/UI/Layout/LayoutGroup.h"

namespace UiControlsBench
{
using namespace TavixEngine;
using namespace TavixEngine::UI;
template <class T>
using List = System::Collections::Generic::List<T>;

constexpr const char* kImage = "UiControlsBench.dll";
constexpr int kGridColumns = 20;
constexpr int kGridRows = 10;
constexpr float kCellSize = 40.0f;
constexpr int kScrollRows = 200;
constexpr float kRowHeight = 20.0f;
constexpr float kViewHeight = 300.0f;
constexpr float kGlideSpeed = 600.0f; // content units per second
constexpr double kFrameSeconds = 1.0 / 30.0;

// Shared by every benchmark here and never set back, so time only moves forward from 1.0 however
// often a benchmark is run again.
double g_Clock = 1.0;
double Clock()
{
    return g_Clock;
}

// The UI runtime and a frame clock that each pass moves on by one frame.
TimeManager* StartStage()
{
    // The lambda initialises a function-local static, so the set-up runs once however many
    // benchmarks call in. The clock source goes in before the time manager is made and reset. The
    // reset happens at 1.0 and the first Update at about 1.0333, one frame later.
    static TimeManager* s_Time = [] {
        UiBench::StartUiBenchRuntime(kImage);
        SetTimeSinceStartupSource(&Clock);
        TimeManager* time = NewObject<TimeManager>();
        SetManagerBySlot(kTimeManagerSlot, time);
        time->ResetTime(true);
        g_Clock += kFrameSeconds;
        time->Update();
        return time;
    }();
    return s_Time;
}

void NextFrame(TimeManager* time)
{
    // The clock moves before Update, so the manager sees a step of 1/30 second. With the order
    // swapped, each Update would work from the time of the frame before.
    g_Clock += kFrameSeconds;
    time->Update();
}

RectTransform* RectOf(::GameObject* object)
{
    // The cast is unchecked: the object must carry a rect transform, as those from NewUiObject are
    // taken to.
    return static_cast<RectTransform*>(GetScriptingObjectForNative(object->FindTransform()));
}

// --- Neighbour search ---------------------------------------------------------------------------------
// 200 selectables in a grid on one canvas; the search starts from one near the left middle.
List<Selectable*>* Grid()
{
    static List<Selectable*>* s_Grid = nullptr; // static data: the collector scans it
    if (s_Grid == nullptr)
    {
        StartStage();
        // The list is stored before it is filled. If a control can't be made, the short list stays
        // in the static, later calls return it without trying again, and GridReady turns it down
        // by its count.
        s_Grid = List<Selectable*>::New();
        ::GameObject* canvas = UiBench::NewUiObject(nullptr);
        AddComponentByName(canvas, "Canvas", nullptr);
        for (int row = 0; row < kGridRows; ++row)
            for (int column = 0; column < kGridColumns; ++column)
            {
                ::GameObject* object = UiBench::NewUiObject(canvas);
                auto* control = static_cast<Selectable*>(UiBench::AddScript(object, Selectable::StaticClass()));
                if (control == nullptr)
                    return s_Grid;
                RectTransform* rect = RectOf(object);
                rect->set_sizeDelta(Vector2(kCellSize * 0.75f, kCellSize * 0.75f));
                // Controls are added row by row, so the list index is row * 20 + column: item 102
                // is row 5, column 2, at (80, 200). The size of 30 against a step of 40 leaves
                // gaps between neighbours.
                rect->set_anchoredPosition(Vector2(column * kCellSize, row * kCellSize));
                s_Grid->Add(control);
            }
    }
    return s_Grid;
}

Selectable* SearchOrigin(List<Selectable*>* grid)
{
    // Row 5, column 1, which is item 101; its right-hand neighbour is item 102. The grid must be
    // complete, so callers go through GridReady first.
    return grid->get_Item((kGridRows / 2) * kGridColumns + 1);
}

bool GridReady(benchmark::State& state, List<Selectable*>* grid)
{
    // The grid must hold exactly 200 controls, but the enabled list may hold more, since it isn't
    // limited to this grid. On false the benchmark has already been marked as failed and the
    // caller must return without touching the grid.
    if (grid->get_Count() == kGridColumns * kGridRows && Selectable::get_EnabledSelectables()->get_Count() >= grid->get_Count())
        return true;
    state.SkipWithError("the selectables could not be made");
    return false;
}

void BM_FindNeighbourAmongTwoHundred(benchmark::State& state)
{
    List<Selectable*>* grid = Grid();
    if (!GridReady(state, grid))
        return;
    Selectable* origin = SearchOrigin(grid);
    Selectable* found = nullptr;
    for (auto _ : state)
    {
        found = origin->FindNeighbour(Vector3(1.0f, 0.0f, 0.0f));
        benchmark::DoNotOptimize(found);
    }
    // Checked once after the loop, outside the timing. Item 102 is the expected answer in both
    // benchmarks, so a fast but wrong search is reported as an error and not as a result.
    if (found != grid->get_Item((kGridRows / 2) * kGridColumns + 2))
        state.SkipWithError("the search did not find the right-hand neighbour");
    // One item is one candidate, 200 a pass, counted the same way in the plain loop so that the
    // two rates compare directly.
    state.SetItemsProcessed(state.iterations() * grid->get_Count());
}
BENCHMARK(BM_FindNeighbourAmongTwoHundred)->Unit(benchmark::kMicrosecond);

void BM_PlainNeighbourLoop(benchmark::State& state)
{
    List<Selectable*>* grid = Grid();
    if (!GridReady(state, grid))
        return;
    Selectable* origin = SearchOrigin(grid);
    auto* transforms = List<TavixEngine::Transform*>::New();
    // Collected before the timing starts, so the loop pays for the transform queries and the
    // scoring but not for getting from a control to its transform. The order matches the grid,
    // which lets an index stand for a control.
    for (Selectable* control : *grid)
        transforms->Add(control->get_transform());
    const Vector3 direction(1.0f, 0.0f, 0.0f);
    TavixEngine::Transform* own = origin->get_transform();
    int32_t found = -1;
    for (auto _ : state)
    {
        // Worked out again in each pass, because finding the starting point is part of what one
        // search costs. The point is found in the origin's own space and then taken to world
        // space, where the candidates are compared.
        const Vector3 origin3 = own->TransformPoint(Selectable::PointOnRectEdge(VortanAs<RectTransform>(own), Vector2(1.0f, 0.0f)));
        float bestScore = -std::numeric_limits<float>::infinity();
        found = -1;
        for (int32_t i = 0; i < transforms->get_Count(); ++i)
        {
            TavixEngine::Transform* where = transforms->get_Item(i);
            if (where == own)
                continue;
            // The centre comes from the rect and not from the transform's position, which is the
            // pivot and need not be in the middle.
            const Vector2 middle = static_cast<RectTransform*>(where)->get_rect().GetCenter();
            const Vector3 toward = where->TransformPoint(Vector3(middle.x, middle.y, 0.0f)) - origin3;
            const float along = Vector3::Dot(direction, toward);
            // Drops candidates level with or behind the starting point. It also guards the
            // division below: a candidate exactly at the starting point has a dot product of 0 and
            // never reaches it.
            if (along <= 0.0f)
                continue;
            // Favours candidates that are both near and straight ahead. If the start is 25 units
            // left of the next centre, that one scores 25 / 625 = 0.04; the one a column further
            // scores 65 / 4225, about 0.015, and the one a row up 25 / (625 + 1600), about 0.011.
            const float score = along / toward.GetSqrMagnitude();
            // Strictly greater, so the earliest candidate wins a tie.
            if (score > bestScore)
            {
                bestScore = score;
                found = i;
            }
        }
        benchmark::DoNotOptimize(found);
    }
    if (found != (kGridRows / 2) * kGridColumns + 2)
        state.SkipWithError("the loop did not find the right-hand neighbour");
    state.SetItemsProcessed(state.iterations() * grid->get_Count());
}
BENCHMARK(BM_PlainNeighbourLoop)->Unit(benchmark::kMicrosecond);

// --- Scroll view glide ----------------------------------------------------------------------------------
// A view 300 high over a vertical layout of 200 rows 20 high, laid out once.
ScrollRect* ScrollView()
{
    static ScrollRect* s_Scroll = nullptr;
    if (s_Scroll == nullptr)
    {
        StartStage();
        ::GameObject* canvas = UiBench::NewUiObject(nullptr);
        AddComponentByName(canvas, "Canvas", nullptr);
        ::GameObject* view = UiBench::NewUiObject(canvas);
        RectOf(view)->set_sizeDelta(Vector2(200.0f, kViewHeight));
        ::GameObject* content = UiBench::NewUiObject(view);
        RectTransform* contentRect = RectOf(content);
        // Both anchors sit on the view's top edge and span its width, and the pivot is at the
        // content's top. Height therefore grows downwards, an anchored y of 0 shows the first row,
        // and a rising y glides towards the last.
        contentRect->set_anchorMin(Vector2(0.0f, 1.0f));
        contentRect->set_anchorMax(Vector2(1.0f, 1.0f));
        contentRect->set_pivot(Vector2(0.5f, 1.0f));
        auto* column = static_cast<VerticalLayoutGroup*>(UiBench::AddScript(content, VerticalLayoutGroup::StaticClass()));
        auto* fitter = static_cast<ContentSizeFitter*>(UiBench::AddScript(content, ContentSizeFitter::StaticClass()));
        if (column == nullptr || fitter == nullptr)
            return nullptr;
        // Rows keep their desired height of 20 and the fitter gives the content their sum, 200 *
        // 20 = 4000, which ScrollReady checks for.
        column->SetExpandChildHeight(false);
        fitter->SetFitY(SizeFit::FitDesired);
        for (int i = 0; i < kScrollRows; ++i)
        {
            ::GameObject* row = UiBench::NewUiObject(content);
            auto* element = static_cast<LayoutElement*>(UiBench::AddScript(row, LayoutElement::StaticClass()));
            if (element == nullptr)
                return nullptr;
            element->set_desiredHeight(kRowHeight);
        }
        auto* scroll = static_cast<ScrollRect*>(UiBench::AddScript(view, ScrollRect::StaticClass()));
        if (scroll == nullptr)
            return nullptr;
        scroll->set_contentPart(contentRect);
        scroll->set_scrollsX(false);
        // Lays everything out now, because ScrollReady reads the content's height straight after
        // this returns.
        Canvas::ForceCanvasUpdate();
        // Stored only when the whole view is built. After a failure the static stays null, so the
        // next call starts again with a new canvas.
        s_Scroll = scroll;
    }
    return s_Scroll;
}

// Where a glide starts again from the top, in both loops alike.
constexpr float kRestartAt = kScrollRows * kRowHeight - 2.0f * kViewHeight;

bool ScrollReady(benchmark::State& state, ScrollRect* scroll)
{
    // The exact float comparison works because 4000 and the row heights are whole numbers that a
    // float holds exactly. Any padding or spacing in the layout would fail it.
    if (scroll != nullptr && scroll->get_contentPart()->get_rect().GetHeight() == kScrollRows * kRowHeight)
        return true;
    state.SkipWithError("the scroll view could not be laid out");
    return false;
}

// One frame of the clock a pass, the content moved by the step given; content that glided near its
// end starts again from the top.
template <class MoveOneFrame>
void Glide(benchmark::State& state, MoveOneFrame move)
{
    ScrollRect* scroll = ScrollView();
    if (!ScrollReady(state, scroll))
        return;
    TimeManager* time = StartStage();
    RectTransform* content = scroll->get_contentPart();
    // Both benchmarks share one view, so each run must put the content back at the top first.
    content->set_anchoredPosition(Vector2(0.0f, 0.0f));
    for (auto _ : state)
    {
        NextFrame(time);
        // The limit is 4000 - 2 * 300 = 3400, one view height before the end of the scroll range
        // at 3700, so the glide is never measured against the end of the content. At about 20
        // units a frame a restart comes at most once in some 170 passes.
        if (content->get_anchoredPosition().y > kRestartAt)
            content->set_anchoredPosition(Vector2(0.0f, 0.0f));
        move(scroll, content);
    }
    // The move comes after any restart, so a working glide always ends above 0. Written as a
    // negation, the test also fails on NaN.
    if (!(content->get_anchoredPosition().y > 0.0f))
        state.SkipWithError("the content did not glide");
    state.SetItemsProcessed(state.iterations());
}

void BM_ScrollViewGlideLateUpdate(benchmark::State& state)
{
    Glide(state, [](ScrollRect* scroll, RectTransform*) {
        // Set afresh in each pass, so the decay doesn't build up over the run and every late
        // update starts from 600 units per second, as the plain loop does.
        scroll->SetVelocity(Vector2(0.0f, kGlideSpeed));
        scroll->LateUpdate();
    });
}
BENCHMARK(BM_ScrollViewGlideLateUpdate)->Unit(benchmark::kMicrosecond);

void BM_PlainContentGlide(benchmark::State& state)
{
    const float decay = ScrollRect::kDefaultMomentumDecay;
    Glide(state, [decay](ScrollRect*, RectTransform* content) {
        const float dt = Time::get_unscaledDeltaTime();
        // The decay is the share of speed left after one second, so raising it to dt gives the
        // share left after this frame. The slowed speed, not the starting one, then moves the
        // content.
        const float speed = kGlideSpeed * std::pow(decay, dt);
        const Vector2 at = content->get_anchoredPosition();
        content->set_anchoredPosition(Vector2(at.x, at.y + speed * dt));
    });
}
BENCHMARK(BM_PlainContentGlide)->Unit(benchmark::kMicrosecond);
} // namespace UiControlsBench
