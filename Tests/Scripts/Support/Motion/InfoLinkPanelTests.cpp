/*
 * Drives the link panel's OnGUI through simulated layout, paint and mouse events, then checks
 * where its controls lie and when it opens its address. The fixture replaces the internal call for
 * opening a URL with a recorder, so a click leaves an entry in a list instead of reaching the
 * system. Event() runs a layout pass before the event proper, both under one owner id, and Top()
 * reads the layout recorded under that id. Button coordinates for the mouse events therefore come
 * from an earlier repaint.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/ScriptRuntime/VortanApi.h"
#include "Platform/ScriptRuntime/VortanInternalCalls.h"
#include "Runtime/Vortan/InternalCalls/ApplicationBindings.h"
#include "Scripts/EngineApi/GUI.h"
#include "Scripts/EngineApi/GUILayoutTree.h"
#include "Scripts/EngineApi/GUISkin.h"
#include "Scripts/EngineApi/GUIStyle.h"
#include "Scripts/EngineApi/GUILayoutUtility.h"
#include "Scripts/EngineApi/GUIUtility.h"
#include "Scripts/Support/Motion/InfoLinkPanel.h"
#include "Tests/Scripts/EngineApi/ImmediateGui/GUIPassTest.h"

namespace Api = TavixEngine;
using Support::InfoLinkPanel;

namespace
{
constexpr int32_t kPanelOwner = 7;
constexpr float kControlWidth = 40.0f;
constexpr float kLabelHeight = 8.0f;
constexpr float kButtonHeight = 12.0f;

// The recorder is registered as a plain function pointer and can carry no state, so the list has
// to be reachable statically. SetUp empties it for each test.
std::vector<std::string>& OpenedAddresses()
{
    static std::vector<std::string> s_Opened;
    return s_Opened;
}

void RecordOpenURL(ScriptingString* url)
{
    // The binding's signature names the native string type, while the object passed is a script
    // string, hence the cast before converting to UTF-8.
    OpenedAddresses().push_back(reinterpret_cast<System::String*>(url)->ToUtf8());
}

class InfoLinkPanelPass : public GUIPassTest
{
protected:
    void SetUp() override
    {
        GUIPassTest::SetUp();
        OpenedAddresses().clear();
        VortanApiAddInternalCall(VortanInternalCallName<Application_OpenURL>(),
                                 reinterpret_cast<VortanInternalCallFunction>(&RecordOpenURL));
        m_Panel = VortanNew<InfoLinkPanel>();
        // The scratch skin measures text as nothing: fixed sizes give every control a place.
        // The skin is the pass's own.
        const std::string sized = InPass(kEventLayout, [] {
            SetFixedSize(Api::GUI::get_skin()->get_label(), kLabelHeight);
            SetFixedSize(Api::GUI::get_skin()->get_button(), kButtonHeight);
        });
        // "nothing" is the answer taken as success, here and in Event(); without the fixed sizes
        // the positions checked later would mean little.
        ASSERT_EQ(sized, "nothing");
    }
    static void SetFixedSize(Api::GUIStyle* style, float height)
    {
        style->set_fixedWidth(kControlWidth);
        style->set_fixedHeight(height);
    }

    // The layout event, then the event itself, as the engine sends OnGUI.
    std::string Event(int type, Vector2f mouse = {-100.0f, -100.0f})
    {
        GetGUIState(0)->event->mousePosition = mouse;
        const std::string laidOut = InPass(kEventLayout, [&] { m_Panel->OnGUI(); }, Api::GUIUtility::kLayoutClamped, kPanelOwner);
        // A failed layout pass ends the event with that answer, since the second pass depends on
        // the layout the first one made.
        if (laidOut != "nothing")
            return laidOut;
        // The position is set afresh for the second pass, which then does not depend on what the
        // first left in the event.
        GetGUIState(0)->event->mousePosition = mouse;
        return InPass(type, [&] { m_Panel->OnGUI(); }, Api::GUIUtility::kLayoutClamped, kPanelOwner);
    }
    // Valid after an Event() call, since the record is looked up by the owner id used there.
    static Api::GUILayoutBlock* Top() { return Api::GUILayoutUtility::s_Records->get_Item(kPanelOwner)->topBlock; }

    InfoLinkPanel* m_Panel = nullptr;
};
} // namespace

TEST_F(InfoLinkPanelPass, TheTitleSitsAboveAColumnOfBodyAndLinkButtonThatOpensTheAddressOncePerPress)
{
    ASSERT_EQ(Event(kEventRepaint), "nothing");
    Api::GUILayoutBlock* top = Top();
    ASSERT_EQ(top->items->get_Count(), 2);
    auto* column = VortanAs<Api::GUILayoutBlock>(top->items->get_Item(1));
    ASSERT_NE(column, nullptr) << "the body and the button share a group";
    EXPECT_TRUE(column->isVertical);
    ASSERT_EQ(column->items->get_Count(), 2);
    const Api::Rect title = top->items->get_Item(0)->rect;
    const Api::Rect body = column->items->get_Item(0)->rect;
    const Api::Rect button = column->items->get_Item(1)->rect;
    // Comparing the lower edges is enough to show the order, as y grows downwards in GUI space.
    EXPECT_LT(title.GetYMax(), body.GetYMax());
    EXPECT_LE(body.GetYMax(), button.m_YMin);
    EXPECT_TRUE(OpenedAddresses().empty()) << "painting opens nothing";

    // The centre of the button: with a 40 by 12 button this is 20 right of and 6 below its upper
    // left corner.
    const Vector2f onButton{button.m_XMin + button.m_Width / 2, button.m_YMin + button.m_Height / 2};
    ASSERT_EQ(Event(kEventMouseDown, onButton), "nothing");
    ASSERT_EQ(Event(kEventMouseUp, onButton), "nothing");
    ASSERT_EQ(OpenedAddresses().size(), 1u);
    EXPECT_EQ(OpenedAddresses()[0], InfoLinkPanel::kLinkText);
    // The first release has used up the press, and a repaint in between does not bring it back.
    ASSERT_EQ(Event(kEventRepaint, onButton), "nothing");
    ASSERT_EQ(Event(kEventMouseUp, onButton), "nothing");
    EXPECT_EQ(OpenedAddresses().size(), 1u) << "a release without a press opens nothing";

    // A press that leaves the button before the release opens nothing either.
    ASSERT_EQ(Event(kEventMouseDown, onButton), "nothing");
    // The count stays at 1 because a click needs both the press and the release on the button.
    ASSERT_EQ(Event(kEventMouseUp, {-50.0f, -50.0f}), "nothing");
    EXPECT_EQ(OpenedAddresses().size(), 1u);
}
