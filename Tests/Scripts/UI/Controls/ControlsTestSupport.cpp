#include "Tests/Scripts/UI/Controls/ControlsTestSupport.h"

#include "Runtime/UI/Canvas.h"

namespace ControlsTests
{
namespace
{
testing::Environment* const s_Environment =
    testing::AddGlobalTestEnvironment(new UiFrameworkTests::UiFrameworkEnvironment(kTestImage));
} // namespace

VORTAN_CLASS_BEGIN(PlainGraphic, kTestImage, "ControlsTests", "PlainGraphic", kVortanTypeAttrPublic)
VORTAN_CLASS_END()

void ControlsSuite::SetUp()
{
    m_Clock.Install(kFrameSeconds);
    m_Clock.time->SetTimeScale(1.0f);
    m_System = m_Objects.Object("events", nullptr, false)->AddComponentOfType<EventSystem>();
    m_CanvasObject = m_Objects.Object("canvas");
    auto* canvas = m_CanvasObject->AddComponentOfType<TavixEngine::Canvas>();
    static_cast<::UI::Canvas*>(ScriptingObjectToNative(canvas))->SetStoredRenderMode(::UI::ScreenSpaceOverlay);
    Frame();
}

void ControlsSuite::TearDown()
{
    m_Objects.DestroyAll();
    Frame();
    m_Clock.Remove();
}

Node* ControlsSuite::NewRectObject(const char* name, Vector2 position, Vector2 size, Node* parent)
{
    Node* object = m_Objects.Object(name, parent != nullptr ? parent : m_CanvasObject);
    auto* rect = VortanAs<TavixEngine::RectTransform>(object->get_transform());
    rect->set_anchoredPosition(position);
    rect->set_sizeDelta(size);
    return object;
}

PointerEventRecord* ControlsSuite::NewPointer(Node* pressTarget, PointerButton button)
{
    auto* record = VortanNew<PointerEventRecord>(m_System);
    record->buttonKind = button;
    record->set_pressTarget(pressTarget);
    return record;
}

void ControlsSuite::Frame()
{
    m_Clock.Advance(kFrameSeconds);
    m_Clock.calls->Update(FramePass);
    TavixEngine::Canvas::SendWillRenderCanvases();
    m_Clock.calls->Update(EndOfFramePass);
}

std::vector<float>& Reported()
{
    static std::vector<float> s_Reported;
    return s_Reported;
}

void ExpectColor(Color got, Color expected, const char* what)
{
    EXPECT_NEAR(got.r, expected.r, 1e-4f) << what;
    EXPECT_NEAR(got.g, expected.g, 1e-4f) << what;
    EXPECT_NEAR(got.b, expected.b, 1e-4f) << what;
    EXPECT_NEAR(got.a, expected.a, 1e-4f) << what;
}
} // namespace ControlsTests
