/*
 * Collects text in a managed array of UTF-16 units and copies it into a string on request. The
 * append calls end in Reserve, which makes room and moves the length ahead, leaving the caller to
 * fill the new units at once.
 */
#include "Platform/ScriptRuntime/VortanStringBuilder.h"

#include <cstdio>
#include <cstring>

#include "Platform/ScriptRuntime/VortanExceptions.h"

using System::Text::StringBuilder;

VORTAN_CLASS_BEGIN(StringBuilder, VortanCorlib::kImageName, "System.Text", "StringBuilder",
                   kVortanTypeAttrPublic | kVortanTypeAttrSealed | kVortanTypeAttrSerializable)
    VORTAN_FIELD(m_Units, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_Length, kVortanFieldAttrPrivate);
    VORTAN_METHOD(Append, kVortanMethodAttrPublic);
    // Registered under the same name as the string version, so scripts see overloads of one
    // method.
    VORTAN_METHOD_NAMED(AppendChar, "Append", kVortanMethodAttrPublic);
    VORTAN_METHOD_NAMED(AppendInt, "Append", kVortanMethodAttrPublic);
    VORTAN_METHOD(Clear, kVortanMethodAttrPublic);
    VORTAN_METHOD(get_Length, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(ToString, kVortanMethodSlot);
VORTAN_CLASS_END()

char16_t* StringBuilder::Reserve(int32_t more)
{
    // Summed in 64 bits, so a large request meets the limit test instead of wrapping. The test
    // comes before any change to the builder.
    const int64_t needed = static_cast<int64_t>(m_Length) + more;
    if (needed > 0x3FFFFFFF)
        VortanThrow<System::ArgumentOutOfRangeException>("Capacity exceeds the maximum.");
    const int32_t capacity = m_Units != nullptr ? m_Units->Length() : 0;
    if (needed > capacity)
    {
        // Capacity runs 0, 16, 32 and so on by doubling. With 16 units held and 40 more asked for,
        // 32 is too small and the array gets exactly 56.
        int32_t grown = capacity < 16 ? 16 : capacity * 2;
        if (grown < needed)
            grown = static_cast<int32_t>(needed);
        System::ArrayOf<char16_t>* units = System::ArrayOf<char16_t>::New(grown);
        if (m_Length > 0)
            std::memcpy(units->Data(), m_Units->Data(), sizeof(char16_t) * static_cast<size_t>(m_Length));
        m_Units = units;
    }
    char16_t* end = m_Units->Data() + m_Length;
    m_Length += more;
    return end;
}

StringBuilder* StringBuilder::Append(String* text)
{
    if (text != nullptr && text->Length() > 0)
    {
        const int32_t length = text->Length();
        std::memcpy(Reserve(length), text->Chars(), sizeof(char16_t) * static_cast<size_t>(length));
    }
    return this;
}

StringBuilder* StringBuilder::AppendChar(char16_t unit)
{
    *Reserve(1) = unit;
    return this;
}

StringBuilder* StringBuilder::AppendInt(int32_t value)
{
    return AppendUtf8(std::to_string(value).c_str());
}

StringBuilder* StringBuilder::AppendUtf8(const char* utf8)
{
    return Append(String::New(utf8));
}

StringBuilder* StringBuilder::Clear()
{
    // The array is kept, so refilling the builder needs no new allocation up to its old capacity.
    m_Length = 0;
    return this;
}

System::String* StringBuilder::ToString()
{
    // Zero length also covers a builder that has no array yet.
    return m_Length == 0 ? String::Empty() : String::New(m_Units->Data(), m_Length);
}
