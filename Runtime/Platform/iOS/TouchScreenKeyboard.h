#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/String.h"

// The engine's side of the on-screen keyboard: one object per keyboard a script opened, over the
// shell's keyboard functions. Opening only records the request; the shell's repaint shows it
// (PlayerShowPendingKeyboard). Main thread.
class TouchScreenKeyboard
{
public:
    // The keyboard type is the script enumeration (0..7); text and placeholder are UTF-8 (null is
    // empty). Sets the shell's parameters and marks the keyboard to be shown.
    TouchScreenKeyboard(const char* text, int32_t keyboardType, bool autocorrection, bool multiline, bool secure,
                        bool alert, const char* placeholder);

    // A new keyboard (label Input) made as above; the caller destroys it with Destroy.
    static TouchScreenKeyboard* Show(const char* text, int32_t keyboardType, bool autocorrection, bool multiline,
                                     bool secure, bool alert, const char* placeholder);
    static void Destroy(TouchScreenKeyboard* keyboard);

    bool IsActive() const;
    bool IsDone() const;
    bool WasCanceled() const;
    static void SetInputHidden(bool hidden);
    core::string GetText() const;
    void SetText(const core::string& text);
    void SetActive(bool active);
    static void Hide();

    int32_t GetKeyboardType() const { return m_KeyboardType; }
    const core::string& GetPlaceholder() const { return m_Placeholder; }
    bool GetAutocorrection() const { return m_Autocorrection; }
    bool GetMultiline() const { return m_Multiline; }
    bool GetSecure() const { return m_Secure; }
    bool GetAlert() const { return m_Alert; }

private:
    int32_t m_KeyboardType;
    core::string m_Placeholder;
    bool m_Autocorrection;
    bool m_Multiline;
    bool m_Secure;
    bool m_Alert;
};

// Shows the keyboard an open left pending, once.
void ShowPendingKeyboard();
bool IsKeyboardShowPending();
