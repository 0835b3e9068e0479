/*
 * Keeps the state of an on-screen keyboard and its two text editors over SDL text input.
 * ShellKeyboardSetParams comes first: it makes the delegate if needed, closes an open keyboard and
 * picks the editor. ShellKeyboardShow then makes that editor first responder, which starts SDL
 * input and places the editor above the band. Typing changes its text until hide, return or escape
 * ends editing; the text and the done and canceled flags stay readable afterwards. Gaining and
 * losing first responder call the notification methods directly, so their state changes are
 * complete when the outer call returns.
 */
#include "Platform/Shell/ShellKeyboard.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "Platform/Shell/ShellDevice.h"
#include "Platform/Shell/ShellTouch.h"
#include "Runtime/Foundation/Text/UtfConversion.h"

namespace
{
KeyboardDelegate* s_Delegate = nullptr;
ShellView* s_HostView = nullptr;
ShellViewTouchModeFunction s_TouchMode = nullptr;
bool s_RequestedInputHidden = false;
// Marks a request that updateInputHidden has not applied yet. A request made while the keyboard is
// closed waits here until the editor is next positioned.
bool s_InputHiddenPending = false;
bool s_TextWorkaround = false;

// Script keyboard types 0..7 to the system's; anything else is the default keyboard.
constexpr int64_t kKeyboardTypeTable[8] = {0, 1, 2, 3, 4, 5, 6, 7};
constexpr int64_t kKeyboardTypeURL = 3;
constexpr int64_t kKeyboardTypeEmail = 7;
constexpr int64_t kAutocapitalizationNone = 0;
constexpr int64_t kAutocapitalizationSentences = 2;
constexpr int64_t kAutocorrectionDefault = 0;
constexpr int64_t kAutocorrectionNo = 1;
constexpr int64_t kAppearanceDefault = 0;
constexpr int64_t kAppearanceAlert = 1;
constexpr int64_t kReturnKeyDefault = 0;
constexpr int64_t kReturnKeyDone = 9;
constexpr double kToolbarHeight = 40.0;
// Room beside the text field for the Done and Cancel items.
constexpr double kToolbarItemsWidth = 154.0;
// The lower height applies strictly above kDenseScreenDPI: a screen of exactly 300 DPI still gets
// 100 points.
constexpr double kTextViewHeightDense = 75.0;
constexpr double kTextViewHeight = 100.0;
constexpr float kDenseScreenDPI = 300.0f;

[[noreturn]] void KeyboardAssertionFailed(const char* message)
{
    std::fprintf(stderr, "Assertion failed: %s (Classes/Tavix/Keyboard)\n", message);
    std::fflush(stderr);
    std::abort();
}

std::u16string ToUtf16(const char* utf8)
{
    if (utf8 == nullptr)
        return {};
    const size_t length = std::strlen(utf8);
    // UTF-8 never needs more UTF-16 units than it has bytes, so the byte count is room enough: a
    // two-byte letter gives one unit, a four-byte emoji two. The resize to the converted count
    // drops the unused tail.
    std::u16string out(length, u'\0');
    const int count = ConvertUtf8ToUtf16WithSurrogatePairs(utf8, length, reinterpret_cast<uint16_t*>(out.data()));
    out.resize(static_cast<size_t>(count));
    return out;
}

std::string ToUtf8(const std::u16string& text)
{
    return ConvertUtf16ToUtf8Replacing(reinterpret_cast<const uint16_t*>(text.data()), text.size());
}

// The widget is a plain struct that doesn't release its view. Copies share the one pointer, so
// exactly one holder may pass it to ReleaseWidget.
KeyboardWidget MakeWidget(double x, double y, double width, double height, bool hidden)
{
    KeyboardWidget widget;
    widget.view = ShellView::Create(x, y, width, height);
    widget.hidden = hidden;
    return widget;
}

void ReleaseWidget(KeyboardWidget& widget)
{
    if (widget.view != nullptr)
        widget.view->Release();
    widget.view = nullptr;
}

bool IsSdlVideoUp()
{
    return SDL_WasInit(SDL_INIT_VIDEO) != 0;
}
} // namespace

KeyboardRect KeyboardWidget::Frame() const
{
    return view != nullptr ? KeyboardRect{view->GetX(), view->GetY(), view->GetWidth(), view->GetHeight()} : KeyboardRect{};
}

void KeyboardWidget::SetFrame(const KeyboardRect& frame)
{
    if (view != nullptr)
        view->SetFrame(frame.x, frame.y, frame.width, frame.height);
}

// --- life ---

KeyboardDelegate& KeyboardDelegate::Instance()
{
    if (s_Delegate == nullptr)
        s_Delegate = new KeyboardDelegate();
    return *s_Delegate;
}

// Instance makes the delegate as well, so this has to run before the first ShellKeyboardSetParams;
// a later call ends the process.
void KeyboardDelegate::Initialize()
{
    if (s_Delegate != nullptr)
        KeyboardAssertionFailed("[KeyboardDelegate Initialize] called after creating keyboard");
    s_Delegate = new KeyboardDelegate();
}

bool KeyboardDelegate::Exists()
{
    return s_Delegate != nullptr;
}

void KeyboardDelegate::Destroy()
{
    delete s_Delegate;
    s_Delegate = nullptr;
    // The hide request ends with the delegate, but the host view, the touch function and the text
    // workaround setting stay for the next one.
    s_RequestedInputHidden = false;
    s_InputHiddenPending = false;
}

KeyboardDelegate::KeyboardDelegate()
{
    if (s_Delegate != nullptr)
        KeyboardAssertionFailed("You can have only one instance of KeyboardDelegate");
    // Assigns just the widget part of the editor, leaving its text, traits and other editor fields
    // at their defaults.
    static_cast<KeyboardWidget&>(textView) = MakeWidget(0, 480, 480, 30, true);
    textView.fontSize = 18.0;
    static_cast<KeyboardWidget&>(textField) = MakeWidget(0, 0, 120, 30, false);
    textField.borderStyle = 3;
    textField.fontSize = 20.0;
    textField.clearButtonMode = 1;
    CreateToolbarResult viewResult = createToolbarWithView(nullptr);
    viewToolbar = viewResult.toolbar;
    viewToolbarItems = std::move(viewResult.items);
    // The toolbar's first item points at this object's own textField, so the items are valid only
    // while the delegate lives. The text view gets a toolbar without a carried view, because it is
    // placed directly over the host view.
    CreateToolbarResult fieldResult = createToolbarWithView(&textField);
    fieldToolbar = fieldResult.toolbar;
    fieldToolbarItems = std::move(fieldResult.items);
}

KeyboardDelegate::~KeyboardDelegate()
{
    if (inputView != nullptr && inputView->firstResponder && IsSdlVideoUp())
        SDL_StopTextInput();
    // The touch function needs live views, so it is told about both toolbars before anything is
    // released. The function may have been cleared since construction, hence the new test.
    for (KeyboardWidget* toolbar : {&viewToolbar, &fieldToolbar})
        if (s_TouchMode != nullptr && toolbar->view != nullptr)
            s_TouchMode(toolbar->view, -1);
    ReleaseWidget(textView);
    ReleaseWidget(textField);
    ReleaseWidget(viewToolbar);
    ReleaseWidget(fieldToolbar);
}

CreateToolbarResult KeyboardDelegate::createToolbarWithView(KeyboardWidget* view)
{
    CreateToolbarResult result;
    result.toolbar = MakeWidget(0, 160, 320, kToolbarHeight, false);
    // The engine drops touches on the toolbar.
    if (s_TouchMode != nullptr)
        s_TouchMode(result.toolbar.view, 0);
    if (view != nullptr)
        result.items.push_back({kToolbarItemView, view});
    result.items.push_back({kToolbarItemDone, nullptr});
    result.items.push_back({kToolbarItemCancel, nullptr});
    return result;
}

// Marks a rotation only while the keyboard is active. Until FinishReorientation clears the mark,
// systemHideKeyboard ignores hide notifications, so the active state and the area survive the
// turn.
void KeyboardDelegate::StartReorientation()
{
    if (s_Delegate != nullptr && s_Delegate->_active)
        s_Delegate->_rotating = true;
}

void KeyboardDelegate::FinishReorientation()
{
    if (s_Delegate != nullptr)
        s_Delegate->_rotating = false;
}

// --- opening, showing, hiding ---

void KeyboardDelegate::setTextInputTraits(KeyboardEditor& editor, const KeyboardShowParam& param, int64_t capitalization)
{
    editor.traits.keyboardType = param.keyboardType;
    editor.traits.autocorrectionType = param.autocorrectionType;
    editor.traits.secureTextEntry = param.secure;
    editor.traits.keyboardAppearance = param.keyboardAppearance;
    editor.traits.autocapitalizationType = capitalization;
}

void KeyboardDelegate::setKeyboardParams(const KeyboardShowParam& param)
{
    // Closing must come before the members below change: hide works on the old inputView and
    // editView and sets _done, which is cleared further down for the new session.
    if (_active)
        hide();
    initialText = ToUtf16(param.text);
    const int64_t capitalization = param.keyboardType == kKeyboardTypeURL || param.keyboardType == kKeyboardTypeEmail
                                       ? kAutocapitalizationNone
                                       : kAutocapitalizationSentences;
    _multiline = param.multiline;
    keyboardType = param.keyboardType;
    if (_multiline)
    {
        textView.text = initialText;
        setTextInputTraits(textView, param, capitalization);
    }
    else
    {
        textField.text = initialText;
        setTextInputTraits(textField, param, capitalization);
        textField.placeholder = param.placeholder != nullptr ? param.placeholder : "";
    }
    // inputView holds the text and editView is what gets placed and shown. For multi-line input
    // both are the text view; for one line the toolbar is placed and the field travels inside it.
    inputView = _multiline ? &textView : &textField;
    editView = _multiline ? static_cast<KeyboardWidget*>(&textView) : &fieldToolbar;
    // Needs the keyboardType stored above, since the type decides whether the request may be
    // honoured.
    shouldHideInput(s_RequestedInputHidden);
    _done = false;
    _canceled = false;
    _active = true;
}

void KeyboardDelegate::show()
{
    showUI();
}

void KeyboardDelegate::hide()
{
    hideUI();
    _done = true;
}

void KeyboardDelegate::showUI()
{
    if (editView == nullptr || inputView == nullptr)
        return;
    // Stays hidden until the notifications sent by BecomeFirstResponder have positioned it;
    // updateInputHidden then sets the final visibility.
    editView->hidden = true;
    editView->inSuperview = s_HostView != nullptr;
    BecomeFirstResponder(*inputView);
}

void KeyboardDelegate::hideUI()
{
    if (inputView != nullptr)
        ResignFirstResponder(*inputView);
    if (editView != nullptr)
    {
        editView->inSuperview = false;
        editView->hidden = true;
    }
}

void KeyboardDelegate::BecomeFirstResponder(KeyboardEditor& editor)
{
    if (editor.firstResponder)
        return;
    if (&editor == &textView && !textViewShouldBeginEditing())
        return;
    // Set before the notifications go out, because systemHideKeyboard may run inside them and
    // reads this flag to work out _active for the text view.
    editor.firstResponder = true;
    const KeyboardRect band = BandFrame();
    if (IsSdlVideoUp())
    {
        SDL_Rect rect{static_cast<int>(band.x), static_cast<int>(band.y), static_cast<int>(band.width), static_cast<int>(band.height)};
        SDL_SetTextInputRect(&rect);
        SDL_StartTextInput();
    }
    // The band slides in: its frame changes, then it is shown.
    keyboardDidChangeFrame(&band);
    keyboardDidShow(&band);
}

// For the text field this ends in textInputDone, which calls hide and so comes back here. The flag
// is cleared first, so that second call returns at once; it also lets systemHideKeyboard see the
// text view as no longer editing.
void KeyboardDelegate::ResignFirstResponder(KeyboardEditor& editor)
{
    if (!editor.firstResponder)
        return;
    editor.firstResponder = false;
    if (IsSdlVideoUp())
        SDL_StopTextInput();
    keyboardWillHide();
    // The text field's end of editing confirms, as its notification does.
    if (&editor == &textField)
        textInputDone();
}

void KeyboardDelegate::systemHideKeyboard()
{
    if (_rotating)
        return;
    // For one-line input editView is the toolbar, which is never made first responder, so this
    // gives false. The text view stays active if it is still editing.
    _active = editView != nullptr && editView->firstResponder;
    if (editView != nullptr)
        editView->hidden = true;
    _area = KeyboardRect{};
}

// --- the visible area ---

KeyboardRect KeyboardDelegate::BandFrame() const
{
    // Window points: the host view's frame is where it sits in the window.
    if (s_HostView == nullptr)
        return KeyboardRect{};
    // A host view lower than the band is covered completely: at a height of 200 the band is 200
    // high and starts at the view's top edge.
    const double height = std::min(kKeyboardBandHeight, s_HostView->GetHeight());
    return {s_HostView->GetX(), s_HostView->GetY() + s_HostView->GetHeight() - height, s_HostView->GetWidth(), height};
}

// Undoes the origin that BandFrame added, because the editors and the area are kept in host view
// points. The size is unchanged.
KeyboardRect KeyboardDelegate::ToHostView(const KeyboardRect& windowFrame) const
{
    KeyboardRect r = windowFrame;
    if (s_HostView != nullptr)
    {
        r.x -= s_HostView->GetX();
        r.y -= s_HostView->GetY();
    }
    return r;
}

void KeyboardDelegate::keyboardDidShow(const KeyboardRect* endFrame)
{
    if (endFrame == nullptr || inputView == nullptr)
        return;
    const KeyboardRect k = ToHostView(*endFrame);
    positionInput(k, static_cast<float>(k.x), static_cast<float>(k.y));
    _active = true;
}

void KeyboardDelegate::keyboardDidChangeFrame(const KeyboardRect* endFrame)
{
    _active = true;
    if (endFrame == nullptr)
        return;
    const KeyboardRect k = ToHostView(*endFrame);
    const double viewHeight = s_HostView != nullptr ? s_HostView->GetHeight() : 0.0;
    // A band whose top is at or below the view's bottom edge is off screen, which counts as
    // hiding. This overrides the _active set above unless a rotation is under way.
    if (k.y >= viewHeight)
        systemHideKeyboard();
    else
        positionInput(k, static_cast<float>(k.x), static_cast<float>(k.y));
}

void KeyboardDelegate::keyboardWillHide()
{
    systemHideKeyboard();
}

void KeyboardDelegate::HostViewResized()
{
    if (inputView == nullptr || !inputView->firstResponder)
        return;
    const KeyboardRect band = BandFrame();
    keyboardDidChangeFrame(&band);
}

// In a 320 by 480 host view the band starts at 264. The field toolbar then sits at 224, the text
// field is 320 - 154 = 166 wide, and a 100 point text view would start at 164. The area holds the
// band alone; queryArea adds the editor.
void KeyboardDelegate::positionInput(const KeyboardRect& keyboard, float x, float y)
{
    if (_multiline)
    {
        const double h = ShellScreenDPI() > kDenseScreenDPI ? kTextViewHeightDense : kTextViewHeight;
        textView.SetFrame({0.0, y - h, keyboard.width, h});
    }
    else
    {
        fieldToolbar.SetFrame({0.0, y - kToolbarHeight, keyboard.width, kToolbarHeight});
        KeyboardRect field = textField.Frame();
        field.width = keyboard.width - kToolbarItemsWidth;
        textField.SetFrame(field);
    }
    _area = {x, y, keyboard.width, keyboard.height};
    updateInputHidden();
}

// Types 4, 5 and 6 always keep their input visible, whatever was requested.
void KeyboardDelegate::shouldHideInput(bool hideInput)
{
    bool hideable = false;
    switch (keyboardType)
    {
    case 0: case 1: case 2: case 3: case 7: hideable = true; break;
    default: break;
    }
    _inputHidden = hideInput && hideable;
}

void KeyboardDelegate::updateInputHidden()
{
    // The request is evaluated again here because it may have come after setKeyboardParams.
    // Without a pending request the earlier decision stands.
    if (s_InputHiddenPending)
    {
        shouldHideInput(s_RequestedInputHidden);
        s_InputHiddenPending = false;
    }
    textField.traits.returnKeyType = _inputHidden ? kReturnKeyDone : kReturnKeyDefault;
    if (editView != nullptr)
        editView->hidden = _inputHidden;
    if (inputView != nullptr)
        inputView->hidden = _inputHidden;
}

// Gives the smallest rectangle around the band and the visible editor. With the band at 264, 216
// high, and the toolbar at 224, the result starts at 224 and is 256 high. A hidden editor adds
// nothing.
KeyboardRect KeyboardDelegate::queryArea() const
{
    if (editView == nullptr || editView->hidden)
        return _area;
    const KeyboardRect e = editView->Frame();
    const double left = std::min(_area.x, e.x);
    const double top = std::min(_area.y, e.y);
    const double right = std::max(_area.x + _area.width, e.x + e.width);
    const double bottom = std::max(_area.y + _area.height, e.y + e.height);
    return {left, top, right - left, bottom - top};
}

// --- text ---

std::string KeyboardDelegate::getText() const
{
    // Cancelling leaves the typed text in the editor; it is only passed over here in favour of the
    // opening text.
    if (_canceled)
        return ToUtf8(initialText);
    return inputView != nullptr ? ToUtf8(inputView->text) : std::string();
}

void KeyboardDelegate::setText(const char* utf8)
{
    if (inputView == nullptr)
        return;
    const std::u16string text = ToUtf16(utf8);
    // The assignment that follows leaves the same text with or without this step.
    if (s_TextWorkaround)
        setTextWorkaround(*inputView, text);
    inputView->text = text;
}

void KeyboardDelegate::setTextWorkaround(KeyboardEditor& editor, const std::u16string& text)
{
    // Select everything, then insert in its place.
    editor.text.replace(0, editor.text.size(), text);
}

// --- the editors' delegate methods ---

bool KeyboardDelegate::textFieldShouldReturn()
{
    hide();
    return true;
}

void KeyboardDelegate::textInputDone()
{
    hide();
}

void KeyboardDelegate::textInputCancel()
{
    // Cancelling also ends in hide, so done and canceled are both true afterwards; test canceled
    // to tell the two endings apart.
    _canceled = true;
    hide();
}

bool KeyboardDelegate::textViewShouldBeginEditing()
{
    textView.inputAccessory = &viewToolbar;
    return true;
}

// A single emoji refuses the whole replacement, so a pasted text goes in completely or not at all.
bool KeyboardDelegate::textFieldShouldChangeCharacters(size_t, size_t, const std::u16string& replacement)
{
    return !KeyboardTextContainsEmoji(replacement.data(), replacement.size());
}

bool KeyboardDelegate::textViewShouldChangeText(size_t, size_t, const std::u16string& replacement)
{
    return !KeyboardTextContainsEmoji(replacement.data(), replacement.size());
}

// --- typing ---

bool KeyboardDelegate::TypeText(const char* utf8)
{
    if (!_active || inputView == nullptr || !inputView->firstResponder || utf8 == nullptr)
        return false;
    const std::u16string replacement = ToUtf16(utf8);
    std::u16string& text = inputView->text;
    const bool allowed = _multiline ? textViewShouldChangeText(text.size(), 0, replacement)
                                    : textFieldShouldChangeCharacters(text.size(), 0, replacement);
    if (allowed)
        text += replacement;
    // Refused text still counts as taken. False means only that no editor was accepting input or
    // the text was null.
    return true;
}

bool KeyboardDelegate::PressKey(const char* name)
{
    if (!_active || inputView == nullptr || !inputView->firstResponder || name == nullptr)
        return false;
    if (std::strcmp(name, "return") == 0)
    {
        // A line break takes the same path as typed text, while in the one-line editor return
        // closes the keyboard.
        if (_multiline)
            return TypeText("\n");
        textFieldShouldReturn();
        return true;
    }
    if (std::strcmp(name, "escape") == 0)
    {
        textInputCancel();
        return true;
    }
    if (std::strcmp(name, "backspace") == 0)
    {
        std::u16string& text = inputView->text;
        // The last composed sequence goes as a whole.
        size_t last = 0;
        // Sequence lengths can only be found going forward, so the walk starts at the beginning
        // and remembers where the last sequence began. For "ab" that is index 1, and erasing from
        // there leaves "a".
        for (size_t i = 0; i < text.size();)
        {
            last = i;
            i += ComposedSequenceLength(text.data(), text.size(), i);
        }
        if (!text.empty())
            text.erase(last);
        return true;
    }
    return false;
}

// --- the host view and the function interface ---

void ShellKeyboardSetHostView(ShellView* view)
{
    s_HostView = view;
}

ShellView* ShellKeyboardHostView()
{
    return s_HostView;
}

// Set this before the delegate is made: its constructor files the toolbars, and a function set
// later is not called for them until they are destroyed.
void ShellKeyboardSetTouchModeFunction(ShellViewTouchModeFunction function)
{
    s_TouchMode = function;
}

// The only call of this interface that makes the delegate; the others do nothing or return empty
// or false without one. Both texts are copied before it returns, so the caller may free them. A
// type of 9 is outside the table and becomes entry 0.
void ShellKeyboardSetParams(int keyboardType, bool autocorrection, bool multiline, bool secure, bool alert,
                            const char* text, const char* placeholder)
{
    const bool known = keyboardType >= 0 && keyboardType < static_cast<int>(std::size(kKeyboardTypeTable));
    KeyboardShowParam param;
    param.text = text;
    param.placeholder = placeholder != nullptr ? placeholder : "";
    param.keyboardType = known ? kKeyboardTypeTable[keyboardType] : kKeyboardTypeTable[0];
    param.autocorrectionType = autocorrection ? kAutocorrectionDefault : kAutocorrectionNo;
    param.keyboardAppearance = alert ? kAppearanceAlert : kAppearanceDefault;
    param.multiline = multiline;
    param.secure = secure;
    KeyboardDelegate::Instance().setKeyboardParams(param);
}

void ShellKeyboardShow()
{
    if (s_Delegate != nullptr)
        s_Delegate->show();
}

void ShellKeyboardHide()
{
    if (s_Delegate != nullptr)
        s_Delegate->hide();
}

void ShellKeyboardSetText(const char* utf8)
{
    if (s_Delegate != nullptr)
        s_Delegate->setText(utf8);
}

std::string ShellKeyboardGetText()
{
    return s_Delegate != nullptr ? s_Delegate->getText() : std::string();
}

bool ShellKeyboardIsActive()
{
    return s_Delegate != nullptr && s_Delegate->active();
}

bool ShellKeyboardIsDone()
{
    return s_Delegate != nullptr && s_Delegate->done();
}

bool ShellKeyboardWasCanceled()
{
    return s_Delegate != nullptr && s_Delegate->canceled();
}

void ShellKeyboardSetInputHidden(bool hidden)
{
    s_RequestedInputHidden = hidden;
    s_InputHiddenPending = true;
    // An open keyboard changes at once; otherwise the pending flag carries the request to the next
    // opening.
    if (s_Delegate != nullptr && s_Delegate->active())
        s_Delegate->updateInputHidden();
}

void ShellKeyboardSetTextWorkaroundEnabled(bool enabled)
{
    s_TextWorkaround = enabled;
}
