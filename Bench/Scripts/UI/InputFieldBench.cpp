// The input field against the plain work it wraps:
// - typing 1,000 characters one at a time into a one-line field (the rule, the insert, the label
//   refresh with its layout of the whole shown text and its window), against the same inserts and
//   rule checks on a plain UTF-16 string plus one generator populate of the whole text per character
//   (goal: within 1.5x);
// - selecting by drag across a 500-character many-line text, against the position queries for the
//   same points alone: each screen point into the view's space and its character (goal: within 1.3x).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "Bench/Runtime/Text/TextBenchSupport.h"
#include "Bench/Scripts/UI/UiBenchRuntime.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Player/Input/InputManager.h"
#include "Runtime/Vortan/ScriptingWrappers.h"
#include "Scripts/EngineApi/RectTransformUtility.h"
#include "Scripts/UI/Controls/InputField.h"
#include "Scripts/UI/EventSystem/EventRecords.h"

namespace UiInputFieldBench
{
using namespace TavixEngine::UI;
namespace Api = TavixEngine;

constexpr const char* kImage = "UiInputFieldBench.dll";
constexpr int kTypedCharacters = 1000;
constexpr int kDragText = 500;
constexpr int kDragPoints = 100;

// Keys edited in place, as on a platform without an on-screen keyboard.
class BenchField : public InputField
{
    VORTAN_CLASS(BenchField, InputField)

public:
    bool EditsInPlace() { return true; }
};

VORTAN_CLASS_BEGIN(BenchField, kImage, "UiInputFieldBench", "BenchField", kVortanTypeAttrPublic)
    VORTAN_METHOD(EditsInPlace, kVortanMethodHook);
VORTAN_CLASS_END()

template <class T>
T* AddScript(::GameObject* object)
{
    return static_cast<T*>(UiBench::AddScript(object, T::StaticClass()));
}

// A field over a text view of the given size under an overlay canvas, on the package's font, editing
// with a steady caret (no blink routine).
struct FieldScene
{
    BenchField* field = nullptr;
    Text* view = nullptr;
};

FieldScene NewFieldScene(Api::Vector2 size, InputLineMode mode)
{
    static TextRendering::Font* s_Font = nullptr;
    if (s_Font == nullptr)
    {
        UiBench::StartUiBenchRuntime(kImage);
        // The composition string is the input manager's.
        InputManager* input = NewObject<InputManager>();
        input->Reset();
        SetManagerBySlot(kInputManagerSlot, input);
        s_Font = TextBench::NewDynamicFont();
    }
    FieldScene scene;
    ::GameObject* canvas = UiBench::NewUiObject(nullptr);
    AddComponentByName(canvas, "Canvas", nullptr);
    ::GameObject* fieldObject = UiBench::NewUiObject(canvas);
    ::GameObject* viewObject = UiBench::NewUiObject(fieldObject);
    AddComponentByName(viewObject, "CanvasRenderer", nullptr);
    scene.view = AddScript<Text>(viewObject);
    scene.field = AddScript<BenchField>(fieldObject);
    if (scene.view == nullptr || scene.field == nullptr)
        return FieldScene();
    VortanAs<Api::RectTransform>(scene.view->get_transform())->set_sizeDelta(size);
    VortanAs<Api::RectTransform>(scene.field->get_transform())->set_sizeDelta(size);
    scene.view->SetFont(static_cast<Api::Font*>(GetScriptingObjectForNative(s_Font)));
    scene.field->set_textView(scene.view);
    scene.field->set_lineMode(mode);
    scene.field->set_blinkRate(0.0f);
    scene.field->editing = true;
    return scene;
}

char16_t LetterAt(int i)
{
    return static_cast<char16_t>(u'a' + i % 26);
}

bool LetterOrDigit(char16_t c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9');
}

void BM_InputFieldTyping(benchmark::State& state)
{
    FieldScene scene = NewFieldScene(Api::Vector2(300.0f, 30.0f), InputLineMode::OneLine);
    if (scene.field == nullptr)
    {
        state.SkipWithError("the field could not be made");
        return;
    }
    BenchField* field = scene.field;
    field->validation = CharacterRule::RuleLettersDigits;
    for (auto _ : state)
    {
        field->currentText = System::String::Empty();
        field->anchorPos = field->focusPos = 0;
        field->windowStart = field->windowEnd = 0;
        for (int i = 0; i < kTypedCharacters; ++i)
        {
            field->AppendChar(LetterAt(i));
            field->RefreshLabel(); // what the key handling does after each key
        }
        benchmark::DoNotOptimize(field->windowStart);
    }
    state.SetItemsProcessed(state.iterations() * kTypedCharacters);
}
BENCHMARK(BM_InputFieldTyping)->Unit(benchmark::kMillisecond);

void BM_PlainInsertsAndPopulates(benchmark::State& state)
{
    FieldScene scene = NewFieldScene(Api::Vector2(300.0f, 30.0f), InputLineMode::OneLine);
    if (scene.field == nullptr)
    {
        state.SkipWithError("the field could not be made");
        return;
    }
    auto* generator = VortanNew<Api::TextGenerator>();
    Api::TextGenerationSettings settings = scene.view->BuildGeneratorSettings(Api::Vector2(300.0f, 30.0f));
    settings.outOfBoundsFlag = true;
    for (auto _ : state)
    {
        std::u16string text;
        size_t caret = 0;
        for (int i = 0; i < kTypedCharacters; ++i)
        {
            const char16_t c = LetterAt(i);
            if (!LetterOrDigit(c))
                continue;
            text.insert(caret++, 1, c);
            generator->Populate(System::String::New(text.data(), static_cast<int32_t>(text.size())), settings);
        }
        benchmark::DoNotOptimize(generator->get_characterCount());
    }
    state.SetItemsProcessed(state.iterations() * kTypedCharacters);
}
BENCHMARK(BM_PlainInsertsAndPopulates)->Unit(benchmark::kMillisecond);

// A many-line field showing 500 characters, laid out in its view; the drag points cross it
// diagonally from the top left to the bottom right.
struct DragScene
{
    FieldScene scene;
    std::vector<Api::Vector2> points;
};

DragScene& Drag()
{
    static DragScene s_Drag;
    if (s_Drag.scene.field != nullptr)
        return s_Drag;
    const Api::Vector2 size(300.0f, 400.0f);
    s_Drag.scene = NewFieldScene(size, InputLineMode::ManyLinesEnterBreaks);
    if (s_Drag.scene.field == nullptr)
        return s_Drag;
    std::string text;
    while (text.size() < kDragText)
        text += "Turn the pieces until the path joins. ";
    text.resize(kDragText);
    s_Drag.scene.field->set_currentText(System::String::New(text.c_str()));
    s_Drag.scene.field->RefreshLabel();
    s_Drag.scene.view->OnPopulateMesh(VortanNew<VertexHelper>());
    // The view's centre is its local origin and the canvas has no camera: local points are screen
    // points moved by the view's world position.
    for (int i = 0; i < kDragPoints; ++i)
    {
        const float t = static_cast<float>(i) / static_cast<float>(kDragPoints - 1);
        // A unit inside the edges: a point outside would start the field's scrolling routine.
        s_Drag.points.emplace_back(-size.x * 0.5f + 1.0f + t * (size.x - 2.0f), size.y * 0.5f - 1.0f - t * (size.y - 2.0f));
    }
    return s_Drag;
}

void BM_InputFieldDragSelection(benchmark::State& state)
{
    DragScene& drag = Drag();
    if (drag.scene.field == nullptr)
    {
        state.SkipWithError("the field could not be made");
        return;
    }
    BenchField* field = drag.scene.field;
    auto* record = VortanNew<Api::EventSystems::PointerEventRecord>(static_cast<Api::EventSystems::EventSystem*>(nullptr));
    const Api::Vector3 origin = drag.scene.view->get_transform()->get_position();
    field->dragging = true;
    for (auto _ : state)
    {
        for (const Api::Vector2& point : drag.points)
        {
            record->screenPoint = Api::Vector2(origin.x + point.x, origin.y + point.y);
            field->Dragged(record);
        }
        benchmark::DoNotOptimize(field->focusPos);
    }
    field->dragging = false;
    state.SetItemsProcessed(state.iterations() * kDragPoints);
}
BENCHMARK(BM_InputFieldDragSelection)->Unit(benchmark::kMicrosecond);

void BM_PositionQueriesAlone(benchmark::State& state)
{
    DragScene& drag = Drag();
    if (drag.scene.field == nullptr)
    {
        state.SkipWithError("the field could not be made");
        return;
    }
    BenchField* field = drag.scene.field;
    Api::RectTransform* view = drag.scene.view->GetRectTransform();
    const Api::Vector3 origin = drag.scene.view->get_transform()->get_position();
    for (auto _ : state)
    {
        int32_t sum = 0;
        for (const Api::Vector2& point : drag.points)
        {
            Api::Vector2 local;
            Api::RectTransformUtility::ScreenToLocalInRect(view, Api::Vector2(origin.x + point.x, origin.y + point.y), nullptr, local);
            sum += field->IndexAtPoint(local);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kDragPoints);
}
BENCHMARK(BM_PositionQueriesAlone)->Unit(benchmark::kMicrosecond);
} // namespace UiInputFieldBench
