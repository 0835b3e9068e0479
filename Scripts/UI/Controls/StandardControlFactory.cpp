/*
 * Assembles the object trees of the standard controls from rectangles, images, texts and control
 * components. A builder starts with MakeRootElement, hangs parts below it with Child, adds
 * graphics through the Add helpers, places the rectangles and hands the finished parts to the
 * component that drives them. AttachUnder links a part to its parent and passes on the parent's
 * layer, so a tree ends up on one layer. MakeScrollbar is also a building step: MakeDropdown and
 * MakeScrollView take its result, rename it and attach it. Nothing is remembered between calls; a
 * control's look comes from the Resources argument and the shared constants.
 */
#include "Scripts/UI/Controls/StandardControlFactory.h"

#include "Platform/ScriptRuntime/VortanMethodFlags.h"
#include "Scripts/EngineApi/CanvasRenderer.h"
#include "Scripts/EngineApi/Font.h"
#include "Scripts/UI/Controls/Button.h"
#include "Scripts/UI/Controls/Dropdown.h"
#include "Scripts/UI/Controls/InputField.h"
#include "Scripts/UI/Controls/ScrollRect.h"
#include "Scripts/UI/Controls/Scrollbar.h"
#include "Scripts/UI/Controls/Slider.h"
#include "Scripts/UI/Controls/Toggle.h"
#include "Scripts/UI/Core/Image.h"
#include "Scripts/UI/Core/Mask.h"
#include "Scripts/UI/Core/RawImage.h"
#include "Scripts/UI/ScriptImage.h"

using namespace TavixEngine;
using namespace TavixEngine::UI;

using Factory = StandardControlFactory;

namespace
{
// The objects' names; one literal serves every object the factory names alike.
namespace Names
{
constexpr const char* kPanel = "Panel";
constexpr const char* kButton = "Button";
constexpr const char* kText = "Text";
constexpr const char* kImage = "Image";
constexpr const char* kRawImage = "Raw Image";
constexpr const char* kSlider = "Slider";
constexpr const char* kBackground = "Background";
constexpr const char* kFillArea = "Fill Area";
constexpr const char* kFill = "Fill";
constexpr const char* kHandleArea = "Handle Area";
constexpr const char* kHandle = "Handle";
constexpr const char* kScrollbar = "Scrollbar";
constexpr const char* kSlidingArea = "Sliding Area";
constexpr const char* kToggle = "Toggle";
constexpr const char* kCheckMark = "Check Mark";
constexpr const char* kLabel = "Label";
constexpr const char* kInputField = "Input Field";
constexpr const char* kPlaceholder = "Placeholder";
constexpr const char* kDropdown = "Dropdown";
constexpr const char* kArrow = "Arrow";
constexpr const char* kTemplate = "Template";
constexpr const char* kViewport = "Viewport";
constexpr const char* kContent = "Content";
constexpr const char* kItem = "Item";
constexpr const char* kItemBackground = "Item Background";
constexpr const char* kItemCheckMark = "Item Check Mark";
constexpr const char* kItemLabel = "Item Label";
constexpr const char* kScrollView = "Scroll View";
constexpr const char* kHorizontalBar = "Horizontal Scrollbar";
constexpr const char* kVerticalBar = "Vertical Scrollbar";
} // namespace Names

constexpr const char* kDefaultText = "New Text";
constexpr const char* kHint = "Enter text...";
constexpr const char* kOptionLabels[] = {"Option A", "Option B", "Option C"};
constexpr const char* kBuiltinFontName = "Arial.ttf";
// This value and the two below reach SetAnchor and SetFaceStyle as plain integers, so no enum type
// checks them; they have to match the numbering those setters expect.
constexpr int32_t kAnchorMiddleLeft = 3;
constexpr int32_t kAnchorMiddleCentre = 4;
constexpr int32_t kFaceItalic = 2;
constexpr float kBarGap = -3.0f;
constexpr float kDropdownListHeight = 150.0f;
constexpr float kDropdownRowHeight = 20.0f;
// The row is anchored to the middle of this height, so a 20 high row in 28 leaves 4 units free
// above it and 4 below.
constexpr float kDropdownContentHeight = 28.0f;
// Taller than the 200 high scroll view on purpose of scrolling: a fresh view already has 100 units
// of content outside its viewport.
constexpr float kScrollContentHeight = 300.0f;
const Color kItemBackgroundColour(245.0f / 255.0f, 245.0f / 255.0f, 245.0f / 255.0f, 1.0f);
// Shared by the toggle's box and tick, the dropdown's arrow and the tick of its rows. The label
// insets further down are worked out from this width of 20, so they have to change together.
const Vector2 kMarkSize(20.0f, 20.0f);

System::String* Str(const char* text)
{
    return System::String::New(text);
}

// The order of these calls sets the order of siblings, and later siblings are drawn over earlier
// ones, so a background has to be created before whatever lies on it.
GameObject* Child(const char* name, GameObject* parent)
{
    return Factory::MakeChildElement(Str(name), parent);
}

// Relies on the object having a RectTransform as its transform, which holds for objects made by
// MakeRootElement and MakeChildElement.
RectTransform* RectOf(GameObject* object)
{
    return VortanAs<RectTransform>(object->get_transform());
}

// A drawable needs its canvas renderer first.
template <class T>
T* AddGraphic(GameObject* object)
{
    object->AddComponentOfType<CanvasRenderer>();
    return object->AddComponentOfType<T>();
}

// The sprite may be null, as it is for the dropdown's row background. Without the colour argument
// the image keeps the colour the component starts with. Nine-slice drawing is for sprites whose
// borders must keep their thickness when the rectangle is stretched; tick, arrow and thumb are
// drawn without it.
Image* AddImage(GameObject* object, Sprite* sprite, bool sliced)
{
    auto* image = AddGraphic<Image>(object);
    image->SetBaseSprite(sprite);
    if (sliced)
        image->SetDrawMode(ImageDrawMode::DrawNineSlice);
    return image;
}

Image* AddImage(GameObject* object, Sprite* sprite, bool sliced, Color colour)
{
    Image* image = AddImage(object, sprite, sliced);
    image->SetVertexColor(colour);
    return image;
}

// Colour and font are set here, so a caller that wants other values, or an alignment, has to set
// them on the returned text afterwards.
Text* AddText(GameObject* object, const char* content)
{
    auto* text = AddGraphic<Text>(object);
    text->SetContent(Str(content));
    Factory::ApplyTextDefaults(text);
    return text;
}

void SetAnchors(RectTransform* rect, Vector2 min, Vector2 max)
{
    rect->set_anchorMin(min);
    rect->set_anchorMax(max);
}

// With the anchors on the parent's corners, the size delta is the difference from the parent's
// size, so zero means exactly as large as the parent.
void Stretch(RectTransform* rect)
{
    SetAnchors(rect, Vector2(0.0f, 0.0f), Vector2(1.0f, 1.0f));
    rect->set_sizeDelta(Vector2(0.0f, 0.0f));
}

// The offsets are measured from the lower left and the upper right corner of the parent, so an
// inset is positive in the first and negative in the second. Setting them replaces the zero size
// that Stretch has just written.
void StretchWithInsets(RectTransform* rect, Vector2 offsetMin, Vector2 offsetMax)
{
    Stretch(rect);
    rect->set_offsetMin(offsetMin);
    rect->set_offsetMax(offsetMax);
}

// Both text rows of a one-line field sit inside the same margins.
const Vector2 kFieldInsetMin(10.0f, 6.0f);
// On a 160 by 30 field the insets leave 160 - 10 - 10 = 140 by 30 - 6 - 7 = 17 for the text. Text
// and placeholder share them so that typed characters start where the hint started.
const Vector2 kFieldInsetMax(-10.0f, -7.0f);

// A vertical bar along the right edge, growing upwards with its layout flipped.
void MakeVerticalBar(GameObject* bar)
{
    // The bar must already carry a Scrollbar, as the result of MakeScrollbar does. The flip comes
    // first because it turns the 160 by 20 layout into 20 by 160, and the width read at the end of
    // this method is meant to be that 20.
    VortanNotNull(bar->GetComponentOfType<Scrollbar>())->ChangeDirection(TrackDirection::GrowUp, true);
    RectTransform* rect = RectOf(bar);
    SetAnchors(rect, Vector2(1.0f, 0.0f), Vector2(1.0f, 1.0f));
    // With the pivot in the same corner as the upper anchor, the bar sits inside the parent's
    // right edge instead of straddling it.
    rect->set_pivot(Vector2(1.0f, 1.0f));
    // Keeps the thickness and drops the length: the anchors already span the parent's height, and
    // a leftover 160 would be added on top of it.
    rect->set_sizeDelta(Vector2(rect->get_sizeDelta().x, 0.0f));
}

// The image supplies the shape that the mask cuts the children to; with the mask graphic hidden,
// the shape clips but is not itself painted.
void MakeClipViewport(GameObject* viewport, Sprite* clipShape)
{
    viewport->AddComponentOfType<Mask>()->SetShowMaskGraphic(false);
    AddImage(viewport, clipShape, true);
}
} // namespace

// Abstract together with sealed is how the runtime marks a static class: it can be neither
// instantiated nor derived from.
VORTAN_CLASS_BEGIN(StandardControlFactory, UI::kImage, "TavixEngine.UI", "StandardControlFactory",
                   kVortanTypeAttrPublic | kVortanTypeAttrAbstract | kVortanTypeAttrSealed)
    VORTAN_METHOD(MakePanel, kVortanMethodAttrPublic | kVortanMethodAttrStatic);
    VORTAN_METHOD(MakeButton, kVortanMethodAttrPublic | kVortanMethodAttrStatic);
    VORTAN_METHOD(MakeText, kVortanMethodAttrPublic | kVortanMethodAttrStatic);
    VORTAN_METHOD(MakeImage, kVortanMethodAttrPublic | kVortanMethodAttrStatic);
    VORTAN_METHOD(MakeRawImage, kVortanMethodAttrPublic | kVortanMethodAttrStatic);
    VORTAN_METHOD(MakeSlider, kVortanMethodAttrPublic | kVortanMethodAttrStatic);
    VORTAN_METHOD(MakeScrollbar, kVortanMethodAttrPublic | kVortanMethodAttrStatic);
    VORTAN_METHOD(MakeToggle, kVortanMethodAttrPublic | kVortanMethodAttrStatic);
    VORTAN_METHOD(MakeInputField, kVortanMethodAttrPublic | kVortanMethodAttrStatic);
    VORTAN_METHOD(MakeDropdown, kVortanMethodAttrPublic | kVortanMethodAttrStatic);
    VORTAN_METHOD(MakeScrollView, kVortanMethodAttrPublic | kVortanMethodAttrStatic);
    // The steps from here on are registered as private for scripts, while the C++ declarations are
    // public because the free helpers above call some of them.
    VORTAN_METHOD(MakeRootElement, kVortanMethodAttrPrivate | kVortanMethodAttrStatic);
    VORTAN_METHOD(MakeChildElement, kVortanMethodAttrPrivate | kVortanMethodAttrStatic);
    VORTAN_METHOD(AttachUnder, kVortanMethodAttrPrivate | kVortanMethodAttrStatic);
    VORTAN_METHOD(ApplyLayerToTree, kVortanMethodAttrPrivate | kVortanMethodAttrStatic);
    VORTAN_METHOD(ApplyTextDefaults, kVortanMethodAttrPrivate | kVortanMethodAttrStatic);
    VORTAN_METHOD(ApplyTransitionGreys, kVortanMethodAttrPrivate | kVortanMethodAttrStatic);
VORTAN_CLASS_END()

VORTAN_NESTED_CLASS_BEGIN(TavixEngine::UI::StandardControlFactory::Resources, TavixEngine::UI::StandardControlFactory, "Resources",
                          kVortanTypeAttrNestedPublic | kVortanTypeAttrSerializable)
    VORTAN_FIELD(standard, kVortanFieldAttrPublic);
    VORTAN_FIELD(backdrop, kVortanFieldAttrPublic);
    VORTAN_FIELD(entryBox, kVortanFieldAttrPublic);
    VORTAN_FIELD(thumb, kVortanFieldAttrPublic);
    VORTAN_FIELD(tick, kVortanFieldAttrPublic);
    VORTAN_FIELD(arrow, kVortanFieldAttrPublic);
    VORTAN_FIELD(clipShape, kVortanFieldAttrPublic);
VORTAN_CLASS_END()

// --- steps ------------------------------------------------------------------------------------------------
GameObject* Factory::MakeRootElement(System::String* name, Vector2 size)
{
    // The object starts without a parent and keeps the layer it was created with; size is the full
    // size for as long as the anchors stay together in one point.
    auto* object = VortanNew<GameObject>(name);
    object->AddComponentOfType<RectTransform>()->set_sizeDelta(size);
    return object;
}

// A null parent is accepted and leaves the new object as a root. The RectTransform is added before
// attaching, so that AttachUnder links the transform the object will keep.
GameObject* Factory::MakeChildElement(System::String* name, GameObject* parent)
{
    auto* object = VortanNew<GameObject>(name);
    object->AddComponentOfType<RectTransform>();
    AttachUnder(object, parent);
    return object;
}

void Factory::AttachUnder(GameObject* child, GameObject* parent)
{
    if (parent == nullptr)
        return;
    // False keeps the local position, rotation and scale as they are, instead of recalculating
    // them to hold the object's place in the world.
    child->get_transform()->SetParent(parent->get_transform(), false);
    ApplyLayerToTree(child, parent->get_layer());
}

// Walks the whole subtree, because AttachUnder also receives finished trees. A scrollbar joining a
// dropdown has a sliding area and a handle below it, so all three objects take the new layer; a
// fresh child ends after one step.
void Factory::ApplyLayerToTree(GameObject* object, int32_t layer)
{
    object->set_layer(layer);
    Transform* transform = object->get_transform();
    for (int32_t i = 0; i < transform->get_childCount(); ++i)
        ApplyLayerToTree(transform->GetChild(i)->get_gameObject(), layer);
}

// Looks the font up by its built-in name on each call; nothing is cached here.
void Factory::ApplyTextDefaults(Text* text)
{
    text->SetVertexColor(labelColour);
    text->SetFont(TavixEngine::Resources::GetBuiltinResource<Font>(Str(kBuiltinFontName)));
}

// --- the simple controls ----------------------------------------------------------------------------------
GameObject* Factory::MakePanel(Resources resources)
{
    // The size passed here does not last: Stretch sets the size delta to zero, so the panel takes
    // its size from whatever parent it is given later.
    GameObject* root = MakeRootElement(Str(Names::kPanel), thickSize);
    RectTransform* rect = RectOf(root);
    Stretch(rect);
    rect->set_anchoredPosition(Vector2(0.0f, 0.0f));
    AddImage(root, resources.backdrop, true, panelColour);
    return root;
}

// The background image goes on the root itself and the caption on a child, so the caption is drawn
// over the image.
GameObject* Factory::MakeButton(Resources resources)
{
    GameObject* root = MakeRootElement(Str(Names::kButton), thickSize);
    GameObject* label = Child(Names::kText, root);
    AddImage(root, resources.standard, true, controlColour);
    ApplyTransitionGreys(root->AddComponentOfType<Button>());
    // The object name also serves as the visible caption. Centring works on the label's rectangle,
    // which is stretched over the whole button below.
    AddText(label, Names::kButton)->SetAnchor(kAnchorMiddleCentre);
    Stretch(RectOf(label));
    return root;
}

GameObject* Factory::MakeText()
{
    GameObject* root = MakeRootElement(Str(Names::kText), thickSize);
    AddText(root, kDefaultText);
    return root;
}

// Takes no Resources: the image is added without a sprite or tint, for the caller to fill in.
GameObject* Factory::MakeImage()
{
    GameObject* root = MakeRootElement(Str(Names::kImage), pictureSize);
    AddGraphic<Image>(root);
    return root;
}

GameObject* Factory::MakeRawImage()
{
    GameObject* root = MakeRootElement(Str(Names::kRawImage), pictureSize);
    AddGraphic<RawImage>(root);
    return root;
}

// --- the track controls -----------------------------------------------------------------------------------
GameObject* Factory::MakeSlider(Resources resources)
{
    // Track, fill and handle are siblings or sit in areas of their own, because fill and handle
    // are placed relative to their area and not to the root. The handle area comes last so that
    // the handle is drawn over the fill.
    GameObject* root = MakeRootElement(Str(Names::kSlider), thinSize);
    GameObject* background = Child(Names::kBackground, root);
    GameObject* fillArea = Child(Names::kFillArea, root);
    GameObject* fill = Child(Names::kFill, fillArea);
    GameObject* handleArea = Child(Names::kHandleArea, root);
    GameObject* handle = Child(Names::kHandle, handleArea);

    AddImage(background, resources.backdrop, true, controlColour);
    // A quarter to three quarters of a 20 high root gives a track 10 high, centred, while the
    // handle may use the full height.
    SetAnchors(RectOf(background), Vector2(0.0f, 0.25f), Vector2(1.0f, 0.75f));
    RectOf(background)->set_sizeDelta(Vector2(0.0f, 0.0f));

    SetAnchors(RectOf(fillArea), Vector2(0.0f, 0.25f), Vector2(1.0f, 0.75f));
    // The area is 160 - 20 = 140 wide and moved 5 to the left, so it runs from 5 to 145 on the
    // root. It starts nearer to the left edge than the handle area, which runs from 10 to 150.
    RectOf(fillArea)->set_anchoredPosition(Vector2(-5.0f, 0.0f));
    RectOf(fillArea)->set_sizeDelta(Vector2(-20.0f, 0.0f));

    AddImage(fill, resources.standard, true, controlColour);
    RectOf(fill)->set_sizeDelta(Vector2(10.0f, 0.0f));

    // The handle is 20 wide and this area is 20 narrower than the root. Centred on either end of
    // the area, at 10 or 150, the handle just reaches the root's edge at 0 or 160.
    RectOf(handleArea)->set_sizeDelta(Vector2(-20.0f, 0.0f));
    SetAnchors(RectOf(handleArea), Vector2(0.0f, 0.0f), Vector2(1.0f, 1.0f));

    Image* handleImage = AddImage(handle, resources.thumb, false, controlColour);
    RectOf(handle)->set_sizeDelta(Vector2(20.0f, 0.0f));

    auto* slider = root->AddComponentOfType<Slider>();
    // The slider gets the rectangles inside the two areas, not the areas themselves, and the
    // handle's image as the graphic that shows its highlight.
    slider->set_fillPart(RectOf(fill));
    slider->set_handlePart(RectOf(handle));
    slider->set_highlightGraphic(handleImage);
    slider->set_trackDirection(TrackDirection::GrowRight);
    ApplyTransitionGreys(slider);
    return root;
}

// Builds a horizontal bar; MakeVerticalBar turns it when an upright one is needed. The background
// is on the root, so the handle's parents hold no graphic of their own.
GameObject* Factory::MakeScrollbar(Resources resources)
{
    GameObject* root = MakeRootElement(Str(Names::kScrollbar), thinSize);
    GameObject* slidingArea = Child(Names::kSlidingArea, root);
    GameObject* handle = Child(Names::kHandle, slidingArea);

    AddImage(root, resources.backdrop, true, controlColour);
    Image* handleImage = AddImage(handle, resources.standard, true, controlColour);
    RectOf(handle)->set_sizeDelta(Vector2(20.0f, 20.0f));
    // The area gives up 20 in each direction and the handle adds 20 back. On a 160 by 20 bar the
    // area is 140 by 0, and a handle spanning all of it measures 160 by 20, so it fills the bar
    // without leaving it.
    RectOf(slidingArea)->set_sizeDelta(Vector2(-20.0f, -20.0f));
    SetAnchors(RectOf(slidingArea), Vector2(0.0f, 0.0f), Vector2(1.0f, 1.0f));

    auto* scrollbar = root->AddComponentOfType<Scrollbar>();
    scrollbar->set_handlePart(RectOf(handle));
    scrollbar->set_highlightGraphic(handleImage);
    ApplyTransitionGreys(scrollbar);
    return root;
}

GameObject* Factory::MakeToggle(Resources resources)
{
    GameObject* root = MakeRootElement(Str(Names::kToggle), thinSize);
    GameObject* background = Child(Names::kBackground, root);
    GameObject* checkMark = Child(Names::kCheckMark, background);
    GameObject* label = Child(Names::kLabel, root);

    auto* toggle = root->AddComponentOfType<Toggle>();
    // The tick is not assigned yet, so PlaySwitchEffect has nothing to fade here.
    toggle->SetSwitchedOn(true);

    Image* backgroundImage = AddImage(background, resources.standard, true, controlColour);
    RectTransform* backgroundRect = RectOf(background);
    SetAnchors(backgroundRect, Vector2(0.0f, 1.0f), Vector2(0.0f, 1.0f));
    // The box hangs from the top left corner: its centre is 10 in and 10 down, and with a size of
    // 20 it touches both edges.
    backgroundRect->set_anchoredPosition(Vector2(10.0f, -10.0f));
    backgroundRect->set_sizeDelta(kMarkSize);

    Image* markImage = AddImage(checkMark, resources.tick, false);
    RectTransform* markRect = RectOf(checkMark);
    SetAnchors(markRect, Vector2(0.5f, 0.5f), Vector2(0.5f, 0.5f));
    markRect->set_anchoredPosition(Vector2(0.0f, 0.0f));
    markRect->set_sizeDelta(kMarkSize);

    AddText(label, Names::kToggle);
    // The box ends at 20, so a left inset of 23 leaves a gap of 3. On a 160 by 20 root the label
    // gets 160 - 23 - 5 = 132 by 17.
    StretchWithInsets(RectOf(label), Vector2(23.0f, 1.0f), Vector2(-5.0f, -2.0f));

    // A plain field, so assigning it starts no fade and the tick stays as visible as it was added.
    toggle->markGraphic = markImage;
    toggle->set_highlightGraphic(backgroundImage);
    ApplyTransitionGreys(toggle);
    return root;
}

GameObject* Factory::MakeInputField(Resources resources)
{
    GameObject* root = MakeRootElement(Str(Names::kInputField), thickSize);
    GameObject* placeholder = Child(Names::kPlaceholder, root);
    // Created after the placeholder, so typed text is drawn over the hint.
    GameObject* textObject = Child(Names::kText, root);

    AddImage(root, resources.entryBox, true, controlColour);
    auto* field = root->AddComponentOfType<InputField>();
    ApplyTransitionGreys(field);

    Text* text = AddText(textObject, "");
    // Typed characters should appear as they are, not be read as formatting tags.
    text->SetMarkupEnabled(false);
    StretchWithInsets(RectOf(textObject), kFieldInsetMin, kFieldInsetMax);

    auto* hint = AddGraphic<Text>(placeholder);
    hint->SetContent(Str(kHint));
    hint->SetFaceStyle(kFaceItalic);
    // The hint is not made through AddText; it takes its colour from the finished text, so the
    // text has to exist first. The label colour's alpha of 1 becomes 0.5, and red, green and blue
    // stay the same.
    Color faded = text->GetVertexColor();
    faded.a *= 0.5f;
    hint->SetVertexColor(faded);
    StretchWithInsets(RectOf(placeholder), kFieldInsetMin, kFieldInsetMax);

    field->set_textView(text);
    field->set_emptyHint(hint);
    return root;
}

// --- the composite controls -------------------------------------------------------------------------------
GameObject* Factory::MakeDropdown(Resources resources)
{
    // Two parts hang below the root: the closed control, with caption and arrow, and the list
    // template. The template is a small scroll view holding a single pattern row, with background,
    // tick and label, inside content inside viewport.
    GameObject* root = MakeRootElement(Str(Names::kDropdown), thickSize);
    GameObject* label = Child(Names::kLabel, root);
    GameObject* arrow = Child(Names::kArrow, root);
    GameObject* listTemplate = Child(Names::kTemplate, root);
    GameObject* viewport = Child(Names::kViewport, listTemplate);
    GameObject* content = Child(Names::kContent, viewport);
    GameObject* item = Child(Names::kItem, content);
    GameObject* itemBackground = Child(Names::kItemBackground, item);
    GameObject* itemCheckMark = Child(Names::kItemCheckMark, item);
    GameObject* itemLabel = Child(Names::kItemLabel, item);
    GameObject* bar = MakeScrollbar(resources);
    bar->set_name(Str(Names::kScrollbar));
    // The bar arrives as a finished tree, so attaching it also moves its sliding area and handle
    // to the template's layer.
    AttachUnder(bar, listTemplate);

    // Components first, in the order the dropdown's parts depend on each other.
    MakeVerticalBar(bar);
    Text* itemText = AddText(itemLabel, "");
    itemText->SetAnchor(kAnchorMiddleLeft);
    // No sprite is given, so the row background is a plain rectangle in the light grey tint.
    Image* itemBackgroundImage = AddImage(itemBackground, nullptr, false, kItemBackgroundColour);
    Image* itemMarkImage = AddImage(itemCheckMark, resources.tick, false);
    auto* itemToggle = item->AddComponentOfType<Toggle>();
    itemToggle->set_highlightGraphic(itemBackgroundImage);
    itemToggle->markGraphic = itemMarkImage;
    itemToggle->SetSwitchedOn(true);
    AddImage(listTemplate, resources.standard, true);
    auto* scroll = listTemplate->AddComponentOfType<ScrollRect>();
    scroll->set_contentPart(RectOf(content));
    scroll->set_viewPart(RectOf(viewport));
    // The list scrolls up and down only: it has no horizontal bar, and its content is anchored to
    // the viewport's full width.
    scroll->set_scrollsX(false);
    scroll->set_movementKind(MovementKind::MoveBounded);
    scroll->set_barY(bar->GetComponentOfType<Scrollbar>());
    scroll->set_barYVisibility(BarVisibility::BarWhenNeededExpandView);
    scroll->set_barYGap(kBarGap);
    MakeClipViewport(viewport, resources.clipShape);
    Text* caption = AddText(label, "");
    caption->SetAnchor(kAnchorMiddleLeft);
    AddImage(arrow, resources.arrow, false);
    Image* rootImage = AddImage(root, resources.standard, true, controlColour);
    auto* dropdown = root->AddComponentOfType<Dropdown>();
    dropdown->set_highlightGraphic(rootImage);
    ApplyTransitionGreys(dropdown);
    dropdown->set_listTemplate(RectOf(listTemplate));
    dropdown->set_captionLabel(caption);
    dropdown->set_itemLabel(itemText);
    for (const char* option : kOptionLabels)
        dropdown->get_options()->Add(VortanNew<OptionEntry>(Str(option)));
    // Comes after the caption label and the options are set, since the caption is refreshed from
    // them.
    dropdown->RefreshCaption();

    // Then the rectangles.
    StretchWithInsets(RectOf(itemLabel), Vector2(20.0f, 1.0f), Vector2(-10.0f, -2.0f));
    itemText->SetContent(Str(kOptionLabels[0]));
    Stretch(RectOf(itemBackground));
    RectTransform* markRect = RectOf(itemCheckMark);
    SetAnchors(markRect, Vector2(0.0f, 0.5f), Vector2(0.0f, 0.5f));
    markRect->set_sizeDelta(kMarkSize);
    markRect->set_anchoredPosition(Vector2(10.0f, 0.0f));
    RectTransform* itemRect = RectOf(item);
    SetAnchors(itemRect, Vector2(0.0f, 0.5f), Vector2(1.0f, 0.5f));
    itemRect->set_sizeDelta(Vector2(0.0f, kDropdownRowHeight));
    RectTransform* templateRect = RectOf(listTemplate);
    SetAnchors(templateRect, Vector2(0.0f, 0.0f), Vector2(1.0f, 0.0f));
    // The pivot at the top edge makes the list hang down from the root's bottom edge. Raised by 2,
    // it overlaps the control slightly, running from 2 above that edge to 148 below it.
    templateRect->set_pivot(Vector2(0.5f, 1.0f));
    templateRect->set_anchoredPosition(Vector2(0.0f, 2.0f));
    templateRect->set_sizeDelta(Vector2(0.0f, kDropdownListHeight));
    RectTransform* viewportRect = RectOf(viewport);
    SetAnchors(viewportRect, Vector2(0.0f, 0.0f), Vector2(1.0f, 1.0f));
    // Leaves room for the bar. With the pivot on the left edge the whole 18 comes off the right
    // side, so a 160 wide list keeps 142 for its rows.
    viewportRect->set_sizeDelta(Vector2(-18.0f, 0.0f));
    viewportRect->set_pivot(Vector2(0.0f, 1.0f));
    RectTransform* contentRect = RectOf(content);
    SetAnchors(contentRect, Vector2(0.0f, 1.0f), Vector2(1.0f, 1.0f));
    // Anchored and pivoted at the top, the content grows downwards when its height changes, and
    // the first row stays in place.
    contentRect->set_pivot(Vector2(0.5f, 1.0f));
    contentRect->set_anchoredPosition(Vector2(0.0f, 0.0f));
    contentRect->set_sizeDelta(Vector2(0.0f, kDropdownContentHeight));
    // The caption stops 25 before the right edge. The arrow, 20 wide and centred 15 from that
    // edge, begins at the same point, so the two meet without overlapping.
    StretchWithInsets(RectOf(label), Vector2(10.0f, 6.0f), Vector2(-25.0f, -7.0f));
    RectTransform* arrowRect = RectOf(arrow);
    SetAnchors(arrowRect, Vector2(1.0f, 0.5f), Vector2(1.0f, 0.5f));
    arrowRect->set_sizeDelta(kMarkSize);
    arrowRect->set_anchoredPosition(Vector2(-15.0f, 0.0f));
    // Deactivated after everything below it is built; an inactive object hides its whole subtree,
    // so the list does not show while the dropdown is closed.
    listTemplate->SetActive(false);
    return root;
}

GameObject* Factory::MakeScrollView(Resources resources)
{
    GameObject* root = MakeRootElement(Str(Names::kScrollView), scrollViewSize);
    GameObject* viewport = Child(Names::kViewport, root);
    GameObject* content = Child(Names::kContent, viewport);
    // Each bar is a separate tree from MakeScrollbar and would be called Scrollbar; the new names
    // tell the two apart. Both are attached after the viewport, so they are drawn over it.
    GameObject* horizontal = MakeScrollbar(resources);
    horizontal->set_name(Str(Names::kHorizontalBar));
    AttachUnder(horizontal, root);
    GameObject* vertical = MakeScrollbar(resources);
    vertical->set_name(Str(Names::kVerticalBar));
    AttachUnder(vertical, root);

    RectTransform* horizontalRect = RectOf(horizontal);
    SetAnchors(horizontalRect, Vector2(0.0f, 0.0f), Vector2(1.0f, 0.0f));
    horizontalRect->set_pivot(Vector2(0.0f, 0.0f));
    // This bar is already horizontal, so it needs no flip: its height of 20 is kept and its length
    // comes from the anchors.
    horizontalRect->set_sizeDelta(Vector2(0.0f, horizontalRect->get_sizeDelta().y));
    MakeVerticalBar(vertical);

    RectTransform* viewportRect = RectOf(viewport);
    Stretch(viewportRect);
    // With the pivot in the top left corner, a viewport made smaller to fit the bars gives way on
    // the right and at the bottom, where the bars are.
    viewportRect->set_pivot(Vector2(0.0f, 1.0f));
    MakeClipViewport(viewport, resources.clipShape);

    RectTransform* contentRect = RectOf(content);
    SetAnchors(contentRect, Vector2(0.0f, 1.0f), Vector2(1.0f, 1.0f));
    // The width follows the viewport, so at first there is nothing to scroll sideways until a
    // caller widens the content.
    contentRect->set_sizeDelta(Vector2(0.0f, kScrollContentHeight));
    contentRect->set_pivot(Vector2(0.0f, 1.0f));

    auto* scroll = root->AddComponentOfType<ScrollRect>();
    scroll->set_contentPart(contentRect);
    scroll->set_viewPart(viewportRect);
    scroll->set_barX(horizontal->GetComponentOfType<Scrollbar>());
    scroll->set_barY(vertical->GetComponentOfType<Scrollbar>());
    scroll->set_barXVisibility(BarVisibility::BarWhenNeededExpandView);
    scroll->set_barYVisibility(BarVisibility::BarWhenNeededExpandView);
    scroll->set_barXGap(kBarGap);
    scroll->set_barYGap(kBarGap);
    // The backdrop is on the root, behind viewport and bars, and uses the translucent panel
    // colour.
    AddImage(root, resources.backdrop, true, panelColour);
    return root;
}
