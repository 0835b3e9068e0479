#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Scripts/EngineApi/Canvas.h"
#include "Scripts/EngineApi/Transform.h"
#include "Scripts/UI/Controls/Button.h"
#include "Scripts/UI/Controls/Dropdown.h"
#include "Scripts/UI/Controls/StandardControlFactory.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Scripts/UI/Controls/ControlsTestSupport.h"

using namespace ControlsTests;
using TavixEngine::RectTransform;

namespace
{
std::vector<int>& Chosen()
{
    static std::vector<int> s_Chosen;
    return s_Chosen;
}

std::string Utf8(System::String* text)
{
    return text != nullptr ? text->ToUtf8() : std::string("<null>");
}

std::string NameOf(TavixEngine::Object* object)
{
    return Utf8(object->get_name());
}

class DropdownSuite : public ControlsSuite
{
protected:
    void SetUp() override
    {
        ControlsSuite::SetUp();
        Chosen().clear();
    }

    // A dropdown as the factory builds it, placed on the test canvas.
    Dropdown* NewDropdown(Vector2 position = Vector2(0.0f, 0.0f), Node* parent = nullptr)
    {
        Node* root = StandardControlFactory::MakeDropdown(StandardControlFactory::Resources());
        m_Objects.Adopt(root);
        StandardControlFactory::AttachUnder(root, parent != nullptr ? parent : m_CanvasObject);
        VortanAs<RectTransform>(root->get_transform())->set_anchoredPosition(position);
        auto* dropdown = root->GetComponentOfType<Dropdown>();
        dropdown->get_onChoiceChanged()->AddListener(VortanDelegateForCallable<TavixEngine::Events::ScriptActionOf<int32_t>, void, int32_t>(
            [](int32_t index) { Chosen().push_back(index); }));
        Frame();
        return dropdown;
    }
    static std::string Caption(Dropdown* dropdown) { return Utf8(dropdown->get_captionLabel()->GetContent()); }
    static float ListAlpha(Dropdown* dropdown)
    {
        return dropdown->listObject->GetComponentOfType<TavixEngine::CanvasGroup>()->get_alpha();
    }
    void Open(Dropdown* dropdown) { dropdown->Clicked(NewPointer(dropdown->get_gameObject())); }
    // A click on a row's toggle, as the pointer module would deliver it.
    void ClickRow(Dropdown* dropdown, int index)
    {
        Toggle* toggle = dropdown->rows->get_Item(index)->rowToggle;
        toggle->Clicked(NewPointer(toggle->get_gameObject()));
    }
    void WaitSeconds(double seconds) { Frames(static_cast<int>(seconds / kFrameSeconds + 0.5)); }
};
} // namespace

TEST_F(DropdownSuite, TheChosenIndexClampsRaisesOnlyOnChangeAndRefreshesTheCaption)
{
    Dropdown* dropdown = NewDropdown();
    EXPECT_EQ(Caption(dropdown), "Option A");
    EXPECT_EQ(dropdown->get_options()->get_Count(), 3);
    EXPECT_FALSE(dropdown->get_listTemplate()->get_gameObject()->get_activeSelf());

    struct Case
    {
        int set;
        int index;
        const char* caption;
        std::vector<int> raised;
    };
    const Case cases[] = {
        {1, 1, "Option B", {1}},
        {1, 1, "Option B", {}},   // the same value raises nothing
        {9, 2, "Option C", {2}},  // beyond the end: the last option
        {-4, 0, "Option A", {0}}, // below the start: the first
    };
    for (const Case& c : cases)
    {
        Chosen().clear();
        dropdown->set_chosenIndex(c.set);
        EXPECT_EQ(dropdown->get_chosenIndex(), c.index) << c.set;
        EXPECT_EQ(Caption(dropdown), c.caption) << c.set;
        EXPECT_EQ(Chosen(), c.raised) << c.set;
    }

    Chosen().clear();
    dropdown->RemoveAllOptions();
    EXPECT_EQ(Caption(dropdown), "");
    dropdown->set_chosenIndex(2);
    EXPECT_TRUE(Chosen().empty()) << "nothing to choose without options";
    EXPECT_EQ(dropdown->get_chosenIndex(), 0);

    auto* labels = System::Collections::Generic::List<System::String*>::New();
    labels->Add(System::String::New("Easy"));
    labels->Add(System::String::New("Hard"));
    dropdown->AppendOptionLabels(labels);
    EXPECT_EQ(Caption(dropdown), "Easy");
}

TEST_F(DropdownSuite, NullOptionsShowEmptyAndANegativeStoredIndexReadsAsTheFirst)
{
    Dropdown* dropdown = NewDropdown();
    auto* entries = Dropdown::OptionList::New();
    entries->Add(nullptr);
    entries->Add(VortanNew<OptionEntry>(System::String::New("Real")));
    dropdown->chosenIndex = -3; // as stored data may hold it
    dropdown->set_options(entries);
    EXPECT_EQ(Caption(dropdown), "") << "a null option shows as an empty caption";

    Open(dropdown);
    ASSERT_TRUE(dropdown->IsListOpen());
    ASSERT_EQ(dropdown->rows->get_Count(), 2);
    EXPECT_EQ(NameOf(dropdown->rows->get_Item(0)->get_gameObject()), "Item 0");
    EXPECT_EQ(Utf8(dropdown->rows->get_Item(0)->rowText->GetContent()), "");
    EXPECT_TRUE(dropdown->rows->get_Item(0)->rowToggle->IsSwitchedOn()) << "the clamped index is shown chosen";
    ClickRow(dropdown, 1);
    EXPECT_EQ(dropdown->get_chosenIndex(), 1);
    EXPECT_EQ(Caption(dropdown), "Real");
}

TEST_F(DropdownSuite, OpeningBuildsOneRowPerOptionAboveEverythingWithNeighbourNavigation)
{
    Dropdown* dropdown = NewDropdown();
    dropdown->set_chosenIndex(1);
    Open(dropdown);
    ASSERT_TRUE(dropdown->IsListOpen());
    Node* list = dropdown->listObject;
    EXPECT_EQ(NameOf(list), "Dropdown List");
    EXPECT_EQ(list->get_transform()->GetParent(), dropdown->get_transform()) << "in the template's place";
    auto* listCanvas = list->GetComponentOfType<TavixEngine::Canvas>();
    EXPECT_TRUE(listCanvas->get_overrideSorting());
    EXPECT_EQ(listCanvas->get_sortingOrder(), Dropdown::kListSortingOrder);

    const char* names[] = {"Item 0: Option A", "Item 1: Option B", "Item 2: Option C"};
    ASSERT_EQ(dropdown->rows->get_Count(), 3);
    float previousY = 1e9f;
    for (int i = 0; i < 3; ++i)
    {
        ListRow* row = dropdown->rows->get_Item(i);
        EXPECT_EQ(NameOf(row->get_gameObject()), names[i]);
        EXPECT_EQ(Utf8(row->rowText->GetContent()), std::string(names[i]).substr(8));
        EXPECT_EQ(row->rowToggle->IsSwitchedOn(), i == 1);
        const float y = row->rowRect->get_position().y;
        EXPECT_LT(y, previousY) << "the first option is the top row";
        previousY = y;
        const Navigation nav = row->rowToggle->get_navigation();
        EXPECT_EQ(nav.mode, NavigationMode::NavFixedTargets);
        EXPECT_EQ(nav.selectOnUp, i > 0 ? dropdown->rows->get_Item(i - 1)->rowToggle : nullptr);
        EXPECT_EQ(nav.selectOnDown, i < 2 ? dropdown->rows->get_Item(i + 1)->rowToggle : nullptr);
    }
    EXPECT_EQ(m_System->get_currentSelection(), dropdown->rows->get_Item(1)->get_gameObject());

    Node* blocker = dropdown->blocker;
    ASSERT_TRUE(TavixEngine::Object::IsAlive(blocker));
    EXPECT_EQ(blocker->get_transform()->GetParent(), m_CanvasObject->get_transform());
    EXPECT_EQ(blocker->GetComponentOfType<TavixEngine::Canvas>()->get_sortingOrder(), Dropdown::kListSortingOrder - 1);
    EXPECT_EQ(blocker->GetComponentOfType<Image>()->GetVertexColor().a, 0.0f);
}

TEST_F(DropdownSuite, ALifeCycleFadesInChoosesFadesOutAndRefusesToReopenMeanwhile)
{
    Dropdown* dropdown = NewDropdown();
    Open(dropdown);
    Node* first = dropdown->listObject;
    EXPECT_LT(ListAlpha(dropdown), 0.5f) << "the fade starts from transparent";
    Frame();
    const float early = ListAlpha(dropdown);
    EXPECT_GT(early, 0.0f);
    EXPECT_LT(early, 1.0f);
    WaitSeconds(Dropdown::kFadeSeconds);
    EXPECT_FLOAT_EQ(ListAlpha(dropdown), 1.0f);

    ClickRow(dropdown, 2);
    EXPECT_EQ(Chosen(), (std::vector<int>{2}));
    EXPECT_EQ(Caption(dropdown), "Option C");
    EXPECT_FALSE(TavixEngine::Object::IsAlive(dropdown->blocker)) << "the blocker goes at once";
    EXPECT_EQ(m_System->get_currentSelection(), dropdown->get_gameObject());
    Frame();
    ASSERT_TRUE(dropdown->IsListOpen()) << "the list fades out first";
    EXPECT_LT(ListAlpha(dropdown), 1.0f);
    Open(dropdown);
    EXPECT_EQ(dropdown->listObject, first) << "no second list while the first fades";
    WaitSeconds(Dropdown::kFadeSeconds);
    EXPECT_FALSE(dropdown->IsListOpen());
    EXPECT_EQ(dropdown->rows->get_Count(), 0);

    // Choosing the row already chosen closes without an event; so do the blocker and cancel.
    Open(dropdown);
    ASSERT_TRUE(dropdown->IsListOpen());
    ClickRow(dropdown, 2);
    EXPECT_EQ(Chosen().size(), 1u);
    WaitSeconds(Dropdown::kFadeSeconds + kFrameSeconds);
    Open(dropdown);
    dropdown->blocker->GetComponentOfType<Button>()->Clicked(NewPointer(dropdown->blocker));
    WaitSeconds(Dropdown::kFadeSeconds + kFrameSeconds);
    EXPECT_FALSE(dropdown->IsListOpen());
    Open(dropdown);
    dropdown->rows->get_Item(0)->Cancelled(VortanNew<UiEventRecord>(m_System));
    WaitSeconds(Dropdown::kFadeSeconds + kFrameSeconds);
    EXPECT_FALSE(dropdown->IsListOpen());
    EXPECT_EQ(dropdown->get_chosenIndex(), 2);
}

TEST_F(DropdownSuite, AListRunningOffTheCanvasBottomOpensUpwards)
{
    // A nested canvas of a known size is the nearest, the one the list is kept inside.
    Node* board = NewRectObject("board", Vector2(0.0f, 0.0f), Vector2(400.0f, 600.0f));
    board->AddComponentOfType<TavixEngine::Canvas>();
    auto* canvasRect = VortanAs<RectTransform>(board->get_transform());
    const float bottom = canvasRect->get_rect().GetYMin();
    Dropdown* low = NewDropdown(Vector2(0.0f, bottom + 40.0f), board);
    Open(low);
    ASSERT_TRUE(low->IsListOpen());
    auto* listRect = VortanAs<RectTransform>(low->listObject->get_transform());
    const float dropdownY = low->get_transform()->get_position().y;
    auto* corners = System::ArrayOf<Vector3>::New(4);
    listRect->GetWorldCorners(corners);
    EXPECT_GT((*corners)[0].y, dropdownY) << "the list's bottom is above the control";

    Dropdown* high = NewDropdown(Vector2(0.0f, canvasRect->get_rect().GetYMax() - 40.0f), board);
    Open(high);
    listRect = VortanAs<RectTransform>(high->listObject->get_transform());
    listRect->GetWorldCorners(corners);
    EXPECT_LT((*corners)[1].y, high->get_transform()->get_position().y) << "room below: it opens downwards";
}

TEST_F(DropdownSuite, AnUnsoundTemplateLogsOneErrorPerAttemptAndOpensNothing)
{
    Dropdown* dropdown = NewDropdown();
    RectTransform* listTemplate = dropdown->get_listTemplate();
    {
        LogCapture log;
        dropdown->set_listTemplate(nullptr);
        Open(dropdown);
        Open(dropdown);
        EXPECT_EQ(log.CountContaining("template is not assigned"), 2u);
        EXPECT_FALSE(dropdown->IsListOpen());
    }
    dropdown->set_listTemplate(listTemplate);
    Open(dropdown);
    ASSERT_TRUE(dropdown->IsListOpen());
    dropdown->CloseList();
    WaitSeconds(Dropdown::kFadeSeconds + kFrameSeconds);

    // The row's toggle destroyed between openings: the check runs again and fails.
    Toggle* rowToggle = listTemplate->get_gameObject()->GetComponentInChildren<Toggle>(true);
    TavixEngine::Object::DestroyImmediate(rowToggle, false);
    LogCapture log;
    Open(dropdown);
    Open(dropdown);
    EXPECT_EQ(log.CountContaining("needs a child row with a Toggle"), 2u);
    EXPECT_FALSE(dropdown->IsListOpen());
    EXPECT_FALSE(listTemplate->get_gameObject()->get_activeSelf());
}

TEST_F(DropdownSuite, ADropdownDestroyedWhileOpenTakesItsListAndBlockerWithIt)
{
    for (bool fading : {false, true})
    {
        Dropdown* dropdown = NewDropdown();
        Open(dropdown);
        Frame();
        TavixEngine::Object* list = dropdown->listObject;
        TavixEngine::Object* blocker = dropdown->blocker;
        if (fading)
            dropdown->CloseList();
        TavixEngine::Object::DestroyZeroDelay(dropdown->get_gameObject());
        Frames(2);
        EXPECT_FALSE(TavixEngine::Object::IsAlive(list)) << fading;
        EXPECT_FALSE(TavixEngine::Object::IsAlive(blocker)) << fading;
        WaitSeconds(Dropdown::kFadeSeconds); // nothing left to run the delayed destruction
    }
}
