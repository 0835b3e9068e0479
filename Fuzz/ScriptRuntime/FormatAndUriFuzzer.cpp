// Script-supplied text through the core library's parsers: the bytes as a composite format string with
// a float, an integer, a string and a null argument (malformed items must raise FormatException, never
// read past the text or the argument array), and as a URI of each kind, alone and combined with an
// absolute base (only UriFormatException may come out; a combination is absolute and reads back as one).
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Fuzz/Common/FuzzEngine.h"
#include "Platform/ScriptRuntime/VortanApi.h"
#include "Platform/ScriptRuntime/VortanExceptions.h"
#include "Platform/ScriptRuntime/VortanUri.h"

namespace
{
void Require(bool condition)
{
    if (!condition)
        std::abort();
}

bool Raised(const VortanManagedException& e, VortanClass* expected)
{
    return e.Object()->m_VortanClass == expected;
}

void CheckFormat(System::String* text)
{
    auto* arguments = System::ArrayOf<System::Object*>::New(4);
    arguments->Data()[0] = VortanBoxValue(-1234.5678f);
    arguments->Data()[1] = VortanBoxValue(int64_t{-42});
    arguments->Data()[2] = System::String::New("text");
    arguments->Data()[3] = nullptr;
    try
    {
        Require(System::String::Format(text, arguments) != nullptr);
    }
    catch (const VortanManagedException& e)
    {
        Require(Raised(e, System::FormatException::StaticClass()));
    }
}

void CheckUri(System::String* text)
{
    for (System::UriKind kind : {System::UriKind::RelativeOrAbsolute, System::UriKind::Absolute, System::UriKind::Relative})
    {
        System::Uri* combined = nullptr;
        try
        {
            System::Uri* uri = System::Uri::New(text, kind);
            System::Uri* base = System::Uri::New(System::String::New("http://example.test/a/b?q#f"), System::UriKind::Absolute);
            combined = System::Uri::Combine(base, uri);
        }
        catch (const VortanManagedException& e)
        {
            Require(Raised(e, System::UriFormatException::StaticClass()));
            continue;
        }
        Require(combined->get_IsAbsoluteUri());
        // Raises (and so aborts the run) when the combination is not a valid absolute text.
        Require(System::Uri::New(combined->get_AbsoluteUri(), System::UriKind::Absolute)->get_IsAbsoluteUri());
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzEngineInitialize();
    VortanApiInit("VORTAN Root Domain");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    System::String* text = System::String::New(reinterpret_cast<const char*>(data), size);
    CheckFormat(text);
    CheckUri(text);
    return 0;
}
