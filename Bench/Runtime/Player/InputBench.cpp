#include <benchmark/benchmark.h>

#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

#include "Runtime/Player/Startup/ClassRegistrationList.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/TransformChangeDispatch.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/InputEvents/InputEventQueue.h"
#include "Runtime/Player/Input/InputManager.h"

namespace
{
void EnsureObjectModel()
{
    if (TransformChangeDispatch::Get() != nullptr)
        return;
    RegisterAllNativeClasses();
    GetTypeRegistry().InitializeAllTypes();
    GetTypeRegistry().CallInitializeCallbacks();
}

constexpr int kEventsPerFrame = 10;

InputEvent MouseEvent(int i)
{
    InputEvent event(0);
    event.type = InputEvent::kMouseDrag;
    event.mousePosition = Vector2f(static_cast<float>(i), 1.0f);
    return event;
}

// One frame of the event queue in steady state: the frame's events pushed, then the queue emptied.
void BM_InputEventQueue_PushAndClearPerFrame(benchmark::State& state)
{
    InputEventQueue queue;
    for (auto _ : state)
    {
        for (int i = 0; i < kEventsPerFrame; ++i)
            queue.Push(MouseEvent(i));
        benchmark::DoNotOptimize(queue.At(kEventsPerFrame - 1));
        queue.Clear();
    }
    state.SetItemsProcessed(state.iterations() * kEventsPerFrame);
}
BENCHMARK(BM_InputEventQueue_PushAndClearPerFrame);

void BM_StdDeque_PushAndClearPerFrame(benchmark::State& state)
{
    std::deque<InputEvent> queue;
    for (auto _ : state)
    {
        for (int i = 0; i < kEventsPerFrame; ++i)
            queue.push_back(MouseEvent(i));
        benchmark::DoNotOptimize(&queue[kEventsPerFrame - 1]);
        queue.clear();
    }
    state.SetItemsProcessed(state.iterations() * kEventsPerFrame);
}
BENCHMARK(BM_StdDeque_PushAndClearPerFrame);

// Every distinct name of the default axes, asked once each.
const std::vector<std::string>& DefaultAxisNames()
{
    static const std::vector<std::string> s_Names = {"Horizontal", "Vertical", "Fire1", "Fire2", "Fire3", "Jump",
                                                     "Mouse X", "Mouse Y", "Mouse ScrollWheel", "Submit", "Cancel"};
    return s_Names;
}

void BM_InputManager_GetAxisOverDefaultAxes(benchmark::State& state)
{
    EnsureObjectModel();
    InputManager* input = NewObject<InputManager>();
    input->SetKeyState(275, true);
    input->ProcessInput(0.02f);
    const std::vector<std::string>& names = DefaultAxisNames();
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (const std::string& name : names)
            sum += input->GetAxis(name);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(names.size()));
    DestroyAndFreeObject(input);
}
BENCHMARK(BM_InputManager_GetAxisOverDefaultAxes);

void BM_UnorderedMap_LookupOverDefaultAxes(benchmark::State& state)
{
    std::unordered_map<std::string, float> values;
    for (const std::string& name : DefaultAxisNames())
        values.emplace(name, 0.06f);
    const std::vector<std::string>& names = DefaultAxisNames();
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (const std::string& name : names)
            sum += values.find(name)->second;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(names.size()));
}
BENCHMARK(BM_UnorderedMap_LookupOverDefaultAxes);
} // namespace
