#include "Runtime/Vortan/ScriptingStrings.h"

#include "Runtime/Foundation/Text/UTF16String.h"
#include "Runtime/Foundation/Text/UtfConversion.h"

// The decoder the script runtime makes its strings with, so engine and script text agree.
void ConvertUTF8ToUTF16(const char* utf8, size_t byteLength, uint16_t* out, int* outLength)
{
    const int written = ConvertUtf8ToUtf16WithSurrogatePairs(utf8, byteLength, out);
    if (outLength != nullptr)
        *outLength = written;
}

void UTF16String::Assign(System::String* string)
{
    FreeOwnedText();
    const int32_t length = VortanApiStringLength(string);
    if (length <= 0)
        return;
    m_Text = const_cast<uint16_t*>(VortanApiStringChars(string));
    m_Length = length;
}
