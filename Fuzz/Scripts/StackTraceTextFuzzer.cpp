// Script stack texts from arbitrary text: the input is postprocessed with and without stripping, under
// an unset (empty) and a set project folder, and its zero-separated parts become the messages and
// stack texts of a chain of nested exceptions (the first byte picks the depth, 1 to 4) whose log text
// is built. Nothing may raise except through the runtime's own exceptions, and the built message is
// the innermost exception's.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "Fuzz/Common/FuzzEngine.h"
#include "Platform/ScriptRuntime/VortanApi.h"
#include "Platform/ScriptRuntime/VortanExceptions.h"
#include "Scripts/EngineApi/StackTraceUtility.h"

namespace
{
constexpr size_t kMaxDepth = 4;

void Require(bool condition)
{
    if (!condition)
        std::abort();
}

std::vector<std::string> Parts(const uint8_t* data, size_t size)
{
    std::vector<std::string> parts(1);
    for (size_t i = 0; i < size; ++i)
    {
        if (data[i] == 0)
            parts.emplace_back();
        else
            parts.back().push_back(static_cast<char>(data[i]));
    }
    return parts;
}

void CheckPostprocessing(System::String* text)
{
    for (bool strip : {false, true})
    {
        const std::string result = TavixEngine::StackTraceUtility::PostprocessStacktrace(text, strip)->ToUtf8();
        Require(result.empty() || result.back() == '\n');
    }
}

void CheckExceptionText(const std::vector<std::string>& parts, size_t depth)
{
    System::Exception* outer = nullptr;
    System::Exception* innermost = nullptr;
    System::Exception* previous = nullptr;
    for (size_t i = 0; i < depth; ++i)
    {
        auto* exception = VortanNewException<System::InvalidOperationException>(parts[(2 * i) % parts.size()].c_str());
        exception->_stackTrace = System::String::New(parts[(2 * i + 1) % parts.size()].c_str());
        if (previous != nullptr)
            previous->_innerException = exception;
        else
            outer = exception;
        previous = innermost = exception;
    }
    System::String* message = nullptr;
    System::String* stack = nullptr;
    TavixEngine::StackTraceUtility::ExtractStringFromExceptionInternal(outer, message, stack);
    Require(message != nullptr && stack != nullptr);
    Require(message->ToUtf8().rfind("System.InvalidOperationException", 0) == 0);
    Require(stack->ToUtf8().find(innermost->get_StackTrace()->ToUtf8()) == 0);
    CheckPostprocessing(stack);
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
    if (size == 0)
        return 0;
    const size_t depth = 1 + data[0] % kMaxDepth;
    System::String* text = System::String::New(reinterpret_cast<const char*>(data + 1), size - 1);
    TavixEngine::StackTraceUtility::projectFolder = System::String::Empty();
    CheckPostprocessing(text);
    TavixEngine::StackTraceUtility::SetProjectFolder(System::String::New("C:\\work\\game/"));
    CheckPostprocessing(text);
    CheckExceptionText(Parts(data + 1, size - 1), depth);
    return 0;
}
