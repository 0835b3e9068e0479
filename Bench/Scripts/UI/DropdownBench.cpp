// The dropdown and the control factory against the engine work they are made of:
// - opening a dropdown of 50 options (the list copy, one row per option, the fade's start) against
//   instantiating the same template once and its row 50 times, setting each row's text directly
//   (goal: within 1.5x);
// - building a dropdown with the factory against instantiating an already built one (goal: within 3x,
//   the price of making the components one by one).
#include <benchmark/benchmark.h>

#include <string>

#include "Bench/Scripts/UI/UiBenchRuntime.h"
#include "Runtime/Vortan/ScriptingWrappers.h"
#include "Scripts/EngineApi/Canvas.h"
#include "Scripts/EngineApi/Transform.h"
#include "Scripts/UI/Controls/Dropdown.h"
#include "Scripts/UI/Controls/StandardControlFactory.h"

namespace UiDropdownBench
{
using namespace TavixEngine::UI;
using TavixEngine::GameObject;
using TavixEngine::Object;
using TavixEngine::Transform;

constexpr const char* kImage = "UiDropdownBench.dll";
constexpr int kOptions = 50;

// A canvas holding a factory-built dropdown of 50 options, made once.
struct Stage
{
    GameObject* canvas = nullptr;
    Dropdown* dropdown = nullptr;
};

Stage& TheStage()
{
    static Stage s_Stage = [] {
        UiBench::StartUiBenchRuntime(kImage);
        Stage stage;
        ::GameObject* canvas = UiBench::NewUiObject(nullptr);
        AddComponentByName(canvas, "Canvas", nullptr);
        stage.canvas = static_cast<GameObject*>(GetScriptingObjectForNative(canvas));
        GameObject* root = StandardControlFactory::MakeDropdown(StandardControlFactory::Resources());
        StandardControlFactory::AttachUnder(root, stage.canvas);
        stage.dropdown = root->GetComponentOfType<Dropdown>();
        stage.dropdown->RemoveAllOptions();
        for (int i = 0; i < kOptions; ++i)
            stage.dropdown->get_options()->Add(VortanNew<OptionEntry>(System::String::New(("Option " + std::to_string(i)).c_str())));
        stage.dropdown->RefreshCaption();
        return stage;
    }();
    return s_Stage;
}

// What an opening leaves, removed outside the timing.
void DropOpenedList(Dropdown* dropdown)
{
    Object::DestroyImmediate(dropdown->listObject, false);
    Object::DestroyImmediate(dropdown->blocker, false);
    dropdown->listObject = nullptr;
    dropdown->blocker = nullptr;
    dropdown->rows->Clear();
}

void BM_OpenDropdownOfFifty(benchmark::State& state)
{
    Dropdown* dropdown = TheStage().dropdown;
    for (auto _ : state)
    {
        dropdown->OpenList();
        state.PauseTiming();
        const bool opened = dropdown->rows->get_Count() == kOptions;
        DropOpenedList(dropdown);
        state.ResumeTiming();
        if (!opened)
        {
            state.SkipWithError("the list did not open with every option");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kOptions);
}
BENCHMARK(BM_OpenDropdownOfFifty)->Unit(benchmark::kMicrosecond);

void BM_InstantiateTemplateAndFiftyRows(benchmark::State& state)
{
    Dropdown* dropdown = TheStage().dropdown;
    dropdown->OpenList(); // prepares the template once, as the first opening does
    DropOpenedList(dropdown);
    GameObject* templateObject = dropdown->get_listTemplate()->get_gameObject();
    Transform* templateParent = templateObject->get_transform()->GetParent();
    for (auto _ : state)
    {
        templateObject->SetActive(true);
        GameObject* list = Object::Instantiate<GameObject>(templateObject);
        list->get_transform()->SetParent(templateParent, false);
        templateObject->SetActive(false);
        ListRow* item = list->GetComponentInChildren<ListRow>(true);
        Transform* content = item->rowRect->GetParent();
        for (int i = 0; i < kOptions; ++i)
        {
            ListRow* row = Object::Instantiate<ListRow>(item);
            row->rowRect->SetParent(content, false);
            row->rowText->SetContent(dropdown->get_options()->get_Item(i)->get_label());
        }
        state.PauseTiming();
        Object::DestroyImmediate(list, false);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kOptions);
}
BENCHMARK(BM_InstantiateTemplateAndFiftyRows)->Unit(benchmark::kMicrosecond);

void BM_MakeDropdown(benchmark::State& state)
{
    TheStage();
    const StandardControlFactory::Resources none;
    for (auto _ : state)
    {
        GameObject* made = StandardControlFactory::MakeDropdown(none);
        state.PauseTiming();
        Object::DestroyImmediate(made, false);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_MakeDropdown)->Unit(benchmark::kMicrosecond);

void BM_InstantiateBuiltDropdown(benchmark::State& state)
{
    TheStage();
    static GameObject* const s_Built = StandardControlFactory::MakeDropdown(StandardControlFactory::Resources());
    for (auto _ : state)
    {
        GameObject* copy = Object::Instantiate<GameObject>(s_Built);
        state.PauseTiming();
        Object::DestroyImmediate(copy, false);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_InstantiateBuiltDropdown)->Unit(benchmark::kMicrosecond);
} // namespace UiDropdownBench
