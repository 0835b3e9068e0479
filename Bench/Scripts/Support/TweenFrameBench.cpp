// Running tweens against plain code doing the same work:
// - 1,000 linear position tweens on 1,000 objects, one frame of Update dispatch per iteration, against
//   one behaviour that eases the same 1,000 positions with the same curve in a plain loop and writes
//   the same transforms (goal: within 2x per frame);
// - 1,000 tweens created in one frame and disposed of (destroyed at the frame's end), against adding
//   and destroying 1,000 script components with the tween component's engine messages (Awake, a
//   Start coroutine, the three updates, OnEnable, OnDisable, OnDestroy; goal: within 2x), and against
//   1,000 empty script components (no goal: the engine wakes, schedules and registers nothing for them).
#include <benchmark/benchmark.h>

#include <vector>

#include "Bench/Common/BenchScriptStage.h"
#include "Platform/ScriptRuntime/VortanCoroutine.h"
#include "Scripts/EngineApi/EngineApi.h"
#include "Scripts/EngineApi/InputApi.h"
#include "Scripts/Support/ScriptImage.h"
#include "Scripts/Support/Tween/Tweener.h"

namespace TweenFrameBench
{
constexpr int kObjects = 1000;
constexpr float kLongDuration = 1000.0f; // never finishes while measured

// The floor: one behaviour easing every position itself.
class PlainMovers : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(PlainMovers, TavixEngine::VortanBehaviour)

public:
    void Update()
    {
        const float t = elapsed / kLongDuration;
        for (int32_t i = 0; i < transforms->Length(); ++i)
        {
            const TavixEngine::Vector3 start = starts->Data()[i];
            const TavixEngine::Vector3 end(start.x + 3.0f, start.y, start.z);
            const float x = Support::EaseCurves::Linear(start.x, end.x, t);
            const float y = Support::EaseCurves::Linear(start.y, end.y, t);
            const float z = Support::EaseCurves::Linear(start.z, end.z, t);
            transforms->Data()[i]->set_position(TavixEngine::Vector3(x, y, z));
        }
        elapsed += TavixEngine::Time::get_deltaTime();
    }
    System::ArrayOf<TavixEngine::Transform*>* transforms = nullptr;
    System::ArrayOf<TavixEngine::Vector3>* starts = nullptr;
    float elapsed = 0.0f;
};

// An empty script component: what adding and destroying one costs.
class Plain : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(Plain, TavixEngine::VortanBehaviour)
};

// A script component with the messages a tween component has, each doing nothing: what the engine's
// side of adding and destroying a tween costs.
class PlainWithMessages : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(PlainWithMessages, TavixEngine::VortanBehaviour)

public:
    void Awake() {}
    VortanCoroutine Start() { co_return; }
    void Update() {}
    void FixedUpdate() {}
    void LateUpdate() {}
    void OnEnable() {}
    void OnDisable() {}
    void OnDestroy() {}
};
} // namespace TweenFrameBench

using namespace TweenFrameBench;

VORTAN_CLASS_BEGIN(PlainMovers, "TweenFrameBench.dll", "TweenFrameBench", "PlainMovers", kVortanTypeAttrPublic)
    VORTAN_METHOD(Update, kVortanMethodAttrPrivate);
    VORTAN_FIELD(transforms, kVortanFieldAttrPublic);
    VORTAN_FIELD(starts, kVortanFieldAttrPublic);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(Plain, "TweenFrameBench.dll", "TweenFrameBench", "Plain", kVortanTypeAttrPublic)
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(PlainWithMessages, "TweenFrameBench.dll", "TweenFrameBench", "PlainWithMessages", kVortanTypeAttrPublic)
    VORTAN_METHOD(Awake, kVortanMethodAttrPrivate);
    VORTAN_METHOD(Start, kVortanMethodAttrPrivate);
    VORTAN_METHOD(Update, kVortanMethodAttrPrivate);
    VORTAN_METHOD(FixedUpdate, kVortanMethodAttrPrivate);
    VORTAN_METHOD(LateUpdate, kVortanMethodAttrPrivate);
    VORTAN_METHOD(OnEnable, kVortanMethodAttrPrivate);
    VORTAN_METHOD(OnDisable, kVortanMethodAttrPrivate);
    VORTAN_METHOD(OnDestroy, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

namespace
{
BenchScriptStage& TheStage()
{
    (void)PlainMovers::StaticClass();
    (void)Plain::StaticClass();
    (void)PlainWithMessages::StaticClass();
    return TheBenchScriptStage({Support::kImage, "TweenFrameBench.dll"});
}

// Static data: the collector keeps the objects reachable between iterations.
System::Collections::Generic::List<TavixEngine::GameObject*>* g_Objects = nullptr;

void MakeObjects()
{
    g_Objects = System::Collections::Generic::List<TavixEngine::GameObject*>::New();
    for (int i = 0; i < kObjects; ++i)
    {
        auto* object = VortanNew<TavixEngine::GameObject>(System::String::New("Moved"));
        object->get_transform()->set_position(TavixEngine::Vector3(static_cast<float>(i), 0.0f, 0.0f));
        g_Objects->Add(object);
    }
}

void DestroyObjects()
{
    for (TavixEngine::GameObject* object : *g_Objects)
        TavixEngine::Object::DestroyImmediate(object, false);
    g_Objects = nullptr;
    Support::Tweener::PendingTables()->Clear();
}

System::Collections::Hashtable* MoveTable(float x)
{
    auto* table = VortanNew<System::Collections::Hashtable>();
    table->Add(System::String::New(Support::KeyPosition), VortanBoxValue(TavixEngine::Vector3(x + 3.0f, 0.0f, 0.0f)));
    table->Add(System::String::New(Support::KeyDuration), VortanBoxValue(kLongDuration));
    table->Add(System::String::New(Support::KeyEaseCurve), System::String::New("linear"));
    return table;
}

void BM_TweenFrames(benchmark::State& state)
{
    BenchScriptStage& stage = TheStage();
    MakeObjects();
    for (int i = 0; i < kObjects; ++i)
        Support::Tweener::TweenPositionTo(g_Objects->get_Item(i), MoveTable(static_cast<float>(i)));
    stage.Frame(); // the tweens start
    for (auto _ : state)
        stage.Frame();
    DestroyObjects();
    stage.Frame();
}
BENCHMARK(BM_TweenFrames)->Unit(benchmark::kMicrosecond);

void BM_PlainLoopFrames(benchmark::State& state)
{
    BenchScriptStage& stage = TheStage();
    MakeObjects();
    auto* holder = VortanNew<TavixEngine::GameObject>(System::String::New("Plain"));
    PlainMovers* movers = holder->AddComponentOfType<PlainMovers>();
    movers->transforms = System::ArrayOf<TavixEngine::Transform*>::New(kObjects);
    movers->starts = System::ArrayOf<TavixEngine::Vector3>::New(kObjects);
    for (int i = 0; i < kObjects; ++i)
    {
        movers->transforms->Data()[i] = g_Objects->get_Item(i)->get_transform();
        movers->starts->Data()[i] = movers->transforms->Data()[i]->get_position();
    }
    stage.Frame();
    for (auto _ : state)
        stage.Frame();
    TavixEngine::Object::DestroyImmediate(holder, false);
    DestroyObjects();
    stage.Frame();
}
BENCHMARK(BM_PlainLoopFrames)->Unit(benchmark::kMicrosecond);

void BM_TweensCreatedAndDisposed(benchmark::State& state)
{
    BenchScriptStage& stage = TheStage();
    MakeObjects();
    for (auto _ : state)
    {
        for (int i = 0; i < kObjects; ++i)
            Support::Tweener::TweenPositionTo(g_Objects->get_Item(i), MoveTable(static_cast<float>(i)));
        for (TavixEngine::GameObject* object : *g_Objects)
            Support::Tweener::StopAllOn(object);
        stage.Frame();
    }
    DestroyObjects();
}
BENCHMARK(BM_TweensCreatedAndDisposed)->Unit(benchmark::kMillisecond);

void BM_PlainComponentsAddedAndDestroyed(benchmark::State& state)
{
    BenchScriptStage& stage = TheStage();
    MakeObjects();
    for (auto _ : state)
    {
        for (TavixEngine::GameObject* object : *g_Objects)
            object->AddComponentOfType<Plain>();
        for (TavixEngine::GameObject* object : *g_Objects)
            TavixEngine::Object::DestroyZeroDelay(object->GetComponentOfType<Plain>());
        stage.Frame();
    }
    DestroyObjects();
}
BENCHMARK(BM_PlainComponentsAddedAndDestroyed)->Unit(benchmark::kMillisecond);

void BM_MessageComponentsAddedAndDestroyed(benchmark::State& state)
{
    BenchScriptStage& stage = TheStage();
    MakeObjects();
    for (auto _ : state)
    {
        for (TavixEngine::GameObject* object : *g_Objects)
            object->AddComponentOfType<PlainWithMessages>();
        for (TavixEngine::GameObject* object : *g_Objects)
            TavixEngine::Object::DestroyZeroDelay(object->GetComponentOfType<PlainWithMessages>());
        stage.Frame();
    }
    DestroyObjects();
}
BENCHMARK(BM_MessageComponentsAddedAndDestroyed)->Unit(benchmark::kMillisecond);
} // namespace
