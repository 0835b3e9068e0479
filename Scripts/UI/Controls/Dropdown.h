/*
 * Declares the dropdown control together with its option data, its value event and the row
 * component that its list is made of. Options live in a stored holder, and the chosen index points
 * into them. The open list, its blocker and its rows exist only between OpenList and the teardown
 * that follows CloseList. Derived dropdowns can replace the make and drop steps without touching
 * that sequence.
 */
#pragma once

#include <cstdint>

#include "Platform/ScriptRuntime/VortanCoroutine.h"
#include "Scripts/EngineApi/Events/ScriptEventsGeneric.h"
#include "Scripts/EngineApi/Events/UiContainers.h"
#include "Scripts/UI/Controls/Selectable.h"
#include "Scripts/UI/Controls/Toggle.h"
#include "Scripts/UI/Core/Text.h"
#include "Scripts/UI/Core/ValueTweens.h"

namespace TavixEngine::UI
{
// One choice of a dropdown: a label, a picture, either or both absent.
class OptionEntry : public System::Object
{
    VORTAN_CLASS(OptionEntry, System::Object)

public:
    OptionEntry() {}
    explicit OptionEntry(System::String* text) : label(text) {}
    explicit OptionEntry(Sprite* image) : picture(image) {}
    OptionEntry(System::String* text, Sprite* image) : label(text), picture(image) {}

    System::String* get_label() { return label; }
    void set_label(System::String* value) { label = value; }
    Sprite* get_picture() { return picture; }
    void set_picture(Sprite* value) { picture = value; }

    // Null stands for absent in both fields. Readers turn a null label into empty text and switch
    // the image off for a missing picture.
    System::String* label = nullptr;
    Sprite* picture = nullptr;
};

// The stored holder of a dropdown's options.
class OptionEntryList : public System::Object
{
    VORTAN_CLASS(OptionEntryList, System::Object)

public:
    using Entries = System::Collections::Generic::List<OptionEntry*>;

    // Made along with the holder, because the dropdown reads the entries without testing for null.
    OptionEntryList() : entries(Entries::New()) {}

    Entries* get_entries() { return entries; }
    void set_entries(Entries* value) { entries = value; }

    Entries* entries;
};

// Raised with the chosen index.
class DropdownValueEvent : public TavixEngine::Events::ScriptEventOf<int32_t>
{
    VORTAN_CLASS(DropdownValueEvent, TavixEngine::Events::ScriptEventOf<int32_t>)

public:
    DropdownValueEvent() {}
};

// The part of a list row the dropdown fills in; hovering selects the row, cancel closes the list.
class ListRow : public VortanBehaviour
{
    VORTAN_CLASS(ListRow, VortanBehaviour)

public:
    void HoverEntered(EventSystems::PointerEventRecord* record);
    void Cancelled(EventSystems::UiEventRecord* record);

    // PrepareTemplate sets these on the template's row. The text and the image may stay null, and
    // AddRow then leaves them out, but rowRect is used without a test.
    Text* rowText = nullptr;
    Image* rowImage = nullptr;
    RectTransform* rowRect = nullptr;
    Toggle* rowToggle = nullptr;
};

// Shows the chosen option and opens a list of all options, copied from a template, above everything else.
class Dropdown : public Selectable
{
    VORTAN_CLASS(Dropdown, Selectable)

public:
    using OptionList = OptionEntryList::Entries;
    using RowList = System::Collections::Generic::List<ListRow*>;
    using FadeRunner = TweenCoroutineRunner<FloatTween>;

    // Serves as the length of both fades and as the wait before a closed list is destroyed, so the
    // two stay in step.
    static constexpr float kFadeSeconds = 0.15f;
    static constexpr int32_t kListSortingOrder = 30000;
    static constexpr const char* kListName = "Dropdown List";
    static constexpr const char* kBlockerName = "Blocker";
    static constexpr const char* kRowPrefix = "Item ";
    static constexpr const char* kRowSeparator = ": ";

    Dropdown();

    RectTransform* get_listTemplate() { return listTemplate; }
    void set_listTemplate(RectTransform* value);
    Text* get_captionLabel() { return captionLabel; }
    void set_captionLabel(Text* value);
    Image* get_captionPicture() { return captionPicture; }
    void set_captionPicture(Image* value);
    Text* get_itemLabel() { return itemLabel; }
    void set_itemLabel(Text* value);
    Image* get_itemPicture() { return itemPicture; }
    void set_itemPicture(Image* value);
    // Hands out the live list. Changes made through it do not refresh the caption, so call
    // RefreshCaption afterwards.
    OptionList* get_options() { return optionList->entries; }
    void set_options(OptionList* value);
    DropdownValueEvent* get_onChoiceChanged() { return onChoiceChanged; }
    void set_onChoiceChanged(DropdownValueEvent* value) { onChoiceChanged = value; }
    int32_t get_chosenIndex() { return chosenIndex; }
    void set_chosenIndex(int32_t value);

    void AppendOptions(OptionList* entries);
    void AppendOptionLabels(System::Collections::Generic::List<System::String*>* labels);
    void AppendOptionPictures(System::Collections::Generic::List<Sprite*>* pictures);
    void RemoveAllOptions();

    void RefreshCaption();
    void PrepareTemplate();
    void OpenList();
    void CloseList();
    // Stays true during the fade-out, until the list object is torn down.
    bool IsListOpen() { return TavixEngine::Object::IsAlive(listObject); }

    void Clicked(EventSystems::PointerEventRecord* record);
    void Submitted(EventSystems::UiEventRecord* record);
    void Cancelled(EventSystems::UiEventRecord* record);

    // Construction steps a derived dropdown may replace.
    GameObject* MakeBlocker(Canvas* rootCanvas);
    void DropBlocker(GameObject* made);
    GameObject* MakeListObject(GameObject* templateObject);
    void DropListObject(GameObject* made);
    ListRow* MakeRow(ListRow* templateRow);
    // Does nothing here because the rows are children of the list object and go with it. A derived
    // dropdown that keeps its rows for reuse can take them back at this point.
    void DropRow(ListRow* made) { (void)made; }

    void Awake();
    void OnDestroy();

    void RowChosen(Toggle* toggle);
    void FadeList(float duration, float target);
    void FadeListFrom(float duration, float start, float target);
    void SetListAlpha(float alpha);
    VortanCoroutine DestroyListAfter(float delay);

    RectTransform* listTemplate = nullptr;
    Text* captionLabel = nullptr;
    Image* captionPicture = nullptr;
    Text* itemLabel = nullptr;
    Image* itemPicture = nullptr;
    // May lie beyond the end after options were removed; reads clamp it, while Awake lifts a
    // negative stored value to 0.
    int32_t chosenIndex = 0;
    OptionEntryList* optionList;
    DropdownValueEvent* onChoiceChanged;

    // Being alive is what marks the list as open, and OpenList refuses to run while it is.
    GameObject* listObject = nullptr;
    GameObject* blocker = nullptr;
    // Holds the rows made for the open list in option order, without the hidden pattern row.
    RowList* rows;
    FadeRunner* fadeRunner = nullptr;
    // True only after the template passed all checks and got its components. OpenList takes it
    // back when the template's row or toggle is gone.
    bool templateReady = false;

    static OptionEntry* NoOption();
    static inline OptionEntry* noOption = nullptr; // static data: the collector scans it

private:
    // The option shown at an index; a null entry reads as no option.
    OptionEntry* OptionAt(int32_t index);
    int32_t ClampedIndex(int32_t index);
    // Returns null when MakeRow delivers no live row, and adds nothing to the rows in that case.
    ListRow* AddRow(OptionEntry* option, ListRow* itemRow);
    // Shared by the delayed close and OnDestroy. It leaves the blocker alone, so both paths deal
    // with that beforehand.
    void TearDownList();
};
} // namespace TavixEngine::UI
