#pragma once

#include "Platform/ScriptRuntime/VortanExceptions.h"

namespace TavixEngine
{
// The engine's managed exception, raised by name with a formatted message when an engine-side
// operation fails. Its constructors set the result code 0x80004003.
class TavixException : public System::Exception
{
    VORTAN_CLASS(TavixException, System::Exception)

public:
    static constexpr int32_t kResultCode = static_cast<int32_t>(0x80004003u);
    static constexpr const char* kDefaultMessage = "An engine operation failed.";

    TavixException();
    explicit TavixException(System::String* message);
    TavixException(System::String* message, System::Exception* innerException);
};
} // namespace TavixEngine
