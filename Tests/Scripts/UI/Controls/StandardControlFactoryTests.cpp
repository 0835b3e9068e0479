/*
 * Builds controls with the factory and checks the object trees it returns, the references between
 * their components, and how they behave when used. Builders hand back a root without a parent, so
 * a test has to adopt it for clean-up and attach it before relying on its layer or canvas. Place
 * does both for the tests that use a control on the canvas. Parts are found by their path of names
 * and compared by pointer with what the components refer to, so a renamed child breaks these tests
 * as surely as a wrong reference.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Runtime/Textures/Sprite.h"
#include "Runtime/Vortan/ScriptingWrappers.h"
#include "Scripts/EngineApi/Transform.h"
#include "Scripts/UI/Controls/Button.h"
#include "Scripts/UI/Controls/Dropdown.h"
#include "Scripts/UI/Controls/InputField.h"
#include "Scripts/UI/Controls/ScrollRect.h"
#include "Scripts/UI/Controls/Slider.h"
#include "Scripts/UI/Controls/StandardControlFactory.h"
#include "Scripts/UI/Core/Mask.h"
#include "Scripts/UI/Core/RawImage.h"
#include "Tests/Scripts/UI/Controls/ControlsTestSupport.h"

using namespace ControlsTests;
using TavixEngine::RectTransform;
using Factory = StandardControlFactory;

namespace
{
std::string Utf8(System::String* text)
{
    // A null string becomes readable text, so a missing name shows up as a failed comparison
    // instead of a null dereference.
    return text != nullptr ? text->ToUtf8() : std::string("<null>");
}

RectTransform* RectOf(Node* object)
{
    return VortanAs<RectTransform>(object->get_transform());
}

// Lists direct children only, in sibling order, so comparing the result checks the order as well
// as the names.
std::vector<std::string> ChildNames(Node* object)
{
    std::vector<std::string> names;
    TavixEngine::Transform* transform = object->get_transform();
    for (int32_t i = 0; i < transform->get_childCount(); ++i)
        names.push_back(Utf8(transform->GetChild(i)->get_gameObject()->get_name()));
    return names;
}

// The descendant at a path of child names separated by '/'.
Node* ChildNamed(Node* object, const std::string& path)
{
    TavixEngine::Transform* at = object->get_transform();
    size_t start = 0;
    // Takes one name per pass. For "Fill Area/Fill" the first pass reads "Fill Area" and moves
    // start to 10; the second finds no further '/', reads "Fill" and stops. A name that is not
    // found makes the position null, which ends the loop and returns null.
    while (at != nullptr && start <= path.size())
    {
        const size_t end = path.find('/', start);
        const std::string name = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
        TavixEngine::Transform* next = nullptr;
        // The search stops at the first match, so among siblings with the same name the earliest
        // wins.
        for (int32_t i = 0; i < at->get_childCount() && next == nullptr; ++i)
            if (Utf8(at->GetChild(i)->get_gameObject()->get_name()) == name)
                next = at->GetChild(i);
        at = next;
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return at != nullptr ? at->get_gameObject() : nullptr;
}

// Visits the object before its children, so the first entry is the root's own layer and the rest
// cover descendants at every depth.
void CollectLayers(Node* object, std::vector<int32_t>& layers)
{
    layers.push_back(object->get_layer());
    TavixEngine::Transform* transform = object->get_transform();
    for (int32_t i = 0; i < transform->get_childCount(); ++i)
        CollectLayers(transform->GetChild(i)->get_gameObject(), layers);
}

class FactorySuite : public ControlsSuite
{
protected:
    void TearDown() override
    {
        // The base tear-down runs first, so the sprites outlive whatever it takes down and are
        // freed last.
        ControlsSuite::TearDown();
        for (::Sprite* sprite : m_Sprites)
            DestroyAndFreeObject(sprite);
        m_Sprites.clear();
    }
    // Keeps the native sprite for freeing and returns its scripting wrapper, which is the type the
    // factory's resources hold.
    TavixEngine::Sprite* NewSprite()
    {
        ::Sprite* sprite = NewObject<::Sprite>();
        m_Sprites.push_back(sprite);
        return static_cast<TavixEngine::Sprite*>(GetScriptingObjectForNative(sprite));
    }
    // Every slot gets a sprite of its own, so a control that draws the wrong slot's sprite fails
    // the pointer comparison.
    Factory::Resources AllSprites()
    {
        Factory::Resources resources;
        resources.standard = NewSprite();
        resources.backdrop = NewSprite();
        resources.entryBox = NewSprite();
        resources.thumb = NewSprite();
        resources.tick = NewSprite();
        resources.arrow = NewSprite();
        resources.clipShape = NewSprite();
        return resources;
    }
    // A built control placed on the test canvas, destroyed after the test.
    Node* Place(Node* root, Vector2 position = Vector2(0.0f, 0.0f))
    {
        // Adopting comes first, so the control already has an owner when it joins the canvas. The
        // position is set last, because it is relative to the parent.
        m_Objects.Adopt(root);
        Factory::AttachUnder(root, m_CanvasObject);
        RectOf(root)->set_anchoredPosition(position);
        return root;
    }

    std::vector<::Sprite*> m_Sprites;
};

// One row of the builder table. The std::function lets builders that take resources share a column
// with lambdas around those that take none.
struct Built
{
    const char* builder;
    std::function<Node*(Factory::Resources)> make;
    const char* name;
    Vector2 size;
    std::vector<std::string> children;
};
} // namespace

TEST_F(FactorySuite, EveryBuilderMakesItsNamedRootAtItsSizeWithItsChildren)
{
    // Only direct children are listed; deeper parts such as the slider's fill are checked through
    // paths in the wiring test. The lambdas ignore their argument because those three builders are
    // called without resources.
    const Built table[] = {
        {"panel", &Factory::MakePanel, "Panel", Vector2(0.0f, 0.0f), {}},
        {"button", &Factory::MakeButton, "Button", Factory::thickSize, {"Text"}},
        {"text", [](Factory::Resources) { return Factory::MakeText(); }, "Text", Factory::thickSize, {}},
        {"image", [](Factory::Resources) { return Factory::MakeImage(); }, "Image", Factory::pictureSize, {}},
        {"raw image", [](Factory::Resources) { return Factory::MakeRawImage(); }, "Raw Image", Factory::pictureSize, {}},
        {"slider", &Factory::MakeSlider, "Slider", Factory::thinSize, {"Background", "Fill Area", "Handle Area"}},
        {"scrollbar", &Factory::MakeScrollbar, "Scrollbar", Factory::thinSize, {"Sliding Area"}},
        {"toggle", &Factory::MakeToggle, "Toggle", Factory::thinSize, {"Background", "Label"}},
        {"input field", &Factory::MakeInputField, "Input Field", Factory::thickSize, {"Placeholder", "Text"}},
        {"dropdown", &Factory::MakeDropdown, "Dropdown", Factory::thickSize, {"Label", "Arrow", "Template"}},
        {"scroll view", &Factory::MakeScrollView, "Scroll View", Vector2(200.0f, 200.0f),
         {"Viewport", "Horizontal Scrollbar", "Vertical Scrollbar"}},
    };
    for (const Built& row : table)
    {
        Node* root = row.make(Factory::Resources());
        // Adopted before the checks, since nothing else owns a root that has no parent.
        m_Objects.Adopt(root);
        EXPECT_EQ(root->get_transform()->GetParent(), nullptr) << row.builder << " comes unparented";
        EXPECT_EQ(Utf8(root->get_name()), row.name) << row.builder;
        EXPECT_EQ(RectOf(root)->get_sizeDelta().x, row.size.x) << row.builder;
        EXPECT_EQ(RectOf(root)->get_sizeDelta().y, row.size.y) << row.builder;
        EXPECT_EQ(ChildNames(root), row.children) << row.builder;
        EXPECT_EQ(root->get_layer(), 0) << row.builder;
    }
}

TEST_F(FactorySuite, BuiltControlsTakeTheLayerOfWhatTheyAreAttachedUnder)
{
    Node* holder = NewRectObject("holder", Vector2(0.0f, 0.0f), Vector2(10.0f, 10.0f));
    // Any layer other than 0 would do: the builders leave their roots on 0, so a 5 can only have
    // come from attaching.
    holder->set_layer(5);
    // The loop variable has a single deduced type, so only builders with the same signature can
    // stand in this list.
    for (auto make : {&Factory::MakeDropdown, &Factory::MakeScrollView, &Factory::MakeSlider})
    {
        Node* root = make(Factory::Resources());
        m_Objects.Adopt(root);
        std::vector<int32_t> before;
        CollectLayers(root, before);
        EXPECT_EQ(before.front(), 0);
        Factory::AttachUnder(root, holder);
        std::vector<int32_t> after;
        CollectLayers(root, after);
        // The expected list takes its length from the collected one, so this demands layer 5 of
        // the root and of every descendant, however many the builder made.
        EXPECT_EQ(after, std::vector<int32_t>(after.size(), 5));
    }
}

TEST_F(FactorySuite, TextsCarryTheirDefaultsAndTheNamesTheySay)
{
    Node* button = Place(Factory::MakeButton(Factory::Resources()));
    Text* buttonText = ChildNamed(button, "Text")->GetComponentOfType<Text>();
    // The caption is compared with the object's actual name, not with a literal, so the two have
    // to agree with each other.
    EXPECT_EQ(Utf8(buttonText->GetContent()), Utf8(button->get_name()));
    EXPECT_EQ(buttonText->GetAnchor(), 4);
    ExpectColor(buttonText->GetVertexColor(), Factory::labelColour, "the label grey");
    // A right anchor of 1 ties the text to the button's right edge, so it widens with the button.
    EXPECT_EQ(RectOf(ChildNamed(button, "Text"))->get_anchorMax().x, 1.0f);

    Node* toggle = Place(Factory::MakeToggle(Factory::Resources()));
    EXPECT_EQ(Utf8(ChildNamed(toggle, "Label")->GetComponentOfType<Text>()->GetContent()), Utf8(toggle->get_name()));
    EXPECT_TRUE(toggle->GetComponentOfType<Toggle>()->IsSwitchedOn());

    Node* field = Place(Factory::MakeInputField(Factory::Resources()));
    auto* input = field->GetComponentOfType<InputField>();
    Text* hint = ChildNamed(field, "Placeholder")->GetComponentOfType<Text>();
    // Both texts are children of the field, so these two comparisons make sure the typed text and
    // the hint have not been swapped.
    EXPECT_EQ(input->get_textView(), ChildNamed(field, "Text")->GetComponentOfType<Text>());
    EXPECT_EQ(input->get_emptyHint(), hint);
    EXPECT_EQ(hint->GetFaceStyle(), 2);
    EXPECT_NEAR(hint->GetVertexColor().a, 0.5f, 1e-6f);
    EXPECT_FALSE(input->get_textView()->GetMarkupEnabled());
    // Stretched inside the field's margins: 160 - 20 wide, 30 - 13 high.
    EXPECT_FLOAT_EQ(RectOf(ChildNamed(field, "Text"))->get_rect().GetWidth(), 140.0f);
    EXPECT_FLOAT_EQ(RectOf(ChildNamed(field, "Text"))->get_rect().GetHeight(), 17.0f);
}

TEST_F(FactorySuite, TheWiringWorksWhenUsed)
{
    Node* button = Place(Factory::MakeButton(Factory::Resources()));
    // The listener captures this counter by reference, so it counts the clicks delivered while the
    // test runs.
    int clicks = 0;
    button->GetComponentOfType<Button>()->get_onClick()->AddListener(
        VortanDelegateForCallable<TavixEngine::Events::ScriptAction, void>([&clicks]() { ++clicks; }));
    Frame();
    button->GetComponentOfType<Button>()->Clicked(NewPointer(button));
    EXPECT_EQ(clicks, 1);

    Node* sliderRoot = Place(Factory::MakeSlider(Factory::Resources()));
    auto* slider = sliderRoot->GetComponentOfType<Slider>();
    // The references are compared by pointer with the objects found by path, so a slider wired to
    // some other rect fails even if that rect looks the same.
    EXPECT_EQ(slider->get_fillPart(), RectOf(ChildNamed(sliderRoot, "Fill Area/Fill")));
    EXPECT_EQ(slider->get_handlePart(), RectOf(ChildNamed(sliderRoot, "Handle Area/Handle")));
    // The highlight belongs to the handle's image, not to an image on the slider's root.
    EXPECT_EQ(slider->get_highlightGraphic(), ChildNamed(sliderRoot, "Handle Area/Handle")->GetComponentOfType<Image>());
    // At 0.75 the fill's right anchor and the handle's left anchor must meet at the same point of
    // their areas.
    slider->SetValue(0.75f);
    Frame();
    EXPECT_FLOAT_EQ(slider->get_fillPart()->get_anchorMax().x, 0.75f) << "the fill follows the value";
    EXPECT_FLOAT_EQ(slider->get_handlePart()->get_anchorMin().x, 0.75f);

    Node* toggleRoot = Place(Factory::MakeToggle(Factory::Resources()));
    auto* toggle = toggleRoot->GetComponentOfType<Toggle>();
    EXPECT_EQ(toggle->markGraphic, ChildNamed(toggleRoot, "Background/Check Mark")->GetComponentOfType<Image>());
    // A built toggle starts switched on, so a single click has to switch it off.
    toggle->Clicked(NewPointer(toggleRoot));
    EXPECT_FALSE(toggle->IsSwitchedOn());

    Node* viewRoot = Place(Factory::MakeScrollView(Factory::Resources()));
    auto* scroll = viewRoot->GetComponentOfType<ScrollRect>();
    EXPECT_EQ(scroll->get_viewPart(), RectOf(ChildNamed(viewRoot, "Viewport")));
    EXPECT_EQ(scroll->get_contentPart(), RectOf(ChildNamed(viewRoot, "Viewport/Content")));
    EXPECT_EQ(scroll->get_barX(), ChildNamed(viewRoot, "Horizontal Scrollbar")->GetComponentOfType<Scrollbar>());
    // The vertical bar grows upward, so its value rises towards the top of the view.
    EXPECT_EQ(scroll->get_barY()->get_trackDirection(), TrackDirection::GrowUp);
    EXPECT_EQ(scroll->get_barYVisibility(), BarVisibility::BarWhenNeededExpandView);
    EXPECT_EQ(scroll->get_barXGap(), -3.0f);
    // The mask still clips the content, but the viewport's own image is not drawn.
    EXPECT_EQ(ChildNamed(viewRoot, "Viewport")->GetComponentOfType<Mask>()->GetShowMaskGraphic(), false);

    Node* dropdownRoot = Place(Factory::MakeDropdown(Factory::Resources()), Vector2(0.0f, 40.0f));
    auto* dropdown = dropdownRoot->GetComponentOfType<Dropdown>();
    EXPECT_EQ(dropdown->get_options()->get_Count(), 3);
    // The caption shows the first option before anything has been chosen.
    EXPECT_EQ(Utf8(dropdown->get_captionLabel()->GetContent()), Utf8(dropdown->get_options()->get_Item(0)->get_label()));
    // The template stays inactive until the list opens. ChildNamed walks transforms, so it finds
    // inactive objects too.
    EXPECT_FALSE(ChildNamed(dropdownRoot, "Template")->get_activeSelf());
    EXPECT_EQ(dropdown->get_itemLabel(), ChildNamed(dropdownRoot, "Template/Viewport/Content/Item/Item Label")->GetComponentOfType<Text>());
    Frame();
    dropdown->Clicked(NewPointer(dropdownRoot));
    // An assertion, not an expectation: the lines below read the first row, which exists only
    // while the list is open.
    ASSERT_TRUE(dropdown->IsListOpen()) << "the template opens as built";
    Toggle* row = dropdown->rows->get_Item(0)->rowToggle;
    // Rows are made from the template's item. A mark reference still pointing at the template, or
    // at another row, would lie outside this row's transform and fail here.
    EXPECT_TRUE(row->markGraphic->get_transform()->IsChildOf(row->get_transform())) << "each row's mark is its own";
}

TEST_F(FactorySuite, AbsentSpritesLeaveImagesEmptyAndGivenOnesAreDrawn)
{
    struct Case
    {
        const char* path;
        // A pointer to member names the resource slot, so each row pairs a part of the dropdown
        // with the sprite it should draw. It is read below as given.*c.sprite.
        TavixEngine::Sprite* Factory::Resources::*sprite;
    };
    const Case cases[] = {
        {"", &Factory::Resources::standard},
        {"Arrow", &Factory::Resources::arrow},
        {"Template/Viewport", &Factory::Resources::clipShape},
        {"Template/Viewport/Content/Item/Item Check Mark", &Factory::Resources::tick},
        {"Template/Scrollbar", &Factory::Resources::backdrop},
    };
    const Factory::Resources given = AllSprites();
    // Two dropdowns from the same builder differ only in their resources, so one path finds the
    // matching part in both.
    Node* bare = Place(Factory::MakeDropdown(Factory::Resources()));
    Node* dressed = Place(Factory::MakeDropdown(given));
    for (const Case& c : cases)
    {
        Node* plain = c.path[0] != '\0' ? ChildNamed(bare, c.path) : bare;
        Node* drawn = c.path[0] != '\0' ? ChildNamed(dressed, c.path) : dressed;
        // A path that leads nowhere has to stop the test here, because the next lines call into
        // the objects found.
        ASSERT_NE(plain, nullptr) << c.path;
        EXPECT_EQ(plain->GetComponentOfType<Image>()->GetBaseSprite(), nullptr) << c.path;
        EXPECT_EQ(drawn->GetComponentOfType<Image>()->GetBaseSprite(), given.*c.sprite) << c.path;
    }
    // With a sprite given, the dropdown's root is drawn in nine slices, while the slider's handle
    // below is stretched whole.
    EXPECT_EQ(dressed->GetComponentOfType<Image>()->GetDrawMode(), ImageDrawMode::DrawNineSlice);
    Node* handle = ChildNamed(Place(Factory::MakeSlider(given)), "Handle Area/Handle");
    EXPECT_EQ(handle->GetComponentOfType<Image>()->GetDrawMode(), ImageDrawMode::DrawStretched) << "the thumb is not sliced";
    EXPECT_EQ(handle->GetComponentOfType<Image>()->GetBaseSprite(), given.thumb);
}
