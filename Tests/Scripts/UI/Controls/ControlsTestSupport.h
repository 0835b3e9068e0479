#pragma once

#include <vector>

#include <gtest/gtest.h>

#include "Tests/Common/ManualFrameClock.h"
#include "Scripts/EngineApi/Canvas.h"
#include "Scripts/EngineApi/CanvasRenderer.h"
#include "Scripts/UI/Controls/Selectable.h"
#include "Scripts/UI/Core/Graphic.h"
#include "Scripts/UI/EventSystem/EventSystem.h"
#include "Tests/Scripts/UI/UiFrameworkTestObjects.h"

// Script classes and the scene of the control suites: an event system and an overlay canvas, frames
// on the test clock.
namespace ControlsTests
{
using namespace TavixEngine::UI;
using namespace TavixEngine::EventSystems;
using Node = TavixEngine::GameObject;
using TavixEngine::Color;
using TavixEngine::Vector2;
using TavixEngine::Vector3;

constexpr const char* kTestImage = "ControlsTests.dll";

// A drawable that keeps the default quad; the controls tint it.
class PlainGraphic : public Graphic
{
    VORTAN_CLASS(PlainGraphic, Graphic)

public:
    PlainGraphic() { useLegacyMeshFill = false; }
};

class ControlsSuite : public testing::Test
{
protected:
    static constexpr double kFrameSeconds = 0.05;

    void SetUp() override;
    void TearDown() override;

    // A control of the given kind on a rect object with a tinted graphic.
    template <class Control>
    Control* NewControl(const char* name, Vector2 position = Vector2(0.0f, 0.0f), Vector2 size = Vector2(40.0f, 20.0f),
                        Node* parent = nullptr)
    {
        Node* object = NewRectObject(name, position, size, parent);
        object->AddComponentOfType<TavixEngine::CanvasRenderer>();
        object->AddComponentOfType<PlainGraphic>();
        return object->AddComponentOfType<Control>();
    }
    Node* NewRectObject(const char* name, Vector2 position, Vector2 size, Node* parent = nullptr);
    PointerEventRecord* NewPointer(Node* pressTarget = nullptr, PointerButton button = PointerButton::Primary);
    void Frame();
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i)
            Frame();
    }
    // The colour the control's graphic shows now.
    static Color Shown(Selectable* control) { return control->get_highlightGraphic()->GetCanvasRenderer()->GetColor(); }

    UiFrameworkTests::MadeObjects m_Objects;
    ManualFrameClock m_Clock;
    Node* m_CanvasObject = nullptr;
    EventSystem* m_System = nullptr;
};

void ExpectColor(Color got, Color expected, const char* what);

// The values a control's float event reported, in order.
std::vector<float>& Reported();
inline void RecordValues(TavixEngine::Events::ScriptEventOf<float>* event)
{
    event->AddListener(
        VortanDelegateForCallable<TavixEngine::Events::ScriptActionOf<float>, void, float>([](float v) { Reported().push_back(v); }));
}
} // namespace ControlsTests
