#pragma once

#include <cstdint>
#include <string>
#include <vector>

class ShellView;

// The on-screen keyboard on SDL2 text input. One KeyboardDelegate per process owns a one-line editor
// (a text field carried by a toolbar with Done and Cancel) and a multi-line editor (a text view with
// its own toolbar), and keeps the keyboard's visible area. The keyboard itself is a band of fixed
// height across the bottom of the host view: showing an editor starts SDL text input, and the band's
// appearance and disappearance arrive as the keyboard notifications below. Nothing is drawn: frames,
// visibility and text are kept for the engine to ask. Main thread only.

struct KeyboardRect
{
    double x = 0.0;
    double y = 0.0;
    double width = 0.0;
    double height = 0.0;
    bool IsEmpty() const { return width <= 0.0 || height <= 0.0; }
    bool operator==(const KeyboardRect&) const = default;
};

// The keyboard band's height in points.
constexpr double kKeyboardBandHeight = 216.0;

// The request the function interface hands the delegate.
struct KeyboardShowParam
{
    const char* text = nullptr; // UTF-8, or null for none
    const char* placeholder = "";
    int64_t keyboardType = 0;
    int64_t autocorrectionType = 0; // 0 default, 1 off
    int64_t keyboardAppearance = 0; // 0 default, 1 alert
    bool multiline = false;
    bool secure = false;
};

// The text traits an editor carries.
struct KeyboardTextTraits
{
    int64_t keyboardType = 0;
    int64_t autocorrectionType = 0;
    bool secureTextEntry = false;
    int64_t keyboardAppearance = 0;
    int64_t autocapitalizationType = 0; // 0 none, 2 sentences
    int64_t returnKeyType = 0;          // 0 default, 9 done
};

// What every piece of the keyboard's interface shares: a frame, visibility and its place over the
// host view.
struct KeyboardWidget
{
    ShellView* view = nullptr; // the frame, in host view points
    bool hidden = false;
    bool inSuperview = false;
    bool firstResponder = false;
    KeyboardRect Frame() const;
    void SetFrame(const KeyboardRect& frame);
};

struct KeyboardEditor : KeyboardWidget
{
    std::u16string text; // the editor's text, UTF-16 as the platform keeps it
    std::string placeholder;
    KeyboardTextTraits traits;
    double fontSize = 0.0;
    int borderStyle = 0;
    int clearButtonMode = 0;
    const KeyboardWidget* inputAccessory = nullptr;
};

enum KeyboardToolbarItemKind
{
    kToolbarItemView = -1,
    kToolbarItemDone = 0,   // system item 0
    kToolbarItemCancel = 1, // system item 1
};

struct KeyboardToolbarItem
{
    int kind = kToolbarItemDone;
    KeyboardWidget* carried = nullptr; // the view an item of kind kToolbarItemView carries
};

struct CreateToolbarResult
{
    KeyboardWidget toolbar; // its view is owned by whoever keeps the result
    std::vector<KeyboardToolbarItem> items;
};

class KeyboardDelegate
{
public:
    // The process's delegate, made on first use.
    static KeyboardDelegate& Instance();
    // Makes the delegate; fails an assertion ("[KeyboardDelegate Initialize] called after creating
    // keyboard") when it exists.
    static void Initialize();
    static bool Exists();
    // Ends the process's delegate (tests and shutdown); the next Instance makes a new one.
    static void Destroy();
    static void StartReorientation();
    static void FinishReorientation();

    void setKeyboardParams(const KeyboardShowParam& param);
    void show();
    void hide();
    void showUI();
    void hideUI();
    void systemHideKeyboard();
    void updateInputHidden();
    void shouldHideInput(bool hide);
    void positionInput(const KeyboardRect& keyboard, float x, float y);
    KeyboardRect queryArea() const;
    // UTF-8: the opening text after a cancel, else the input editor's text.
    std::string getText() const;
    // Invalid UTF-8 becomes U+FFFD characters; null is the empty text.
    void setText(const char* utf8);
    void setTextWorkaround(KeyboardEditor& editor, const std::u16string& text);
    CreateToolbarResult createToolbarWithView(KeyboardWidget* view);
    void setTextInputTraits(KeyboardEditor& editor, const KeyboardShowParam& param, int64_t capitalization);

    bool active() const { return _active; }
    bool done() const { return _done; }
    bool canceled() const { return _canceled; }

    // The editors' delegate methods and the Done / Cancel actions.
    bool textFieldShouldReturn();
    void textInputDone();
    void textInputCancel();
    bool textViewShouldBeginEditing();
    bool textFieldShouldChangeCharacters(size_t location, size_t length, const std::u16string& replacement);
    bool textViewShouldChangeText(size_t location, size_t length, const std::u16string& replacement);
    // The keyboard notifications: the band's end frame in the window's points.
    void keyboardDidShow(const KeyboardRect* endFrame);
    void keyboardWillHide();
    void keyboardDidChangeFrame(const KeyboardRect* endFrame);

    // Typing: text from SDL's text events (or a replay) goes into the first responder at its end,
    // through the should-change check; keys "return", "escape" and "backspace" edit and confirm.
    // Answers whether the keyboard took it.
    bool TypeText(const char* utf8);
    bool PressKey(const char* name);
    // The host view changed size: the band follows it (a did-change-frame notification).
    void HostViewResized();

    const KeyboardEditor& TextField() const { return textField; }
    const KeyboardEditor& TextView() const { return textView; }
    const KeyboardWidget& FieldToolbar() const { return fieldToolbar; }
    const KeyboardWidget& ViewToolbar() const { return viewToolbar; }
    const std::vector<KeyboardToolbarItem>& FieldToolbarItems() const { return fieldToolbarItems; }
    const std::vector<KeyboardToolbarItem>& ViewToolbarItems() const { return viewToolbarItems; }
    bool IsMultiline() const { return _multiline; }
    bool IsInputHidden() const { return _inputHidden; }
    bool IsRotating() const { return _rotating; }
    const KeyboardWidget* EditView() const { return editView; }
    const KeyboardEditor* InputView() const { return inputView; }

    KeyboardDelegate(const KeyboardDelegate&) = delete;
    KeyboardDelegate& operator=(const KeyboardDelegate&) = delete;

private:
    KeyboardDelegate();
    ~KeyboardDelegate();

    KeyboardRect BandFrame() const;
    KeyboardRect ToHostView(const KeyboardRect& windowFrame) const;
    void BecomeFirstResponder(KeyboardEditor& editor);
    void ResignFirstResponder(KeyboardEditor& editor);

    KeyboardEditor textView;
    KeyboardWidget viewToolbar;
    std::vector<KeyboardToolbarItem> viewToolbarItems;
    KeyboardEditor textField;
    KeyboardWidget fieldToolbar;
    std::vector<KeyboardToolbarItem> fieldToolbarItems;
    KeyboardEditor* inputView = nullptr;
    KeyboardWidget* editView = nullptr;
    KeyboardRect _area;
    std::u16string initialText;
    int64_t keyboardType = 0;
    bool _multiline = false;
    bool _inputHidden = false;
    bool _active = false;
    bool _done = false;
    bool _canceled = false;
    bool _rotating = false;
};

// Whether a replacement text holds an emoji, walked by composed character sequences.
bool KeyboardTextContainsEmoji(const char16_t* units, size_t length);
// The composed character sequence starting at index: its length in units (0 at or past the end).
size_t ComposedSequenceLength(const char16_t* units, size_t length, size_t index);

// The view the keyboard's editors are placed over (the engine's main view); not retained.
void ShellKeyboardSetHostView(ShellView* view);
ShellView* ShellKeyboardHostView();
// How the toolbars are filed for the engine's touch input (the player's view touch mode).
using ShellViewTouchModeFunction = void (*)(ShellView* view, int mode);
void ShellKeyboardSetTouchModeFunction(ShellViewTouchModeFunction function);

// The function interface the engine calls. Keyboard types outside 0..7 are taken as 0 (default).
void ShellKeyboardSetParams(int keyboardType, bool autocorrection, bool multiline, bool secure, bool alert,
                            const char* text, const char* placeholder);
void ShellKeyboardShow();
void ShellKeyboardHide();
void ShellKeyboardSetText(const char* utf8);
// The delegate's text (empty without a delegate).
std::string ShellKeyboardGetText();
bool ShellKeyboardIsActive();
bool ShellKeyboardIsDone();
bool ShellKeyboardWasCanceled();
void ShellKeyboardSetInputHidden(bool hidden);
// The system-version workaround of setText applies on systems 7.x (off here; tests switch it).
void ShellKeyboardSetTextWorkaroundEnabled(bool enabled);
