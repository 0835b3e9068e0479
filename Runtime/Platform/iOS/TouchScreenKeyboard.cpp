/*
 * Gives scripts a keyboard object over shell calls that take no keyboard handle. Constructing one
 * passes its parameters to the shell and raises a flag; ShowPendingKeyboard later shows the
 * keyboard and lowers the flag. State and text go straight to the shell, so two objects alive
 * together get the same answers, and only the stored options are their own.
 */
#include "Runtime/Platform/iOS/TouchScreenKeyboard.h"

#include "Platform/Shell/ShellKeyboard.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"

namespace
{
// One flag for all objects: two opens before the next ShowPendingKeyboard lead to one show.
bool s_ShowPending = false;
} // namespace

TouchScreenKeyboard::TouchScreenKeyboard(const char* text, int32_t keyboardType, bool autocorrection, bool multiline,
                                         bool secure, bool alert, const char* placeholder)
    : m_KeyboardType(keyboardType), m_Placeholder(placeholder != nullptr ? placeholder : ""),
      m_Autocorrection(autocorrection), m_Multiline(multiline), m_Secure(secure), m_Alert(alert)
{
    ShellKeyboardSetParams(keyboardType, autocorrection, multiline, secure, alert, text, m_Placeholder.c_str());
    s_ShowPending = true;
}

TouchScreenKeyboard* TouchScreenKeyboard::Show(const char* text, int32_t keyboardType, bool autocorrection, bool multiline,
                                               bool secure, bool alert, const char* placeholder)
{
    return TAVIX_NEW(TouchScreenKeyboard, MemoryLabel::Input, text, keyboardType, autocorrection, multiline, secure, alert,
                     placeholder);
}

// Frees only the object: the shell is not told to hide anything, and a pending show still happens.
void TouchScreenKeyboard::Destroy(TouchScreenKeyboard* keyboard)
{
    if (keyboard != nullptr)
        TAVIX_DELETE(keyboard, MemoryLabel::Input);
}

bool TouchScreenKeyboard::IsActive() const
{
    return ShellKeyboardIsActive();
}

bool TouchScreenKeyboard::IsDone() const
{
    return ShellKeyboardIsDone();
}

bool TouchScreenKeyboard::WasCanceled() const
{
    return ShellKeyboardWasCanceled();
}

void TouchScreenKeyboard::SetInputHidden(bool hidden)
{
    ShellKeyboardSetInputHidden(hidden);
}

core::string TouchScreenKeyboard::GetText() const
{
    const std::string text = ShellKeyboardGetText();
    return core::string(text.data(), text.size());
}

void TouchScreenKeyboard::SetText(const core::string& text)
{
    ShellKeyboardSetText(text.c_str());
}

// Acts on the shell at once and leaves the pending flag as it is.
void TouchScreenKeyboard::SetActive(bool active)
{
    if (active)
        ShellKeyboardShow();
    else
        ShellKeyboardHide();
}

void TouchScreenKeyboard::Hide()
{
    ShellKeyboardHide();
}

void ShowPendingKeyboard()
{
    if (!s_ShowPending)
        return;
    ShellKeyboardShow();
    s_ShowPending = false;
}

bool IsKeyboardShowPending()
{
    return s_ShowPending;
}
