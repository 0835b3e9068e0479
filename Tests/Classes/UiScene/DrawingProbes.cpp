// The UI scene test image's drawing pieces: a drawable that keeps the base quad, a mesh modifier that
// reports every rebuild, and components that change a colour or a layout size when a touch begins.
#include <cstdint>

#include "Platform/ScriptRuntime/VortanStringBuilder.h"
#include "Scripts/EngineApi/EngineApi.h"
#include "Scripts/EngineApi/InputApi.h"
#include "Scripts/EngineApi/Logging.h"
#include "Scripts/UI/Core/Graphic.h"
#include "Scripts/UI/Layout/LayoutElement.h"
#include "Scripts/UI/Layout/LayoutRebuild.h"

namespace UiSceneTest
{
using namespace TavixEngine;
using namespace TavixEngine::UI;

// The player tests pass this same image name to the content build, so a change here has to be made
// there too.
constexpr const char* kDrawingImage = "UiSceneTest.dll";

// Gives lines such as "rebuilt Red at frame 5". The player tests count these phrases and scan the
// frame number out of them, so wording and spacing are part of the contract.
void SayFrame(const char* what, Component* who)
{
    auto* text = System::Text::StringBuilder::New();
    text->AppendUtf8(what)->AppendUtf8(" ")->Append(who->get_gameObject()->get_name());
    text->AppendUtf8(" at frame ")->AppendInt(Time::get_frameCount());
    Debug::Log(text->ToString());
}

class QuadDrawable : public Graphic
{
    VORTAN_CLASS(QuadDrawable, Graphic)

public:
    // This flag is all the class changes. The shape itself comes from Graphic, so its pixels show
    // the base class's own quad.
    QuadDrawable() { useLegacyMeshFill = false; }
};

class RebuildCounter : public VortanBehaviour
{
    VORTAN_CLASS(RebuildCounter, VortanBehaviour)

public:
    // Stays silent so that a rebuild reaching both overloads still logs one line; the tests
    // compare exact counts, two for Red and one for Green.
    void ModifyMesh(Mesh*) {}
    void ModifyMesh(VertexHelper*) { SayFrame("rebuilt", this); }
};

// The first touch recolours the drawable on this object.
class RecolourOnTouch : public VortanBehaviour
{
    VORTAN_CLASS(RecolourOnTouch, VortanBehaviour)

public:
    void Update()
    {
        // A touch can last several frames; the latch makes the change happen in the first of them
        // only.
        if (m_Done || Input::get_touchCount() == 0)
            return;
        m_Done = true;
        // Needs a Graphic on the same object. The test expects the "rebuilt" line in the very
        // frame logged here.
        get_gameObject()->GetComponentOfType<Graphic>()->SetVertexColor(newColor);
        SayFrame("recoloured", this);
    }

    Color newColor{1.0f, 1.0f, 0.0f, 1.0f};
    bool m_Done = false;
};

// The first touch widens the layout element on this object.
class WidenOnTouch : public VortanBehaviour
{
    VORTAN_CLASS(WidenOnTouch, VortanBehaviour)

public:
    void Update()
    {
        if (m_Done || Input::get_touchCount() == 0)
            return;
        m_Done = true;
        // The test expects an "arranged" line from the parent in this same frame, so the new width
        // must reach the layout before the frame is drawn.
        get_gameObject()->GetComponentOfType<LayoutElement>()->set_desiredWidth(newWidth);
        SayFrame("widened", this);
    }

    float newWidth = 300.0f;
    bool m_Done = false;
};

// Sets each child's width to its desired width, height untouched.
class WidthArranger : public VortanBehaviour
{
    VORTAN_CLASS(WidthArranger, VortanBehaviour)

public:
    // Visits direct children only and logs even when there are none, so the line proves that the
    // pass ran, not that a width changed.
    void ArrangeWidths()
    {
        Transform* self = get_transform();
        for (int32_t i = 0; i < self->get_childCount(); ++i)
        {
            // A child without a RectTransform gives null here and is passed over.
            auto* child = VortanAs<RectTransform>(self->GetChild(i));
            if (child != nullptr)
                child->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, LayoutQuery::GetDesiredWidth(child));
        }
        SayFrame("arranged", this);
    }
    void ArrangeHeights() {}
};
} // namespace UiSceneTest

using namespace UiSceneTest;

VORTAN_CLASS_BEGIN(QuadDrawable, kDrawingImage, "UiSceneTest", "QuadDrawable", kVortanTypeAttrPublic)
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(RebuildCounter, kDrawingImage, "UiSceneTest", "RebuildCounter", kVortanTypeAttrPublic)
    VORTAN_IMPLEMENTS(IMeshModifier);
    // Both overloads share one name, so the member pointer type selects which function is
    // registered.
    VORTAN_METHOD_OVERLOAD(ModifyMesh, void (ThisClass::*)(Mesh*), kVortanMethodSlot);
    VORTAN_METHOD_OVERLOAD(ModifyMesh, void (ThisClass::*)(VertexHelper*), kVortanMethodSlot);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(RecolourOnTouch, kDrawingImage, "UiSceneTest", "RecolourOnTouch", kVortanTypeAttrPublic)
    VORTAN_FIELD(newColor, kVortanFieldAttrPublic);
    VORTAN_METHOD(Update, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(WidenOnTouch, kDrawingImage, "UiSceneTest", "WidenOnTouch", kVortanTypeAttrPublic)
    VORTAN_FIELD(newWidth, kVortanFieldAttrPublic);
    VORTAN_METHOD(Update, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(WidthArranger, kDrawingImage, "UiSceneTest", "WidthArranger", kVortanTypeAttrPublic)
    VORTAN_IMPLEMENTS(LayoutArranger);
    VORTAN_IMPLEMENTS(LayoutContainer);
    VORTAN_METHOD(ArrangeWidths, kVortanMethodSlot);
    VORTAN_METHOD(ArrangeHeights, kVortanMethodSlot);
VORTAN_CLASS_END()
