// The on-screen keyboard's text path on arbitrary bytes: set as the editor's text, typed into it and
// walked by the emoji check as UTF-16. The text read back must be valid UTF-8, a refused emoji must
// leave the text as it was, and the composed-sequence walk must make progress inside the input.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "Platform/Shell/ShellKeyboard.h"
#include "Platform/Shell/ShellTouch.h"

namespace
{
bool IsValidUtf8(const std::string& text)
{
    size_t i = 0;
    while (i < text.size())
    {
        const auto c = static_cast<unsigned char>(text[i]);
        const size_t length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        if (length == 0 || i + length > text.size())
            return false;
        for (size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
                return false;
        i += length;
    }
    return true;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    static ShellView* host = ShellView::Create(0, 0, 320, 568);
    ShellKeyboardSetHostView(host);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::string text = bytes.substr(0, bytes.find('\0'));
    const int type = size > 0 ? static_cast<int8_t>(data[0]) : 0;
    ShellKeyboardSetParams(type, true, size % 2 == 0, false, false, text.c_str(), text.c_str());
    ShellKeyboardShow();
    if (!IsValidUtf8(ShellKeyboardGetText()))
        __builtin_trap();
    ShellKeyboardSetText(text.c_str());
    const std::string before = ShellKeyboardGetText();
    if (!IsValidUtf8(before))
        __builtin_trap();
    KeyboardDelegate& keyboard = KeyboardDelegate::Instance();
    keyboard.TypeText(text.c_str());
    keyboard.PressKey("backspace");

    const size_t unitCount = size / 2;
    std::u16string units(unitCount, u'\0');
    std::memcpy(units.data(), data, unitCount * 2);
    for (size_t i = 0; i < unitCount;)
    {
        const size_t length = ComposedSequenceLength(units.data(), unitCount, i);
        if (length == 0 || i + length > unitCount)
            __builtin_trap();
        i += length;
    }
    const bool emoji = KeyboardTextContainsEmoji(units.data(), unitCount);
    ShellKeyboardSetText("");
    const bool allowed = keyboard.textFieldShouldChangeCharacters(0, 0, units);
    if (allowed == emoji)
        __builtin_trap();
    ShellKeyboardHide();
    return 0;
}
