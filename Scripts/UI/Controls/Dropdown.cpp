/*
 * Keeps a dropdown's options and chosen index, shows the choice in a caption, and on click or
 * submit builds a floating list from a template. OpenList has PrepareTemplate check and equip the
 * template, copies it, adds the option rows, sizes and places them, then starts a fade and lays a
 * blocker behind the list. A row's toggle leads to RowChosen, which stores the index and closes
 * the list; the blocker and cancel close it without a choice. CloseList removes the blocker at
 * once, while the list object lives on until its fade time is over and TearDownList clears the
 * shared state.
 */
#include "Scripts/UI/Controls/Dropdown.h"

#include <cmath>
#include <string>

#include "Platform/ScriptRuntime/VortanMethodFlags.h"
#include "Scripts/EngineApi/Application.h"
#include "Scripts/EngineApi/AttributeHelperEngine.h"
#include "Scripts/EngineApi/Core/ApiMarkerAttributes.h"
#include "Scripts/EngineApi/EngineApi.h"
#include "Scripts/EngineApi/Logging.h"
#include "Scripts/EngineApi/Mathf.h"
#include "Scripts/EngineApi/RectTransformUtility.h"
#include "Scripts/UI/Controls/Button.h"
#include "Scripts/UI/Core/GraphicRaycaster.h"
#include "Scripts/UI/EventSystem/EventSystem.h"
#include "Scripts/UI/ScriptImage.h"

using namespace TavixEngine;
using namespace TavixEngine::UI;
using namespace TavixEngine::EventSystems;

namespace
{
constexpr int32_t kCornerCount = 4;

void LogTemplateError(const char* text, TavixEngine::Object* context)
{
    Debug::LogErrorWithContext(System::String::New(text), context);
}

// Reuses a live component before adding one, so preparing the same template again does not stack
// up a second canvas, raycaster or row. Testing for life rather than for null also turns down a
// component that was destroyed while a pointer to it remained.
template <class T>
T* ComponentOrNew(GameObject* object)
{
    T* found = object->GetComponentOfType<T>();
    return TavixEngine::Object::IsAlive(found) ? found : object->AddComponentOfType<T>();
}

// The cast gives null when the component sits on a plain transform, so the result is only usable
// where a RectTransform is known to be there.
RectTransform* RectOf(Component* component)
{
    return VortanAs<RectTransform>(component->get_transform());
}
} // namespace

VORTAN_CLASS_BEGIN(OptionEntry, UI::kImage, "TavixEngine.UI", "OptionEntry", kVortanTypeAttrPublic | kVortanTypeAttrSerializable)
    VORTAN_FIELD(label, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_FIELD(picture, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_METHOD(get_label, kVortanMethodProperty);
    VORTAN_METHOD(set_label, kVortanMethodProperty);
    VORTAN_METHOD(get_picture, kVortanMethodProperty);
    VORTAN_METHOD(set_picture, kVortanMethodProperty);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(OptionEntryList, UI::kImage, "TavixEngine.UI", "OptionEntryList", kVortanTypeAttrPublic | kVortanTypeAttrSerializable)
    VORTAN_FIELD(entries, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_METHOD(get_entries, kVortanMethodProperty);
    VORTAN_METHOD(set_entries, kVortanMethodProperty);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(DropdownValueEvent, UI::kImage, "TavixEngine.UI", "DropdownValueEvent", kVortanTypeAttrPublic | kVortanTypeAttrSerializable)
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(ListRow, UI::kImage, "TavixEngine.UI", "ListRow", kVortanTypeAttrPublic)
    VORTAN_IMPLEMENTS(UiEventReceiver);
    VORTAN_IMPLEMENTS(HoverEnterReceiver);
    VORTAN_IMPLEMENTS(CancelReceiver);
    VORTAN_FIELD(rowText, kVortanFieldAttrPublic, TavixEngine::SerializeField);
    VORTAN_FIELD(rowImage, kVortanFieldAttrPublic, TavixEngine::SerializeField);
    VORTAN_FIELD(rowRect, kVortanFieldAttrPublic, TavixEngine::SerializeField);
    VORTAN_FIELD(rowToggle, kVortanFieldAttrPublic, TavixEngine::SerializeField);
    VORTAN_METHOD(HoverEntered, kVortanMethodSlot);
    VORTAN_METHOD(Cancelled, kVortanMethodSlot);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(Dropdown, UI::kImage, "TavixEngine.UI", "Dropdown", kVortanTypeAttrPublic)
    VORTAN_CLASS_ATTRIBUTE(TavixEngine::ComponentMenuAttribute, "UI/Dropdown", 35);
    VORTAN_CLASS_ATTRIBUTE(TavixEngine::RequireComponent, TavixEngine::RectTransform::StaticClass());
    VORTAN_IMPLEMENTS(ClickReceiver);
    VORTAN_IMPLEMENTS(SubmitReceiver);
    VORTAN_IMPLEMENTS(CancelReceiver);
    VORTAN_FIELD(listTemplate, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_FIELD(captionLabel, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_FIELD(captionPicture, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_FIELD(itemLabel, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_FIELD(itemPicture, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_FIELD(chosenIndex, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_FIELD(optionList, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_FIELD(onChoiceChanged, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    // From here on the fields are run state that Awake, PrepareTemplate and OpenList build up, so
    // unlike the settings above they carry no SerializeField.
    VORTAN_FIELD(listObject, kVortanFieldAttrPrivate);
    VORTAN_FIELD(blocker, kVortanFieldAttrPrivate);
    VORTAN_FIELD(rows, kVortanFieldAttrPrivate);
    VORTAN_FIELD(fadeRunner, kVortanFieldAttrPrivate);
    VORTAN_FIELD(templateReady, kVortanFieldAttrPrivate);
    VORTAN_STATIC_FIELD(noOption, kVortanFieldAttrPrivate);
    VORTAN_METHOD(get_listTemplate, kVortanMethodProperty);
    VORTAN_METHOD(set_listTemplate, kVortanMethodProperty);
    VORTAN_METHOD(get_captionLabel, kVortanMethodProperty);
    VORTAN_METHOD(set_captionLabel, kVortanMethodProperty);
    VORTAN_METHOD(get_captionPicture, kVortanMethodProperty);
    VORTAN_METHOD(set_captionPicture, kVortanMethodProperty);
    VORTAN_METHOD(get_itemLabel, kVortanMethodProperty);
    VORTAN_METHOD(set_itemLabel, kVortanMethodProperty);
    VORTAN_METHOD(get_itemPicture, kVortanMethodProperty);
    VORTAN_METHOD(set_itemPicture, kVortanMethodProperty);
    VORTAN_METHOD(get_options, kVortanMethodProperty);
    VORTAN_METHOD(set_options, kVortanMethodProperty);
    VORTAN_METHOD(get_onChoiceChanged, kVortanMethodProperty);
    VORTAN_METHOD(set_onChoiceChanged, kVortanMethodProperty);
    VORTAN_METHOD(get_chosenIndex, kVortanMethodProperty);
    VORTAN_METHOD(set_chosenIndex, kVortanMethodProperty);
    VORTAN_METHOD(AppendOptions, kVortanMethodAttrPublic);
    // The C++ methods need distinct names to be registered one by one, yet scripts see this one
    // and the next as overloads of AppendOptions. FadeListFrom is tied to FadeList in the same way
    // further down.
    VORTAN_METHOD_NAMED(AppendOptionLabels, "AppendOptions", kVortanMethodAttrPublic);
    VORTAN_METHOD_NAMED(AppendOptionPictures, "AppendOptions", kVortanMethodAttrPublic);
    VORTAN_METHOD(RemoveAllOptions, kVortanMethodAttrPublic);
    VORTAN_METHOD(RefreshCaption, kVortanMethodAttrPublic);
    VORTAN_METHOD(PrepareTemplate, kVortanMethodAttrPrivate);
    VORTAN_METHOD(OpenList, kVortanMethodAttrPublic);
    VORTAN_METHOD(CloseList, kVortanMethodAttrPublic);
    VORTAN_METHOD(Clicked, kVortanMethodSlot);
    VORTAN_METHOD(Submitted, kVortanMethodSlot);
    VORTAN_METHOD(Cancelled, kVortanMethodSlot);
    // The make and drop steps are registered as slots and called through VortanCallVirtual. They
    // are not C++ virtuals, so a direct call would pass by a derived dropdown's replacement.
    VORTAN_METHOD(MakeBlocker, kVortanMethodSlot);
    VORTAN_METHOD(DropBlocker, kVortanMethodSlot);
    VORTAN_METHOD(MakeListObject, kVortanMethodSlot);
    VORTAN_METHOD(DropListObject, kVortanMethodSlot);
    VORTAN_METHOD(MakeRow, kVortanMethodSlot);
    VORTAN_METHOD(DropRow, kVortanMethodSlot);
    VORTAN_METHOD(Awake, kVortanMethodHook);
    VORTAN_METHOD(OnDestroy, kVortanMethodHook);
    VORTAN_METHOD(RowChosen, kVortanMethodAttrPrivate);
    VORTAN_METHOD(FadeList, kVortanMethodAttrPrivate);
    VORTAN_METHOD_NAMED(FadeListFrom, "FadeList", kVortanMethodAttrPrivate);
    VORTAN_METHOD(SetListAlpha, kVortanMethodAttrPrivate);
    VORTAN_METHOD(DestroyListAfter, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

// --- ListRow ----------------------------------------------------------------------------------------------
void ListRow::HoverEntered(PointerEventRecord*)
{
    // Hovering moves the event system's selection to this row, so pointer and keyboard act on the
    // same row. Without an active event system the hover has no effect.
    EventSystem* system = EventSystem::get_ActiveSystem();
    if (Object::IsAlive(system))
        system->ChangeSelectionWithOwnRecord(get_gameObject());
}

void ListRow::Cancelled(UiEventRecord*)
{
    // The selected row receives the cancel, not the dropdown, so it is handed on from here. The
    // dropdown is looked up through the row's parents; when none is found there, nothing closes.
    auto* dropdown = GetComponentInParent<TavixEngine::UI::Dropdown>();
    if (Object::IsAlive(dropdown))
        dropdown->CloseList();
}

// --- Dropdown: data ---------------------------------------------------------------------------------------
Dropdown::Dropdown()
    : optionList(VortanNew<OptionEntryList>()), onChoiceChanged(VortanNew<DropdownValueEvent>()), rows(RowList::New())
{
}

OptionEntry* Dropdown::NoOption()
{
    if (noOption == nullptr)
        noOption = VortanNew<OptionEntry>();
    return noOption;
}

// Each of these setters stores the reference and then refreshes the caption, so a newly assigned
// label or picture shows the current choice at once. The macro's first argument must match the
// field name exactly, since it forms both the setter's name and the assignment.
#define TAVIX_CAPTION_SETTER(Name, Type)                                                                           \
    void Dropdown::set_##Name(Type* value)                                                                          \
    {                                                                                                               \
        Name = value;                                                                                               \
        RefreshCaption();                                                                                           \
    }
TAVIX_CAPTION_SETTER(listTemplate, RectTransform)
TAVIX_CAPTION_SETTER(captionLabel, Text)
TAVIX_CAPTION_SETTER(captionPicture, Image)
TAVIX_CAPTION_SETTER(itemLabel, Text)
TAVIX_CAPTION_SETTER(itemPicture, Image)
#undef TAVIX_CAPTION_SETTER

void Dropdown::set_options(OptionList* value)
{
    // The caller's list is kept, not copied, so later changes to it reach the dropdown without a
    // caption refresh. Null becomes a new empty list because the other methods read the count
    // without a null test. The chosen index stays as it is; OptionAt clamps it when reading.
    optionList->entries = value != nullptr ? value : OptionList::New();
    RefreshCaption();
}

// Needs at least one option. With three options the last index is 2, so -1 gives 0, 1 stays 1 and
// 7 gives 2. On an empty list the last index would be -1, which is no valid position, so both
// callers test the count first.
int32_t Dropdown::ClampedIndex(int32_t index)
{
    const int32_t last = optionList->entries->get_Count() - 1;
    return index < 0 ? 0 : (index > last ? last : index);
}

// Does not return null: an empty list and a null entry both give the shared empty option, so
// callers can read label and picture directly. An index left too high by a shortened list reads
// the last option.
OptionEntry* Dropdown::OptionAt(int32_t index)
{
    OptionList* entries = optionList->entries;
    if (entries->get_Count() == 0)
        return NoOption();
    OptionEntry* entry = entries->get_Item(ClampedIndex(index));
    return entry != nullptr ? entry : NoOption();
}

void Dropdown::set_chosenIndex(int32_t value)
{
    // In play mode, setting the current index again or setting one on an empty list ends here,
    // without a caption refresh or an event. Picking the row already chosen relies on this to
    // close the list silently.
    if (Application::get_isPlaying() && (value == chosenIndex || optionList->entries->get_Count() == 0))
        return;
    // With three options, a value of 9 is stored as 2, and listeners receive the stored 2 rather
    // than the 9 that was passed in.
    chosenIndex = Mathf::ClampInt(value, 0, optionList->entries->get_Count() - 1);
    // The caption is updated before the event is raised, so a listener that reads it finds the new
    // choice.
    RefreshCaption();
    onChoiceChanged->Invoke(chosenIndex);
}

void Dropdown::AppendOptions(OptionList* entries)
{
    VortanNotNull(entries);
    // The entries themselves are shared with the caller's list, so changing one later changes it
    // in both places.
    for (int32_t i = 0; i < entries->get_Count(); ++i)
        optionList->entries->Add(entries->get_Item(i));
    // Refreshed once after the loop, not per entry. It is needed even though the index did not
    // move: on a formerly empty list, index 0 now names a real option. No value event is raised.
    RefreshCaption();
}

void Dropdown::AppendOptionLabels(System::Collections::Generic::List<System::String*>* labels)
{
    VortanNotNull(labels);
    for (int32_t i = 0; i < labels->get_Count(); ++i)
        optionList->entries->Add(VortanNew<OptionEntry>(labels->get_Item(i)));
    RefreshCaption();
}

void Dropdown::AppendOptionPictures(System::Collections::Generic::List<Sprite*>* pictures)
{
    VortanNotNull(pictures);
    for (int32_t i = 0; i < pictures->get_Count(); ++i)
        optionList->entries->Add(VortanNew<OptionEntry>(pictures->get_Item(i)));
    RefreshCaption();
}

void Dropdown::RemoveAllOptions()
{
    // Only the options go; the chosen index keeps its value. The refresh then meets an empty list
    // and blanks the caption through the shared empty option.
    optionList->entries->Clear();
    RefreshCaption();
}

void Dropdown::RefreshCaption()
{
    // The entry is never null here, but its label and picture may be. A missing label is written
    // as empty text to wipe the previous one, and a missing picture switches the image off instead
    // of leaving the old sprite visible.
    OptionEntry* entry = OptionAt(chosenIndex);
    if (Object::IsAlive(captionLabel))
        captionLabel->SetContent(entry->label != nullptr ? entry->label : System::String::Empty());
    if (Object::IsAlive(captionPicture))
    {
        captionPicture->SetBaseSprite(entry->picture);
        captionPicture->set_enabled(Object::IsAlive(entry->picture));
    }
}

void Dropdown::Awake()
{
    Selectable::Awake();
    if (chosenIndex < 0)
        chosenIndex = 0; // stored data may hold a negative index; nothing reads below the list
    // The runner must exist and know its host before the first fade. Until then FadeListFrom
    // returns without starting a tween.
    if (fadeRunner == nullptr)
        fadeRunner = VortanNew<FadeRunner>();
    fadeRunner->Init(this);
    // This goes by the sprite the image already holds, not by the chosen option, because Awake
    // itself does not refresh the caption.
    if (Object::IsAlive(captionPicture))
        captionPicture->set_enabled(Object::IsAlive(captionPicture->GetBaseSprite()));
    if (Object::IsAlive(listTemplate))
        listTemplate->get_gameObject()->SetActive(false);
}

// --- Dropdown: the template -------------------------------------------------------------------------------
void Dropdown::PrepareTemplate()
{
    // Starts from false so that an early return leaves the template unusable, and the next
    // OpenList comes back here to check it again.
    templateReady = false;
    if (!Object::IsAlive(listTemplate))
    {
        LogTemplateError("The dropdown list template is not assigned.", this);
        return;
    }
    GameObject* templateObject = listTemplate->get_gameObject();
    // The template stays active while it is checked and given its components; both ways out below
    // hide it again.
    templateObject->SetActive(true);
    Toggle* toggle = templateObject->GetComponentInChildren<Toggle>(true);
    templateReady = true;
    // The order of these tests matters: the later ones use the toggle and its parent, which the
    // first ones vouch for. The toggle must be on a child because the row is copied many times
    // inside the list, while the template itself is copied once as the whole list. Its parent must
    // be a RectTransform because OpenList measures and resizes that parent as the content area.
    if (!Object::IsAlive(toggle) || toggle->get_transform() == static_cast<Transform*>(listTemplate))
    {
        templateReady = false;
        LogTemplateError("The dropdown list template needs a child row with a Toggle.", listTemplate);
    }
    else if (VortanAs<RectTransform>(toggle->get_transform()->GetParent()) == nullptr)
    {
        templateReady = false;
        LogTemplateError("The dropdown list row's parent is not a RectTransform.", listTemplate);
    }
    else if (Object::IsAlive(itemLabel) && !itemLabel->get_transform()->IsChildOf(toggle->get_transform()))
    {
        templateReady = false;
        LogTemplateError("The dropdown item label is not on the row or below it.", listTemplate);
    }
    else if (Object::IsAlive(itemPicture) && !itemPicture->get_transform()->IsChildOf(toggle->get_transform()))
    {
        templateReady = false;
        LogTemplateError("The dropdown item picture is not on the row or below it.", listTemplate);
    }
    if (!templateReady)
    {
        templateObject->SetActive(false);
        return;
    }
    // These references travel with the copies: instantiating the template, and later the row,
    // makes them point at the matching parts of the new copy. AddRow can therefore fill a row
    // without searching its children.
    auto* row = ComponentOrNew<ListRow>(toggle->get_gameObject());
    row->rowText = itemLabel;
    row->rowImage = itemPicture;
    row->rowToggle = toggle;
    row->rowRect = RectOf(toggle);

    auto* canvas = ComponentOrNew<Canvas>(templateObject);
    canvas->set_overrideSorting(true);
    canvas->set_sortingOrder(kListSortingOrder);
    // The list gets a canvas of its own, so it also needs its own raycaster for its rows to
    // receive pointer hits. The CanvasGroup is what FadeList and SetListAlpha read and write
    // without a null test.
    ComponentOrNew<GraphicRaycaster>(templateObject);
    ComponentOrNew<CanvasGroup>(templateObject);
    templateObject->SetActive(false);
    templateReady = true;
}

// --- Dropdown: opening ------------------------------------------------------------------------------------
void Dropdown::OpenList()
{
    // A list that is still fading out counts as open, because its object lives until TearDownList.
    // Opening again within that time does nothing.
    if (!IsLiveOf(this) || !IsInteractiveOf(this) || Object::IsAlive(listObject))
        return;
    if (templateReady)
    {
        // A row toggle destroyed since the last opening makes the template unsound again.
        ListRow* templateRow = Object::IsAlive(listTemplate) ? listTemplate->get_gameObject()->GetComponentInChildren<ListRow>(true) : nullptr;
        // Also catches a template assigned after the last preparation: if it carries no ListRow
        // yet, it is prepared below before being copied.
        if (!Object::IsAlive(templateRow) || !Object::IsAlive(templateRow->rowToggle))
            templateReady = false;
    }
    if (!templateReady)
    {
        PrepareTemplate();
        if (!templateReady)
            return;
    }

    // The canvas taken is the first one the parent search returns. The pooled list goes back
    // before the null test, so the early return cannot keep it. Leaving here is still free of side
    // effects, as nothing has been created yet.
    auto* canvases = UiListPool<Canvas*>::Get();
    get_gameObject()->GetComponentsInParent<Canvas>(false, canvases);
    Canvas* rootCanvas = canvases->get_Count() > 0 ? canvases->get_Item(0) : nullptr;
    UiListPool<Canvas*>::Release(canvases);
    if (rootCanvas == nullptr)
        return;

    GameObject* templateObject = listTemplate->get_gameObject();
    templateObject->SetActive(true);
    listObject = VortanCallVirtual<&Dropdown::MakeListObject>(this, templateObject);
    listObject->set_name(System::String::New(kListName));
    listObject->SetActive(true);
    auto* listRect = VortanAs<RectTransform>(listObject->get_transform());
    // The copy becomes a sibling of the template and, with false, keeps its local layout, so it
    // opens where the template was laid out.
    listRect->SetParent(listTemplate->get_transform()->GetParent(), false);

    ListRow* itemRow = listObject->GetComponentInChildren<ListRow>(true);
    auto* content = VortanAs<RectTransform>(itemRow->rowRect->GetParent());
    itemRow->get_gameObject()->SetActive(true);

    // These values come from the copied row before the content is resized, and give the margins
    // around it. Take a content spanning -14 to 14 and a row spanning -10 to 10 at local height 0:
    // offsetMin.y is -10 + 14 = 4 and offsetMax.y is 10 - 14 = -4, so 4 units are kept below and
    // above.
    const Rect contentRect = content->get_rect();
    const Rect itemRect = itemRow->rowRect->get_rect();
    const Vector3 rowLocal = itemRow->rowRect->get_localPosition();
    const Vector2 offsetMin = itemRect.GetMin() - contentRect.GetMin() + Vector2(rowLocal.x, rowLocal.y);
    const Vector2 offsetMax = itemRect.GetMax() - contentRect.GetMax() + Vector2(rowLocal.x, rowLocal.y);
    const Vector2 itemSize = itemRect.GetSize();

    rows->Clear();
    Toggle* previous = nullptr;
    const int32_t shownIndex = optionList->entries->get_Count() > 0 ? ClampedIndex(chosenIndex) : -1;
    for (int32_t i = 0; i < optionList->entries->get_Count(); ++i)
    {
        ListRow* row = AddRow(optionList->entries->get_Item(i), itemRow);
        if (row == nullptr)
            continue;
        Toggle* toggle = row->rowToggle;
        // The switch is set before the listener is added. The other way round, marking the current
        // row would call RowChosen while the list is still being built.
        toggle->SetSwitchedOn(i == shownIndex);
        toggle->valueChangedEvent->AddListener(VortanDelegateForCallable<TavixEngine::Events::ScriptActionOf<bool>, void, bool>(
            [this, toggle](bool) { RowChosen(toggle); }));
        // Selecting the current row lets keyboard or gamepad movement start from the chosen
        // option.
        if (toggle->IsSwitchedOn())
            VortanCallVirtual<&Selectable::MakeSelected>(toggle);
        if (previous != nullptr)
        {
            // Neighbouring rows are chained with fixed targets: down and right lead to the next
            // row, up and left to the previous one. Navigation is read into local copies, so it
            // has to be written back. Reading the previous row's value afresh keeps the up and
            // left links it got one round earlier.
            Navigation before = previous->get_navigation();
            Navigation after = toggle->get_navigation();
            before.mode = NavigationMode::NavFixedTargets;
            after.mode = NavigationMode::NavFixedTargets;
            before.selectOnDown = toggle;
            before.selectOnRight = toggle;
            after.selectOnLeft = previous;
            after.selectOnUp = previous;
            previous->set_navigation(before);
            toggle->set_navigation(after);
        }
        previous = toggle;
    }

    // Counts the rows really made, not the options, since a row that MakeRow failed to deliver
    // takes no space.
    const int32_t count = rows->get_Count();
    Vector2 contentSize = content->get_sizeDelta();
    // With margins of 4, a row height of 20 and three rows this gives 4 + 60 + 4 = 68; offsetMax.y
    // is negative, so subtracting it adds the upper margin.
    contentSize.y = offsetMin.y + itemSize.y * static_cast<float>(count) - offsetMax.y;
    content->set_sizeDelta(contentSize);

    // Shrinks a list that is taller than its content: 150 against 68 leaves 82 to take off. A
    // content taller than the list leaves the list at its template height.
    const float extra = listRect->get_rect().GetHeight() - content->get_rect().GetHeight();
    if (extra > 0.0f)
    {
        Vector2 listSize = listRect->get_sizeDelta();
        listSize.y -= extra;
        listRect->set_sizeDelta(listSize);
    }

    // A list running off the root canvas is mirrored on that axis (typically: opens upwards).
    auto* corners = System::ArrayOf<Vector3>::New(kCornerCount);
    listRect->GetWorldCorners(corners);
    auto* rootRect = VortanAs<RectTransform>(rootCanvas->get_transform());
    const Rect rootBounds = rootRect->get_rect();
    for (int32_t axis = 0; axis < 2; ++axis)
    {
        bool outside = false;
        for (int32_t c = 0; c < kCornerCount; ++c)
        {
            // Corners are brought into the root canvas's local space because its bounds are given
            // there. One corner beyond an edge is enough to mirror that axis, and the two axes are
            // judged separately.
            const Vector3 local = rootRect->InverseTransformPoint((*corners)[c]);
            const float v = axis == 0 ? local.x : local.y;
            const float lo = axis == 0 ? rootBounds.GetXMin() : rootBounds.GetYMin();
            const float hi = axis == 0 ? rootBounds.GetXMax() : rootBounds.GetYMax();
            if (v < lo || v > hi)
                outside = true;
        }
        if (outside)
            RectTransformUtility::FlipLayoutOnAxis(listRect, axis, false, false);
    }

    for (int32_t i = 0; i < count; ++i)
    {
        RectTransform* rowRect = rows->get_Item(i)->rowRect;
        Vector2 anchorMin = rowRect->get_anchorMin();
        Vector2 anchorMax = rowRect->get_anchorMax();
        // Anchoring to the bottom edge makes the position below count upwards from there, whatever
        // vertical anchors the template row had.
        anchorMin.y = 0.0f;
        anchorMax.y = 0.0f;
        rowRect->set_anchorMin(anchorMin);
        rowRect->set_anchorMax(anchorMax);
        Vector2 position = rowRect->get_anchoredPosition();
        // Rows are counted from the bottom, so the first option gets the greatest height. With
        // three rows of 20, a margin of 4 and a pivot of 0.5, row 0 sits at 4 + 40 + 10 = 54 and
        // row 2 at 4 + 0 + 10 = 14.
        position.y = offsetMin.y + itemSize.y * static_cast<float>(count - 1 - i) + itemSize.y * rowRect->get_pivot().y;
        rowRect->set_anchoredPosition(position);
        Vector2 size = rowRect->get_sizeDelta();
        size.y = itemSize.y;
        rowRect->set_sizeDelta(size);
    }

    FadeListFrom(kFadeSeconds, 0.0f, 1.0f);
    templateObject->SetActive(false);
    // The row that served as the pattern is hidden, not destroyed. It keeps its place among the
    // content's children, and RowChosen counts on that when it turns a sibling position into an
    // option index.
    itemRow->get_gameObject()->SetActive(false);
    // Has to come after listObject is set, because MakeBlocker reads the sorting values from the
    // list's canvas.
    blocker = VortanCallVirtual<&Dropdown::MakeBlocker>(this, rootCanvas);
}

ListRow* Dropdown::AddRow(OptionEntry* option, ListRow* itemRow)
{
    if (option == nullptr)
        option = NoOption(); // a null entry shows as an empty row
    ListRow* row = VortanCallVirtual<&Dropdown::MakeRow>(this, itemRow);
    // A replaced MakeRow may deliver nothing; the null result makes OpenList skip this option.
    if (!Object::IsAlive(row))
        return nullptr;
    // Rows join the same parent as the pattern row in option order, which is the order RowChosen
    // later reads back.
    row->rowRect->SetParent(itemRow->rowRect->GetParent(), false);
    row->get_gameObject()->SetActive(true);
    // The number is the count before this row is added, so the first row labelled Red is named
    // "Item 0: Red", and one without a label just "Item 0".
    std::string name = kRowPrefix + std::to_string(rows->get_Count());
    if (option->label != nullptr)
        name += kRowSeparator + option->label->ToUtf8();
    row->get_gameObject()->set_name(System::String::New(name.c_str()));
    // A copy may inherit an on state from the pattern row. It is cleared here, before OpenList
    // adds its listener and marks the current row.
    if (Object::IsAlive(row->rowToggle))
        row->rowToggle->SetSwitchedOn(false);
    if (Object::IsAlive(row->rowText))
        row->rowText->SetContent(option->label != nullptr ? option->label : System::String::Empty());
    if (Object::IsAlive(row->rowImage))
    {
        row->rowImage->SetBaseSprite(option->picture);
        row->rowImage->set_enabled(Object::IsAlive(option->picture));
    }
    rows->Add(row);
    return row;
}

GameObject* Dropdown::MakeBlocker(Canvas* rootCanvas)
{
    auto* made = VortanNew<GameObject>(System::String::New(kBlockerName));
    auto* rect = made->AddComponentOfType<RectTransform>();
    rect->SetParent(rootCanvas->get_transform(), false);
    // Anchors at both corners with no extra size stretch the blocker over the whole canvas, so a
    // click anywhere beside the list lands on it.
    rect->set_anchorMin(Vector2(0.0f, 0.0f));
    rect->set_anchorMax(Vector2(1.0f, 1.0f));
    rect->set_sizeDelta(Vector2(0.0f, 0.0f));

    auto* canvas = made->AddComponentOfType<Canvas>();
    canvas->set_overrideSorting(true);
    Canvas* listCanvas = listObject->GetComponentOfType<Canvas>();
    canvas->set_sortingLayerID(listCanvas->get_sortingLayerID());
    // One step below the list, 29999 under the list's 30000, in the same sorting layer: above the
    // rest of the interface, yet not in the way of the rows.
    canvas->set_sortingOrder(listCanvas->get_sortingOrder() - 1);

    made->AddComponentOfType<GraphicRaycaster>();
    made->AddComponentOfType<CanvasRenderer>();
    // Fully transparent, but still a graphic for the raycaster to hit; the button needs that to
    // receive its click.
    made->AddComponentOfType<Image>()->SetVertexColor(Color(0.0f, 0.0f, 0.0f, 0.0f));
    auto* button = made->AddComponentOfType<Button>();
    button->get_onClick()->AddListener(
        VortanDelegateForCallable<TavixEngine::Events::ScriptAction, void>([this]() { CloseList(); }));
    return made;
}

void Dropdown::DropBlocker(GameObject* made)
{
    Object::DestroyZeroDelay(made);
}

GameObject* Dropdown::MakeListObject(GameObject* templateObject)
{
    return Object::Instantiate<GameObject>(templateObject);
}

void Dropdown::DropListObject(GameObject* made)
{
    Object::DestroyZeroDelay(made);
}

ListRow* Dropdown::MakeRow(ListRow* templateRow)
{
    return Object::Instantiate<ListRow>(templateRow);
}

// --- Dropdown: closing and choosing -----------------------------------------------------------------------
void Dropdown::CloseList()
{
    if (Object::IsAlive(listObject))
    {
        // The fade only changes the alpha. Removing the object is left to the coroutine below,
        // which waits for the same length of time.
        FadeList(kFadeSeconds, 0.0f);
        if (IsLiveOf(this))
        {
            VortanCoroutine routine = DestroyListAfter(kFadeSeconds);
            StartCoroutine_Auto(reinterpret_cast<System::Collections::IEnumerator*>(routine.Enumerator()));
        }
    }
    // The blocker goes right away, so the rest of the interface takes clicks again while the list
    // is still fading.
    if (Object::IsAlive(blocker))
        VortanCallVirtual<&Dropdown::DropBlocker>(this, blocker);
    blocker = nullptr;
    // Selection returns to the dropdown, since the row that may have held it is about to vanish.
    VortanCallVirtual<&Selectable::MakeSelected>(this);
}

VortanCoroutine Dropdown::DestroyListAfter(float delay)
{
    float waited = 0.0f;
    // Unscaled time matches the tween's clock, so a list also closes while game time is stopped.
    // With frames of 0.06 seconds, a delay of 0.15 ends after the third wait, at 0.18.
    while (waited < delay)
    {
        co_yield nullptr;
        waited += Time::get_unscaledDeltaTime();
    }
    TearDownList();
}

void Dropdown::TearDownList()
{
    // Rows are handed to DropRow before the list object goes, so a derived dropdown can still take
    // them back whole. Clearing the rows and the pointer makes a second run find nothing to do,
    // and lets OpenList build a new list.
    for (int32_t i = 0; i < rows->get_Count(); ++i)
    {
        ListRow* row = rows->get_Item(i);
        if (Object::IsAlive(row))
            VortanCallVirtual<&Dropdown::DropRow>(this, row);
    }
    rows->Clear();
    if (Object::IsAlive(listObject))
        VortanCallVirtual<&Dropdown::DropListObject>(this, listObject);
    listObject = nullptr;
}

void Dropdown::OnDestroy()
{
    // The list copy may sit outside this object and the blocker always does: they go with the dropdown.
    if (Object::IsAlive(blocker))
        Object::DestroyZeroDelay(blocker);
    blocker = nullptr;
    TearDownList();
}

void Dropdown::RowChosen(Toggle* toggle)
{
    // Clicking the current row switches it off, which arrives here first. With option 1 chosen, it
    // is switched on again, the second call finds sibling 2 and sets index 1; in play mode that
    // raises no event, and the list closes.
    if (!toggle->IsSwitchedOn())
    {
        toggle->SetSwitchedOn(true); // its value event comes back here
        return;
    }
    Transform* own = toggle->get_transform();
    Transform* parent = own->GetParent();
    int32_t sibling = -1;
    for (int32_t k = 0; parent != nullptr && k < parent->get_childCount(); ++k)
        if (parent->GetChild(k) == own)
            sibling = k;
    // Child 0 is the hidden pattern row, so option 0 is child 1 and option 2 is child 3. A toggle
    // without a parent leaves -1, and neither case names an option.
    if (sibling <= 0)
        return;
    set_chosenIndex(sibling - 1);
    CloseList();
}

void Dropdown::Clicked(PointerEventRecord*)
{
    OpenList();
}

void Dropdown::Submitted(UiEventRecord*)
{
    OpenList();
}

void Dropdown::Cancelled(UiEventRecord*)
{
    CloseList();
}

// --- Dropdown: fading -------------------------------------------------------------------------------------
void Dropdown::FadeList(float duration, float target)
{
    if (!Object::IsAlive(listObject))
        return;
    // Starts from the current alpha, so closing a list that has only reached 0.4 fades on from
    // there without a jump.
    FadeListFrom(duration, listObject->GetComponentOfType<CanvasGroup>()->get_alpha(), target);
}

void Dropdown::FadeListFrom(float duration, float start, float target)
{
    // NaN never equals itself, so two NaN ends are matched separately. Equal ends need no tween,
    // and without a runner the alpha stays as it is.
    const bool same = target == start || (std::isnan(target) && std::isnan(start));
    if (same || fadeRunner == nullptr)
        return;
    FloatTween tween;
    tween.lengthSeconds = duration;
    tween.fromValue = start;
    tween.toValue = target;
    tween.useUnscaledTime = true;
    tween.AddTargetListener(VortanDelegateForCallable<TavixEngine::Events::ScriptActionOf<float>, void, float>(
        [this](float alpha) { SetListAlpha(alpha); }));
    fadeRunner->StartTween(tween);
}

void Dropdown::SetListAlpha(float alpha)
{
    // The tween may still report a value after the list was torn down, so the object is checked on
    // each call.
    if (Object::IsAlive(listObject))
        listObject->GetComponentOfType<CanvasGroup>()->set_alpha(alpha);
}
