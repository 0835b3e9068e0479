/*
 * Registers the engine's exception as a serializable class and sets its message, inner exception
 * and result code after the base class has been constructed.
 */
#include "Scripts/EngineApi/TavixException.h"

#include "Scripts/EngineApi/EngineApi.h"

using TavixEngine::TavixException;

VORTAN_CLASS_BEGIN(TavixEngine::TavixException, TavixEngine::kImage, "TavixEngine", "TavixException",
                   kVortanTypeAttrPublic | kVortanTypeAttrSealed | kVortanTypeAttrSerializable)
VORTAN_CLASS_END()

TavixException::TavixException()
{
    _message = System::String::New(kDefaultMessage);
    _HResult = kResultCode;
}

TavixException::TavixException(System::String* message)
{
    // Stored as given: a null message does not fall back to the default text.
    _message = message;
    _HResult = kResultCode;
}

TavixException::TavixException(System::String* message, System::Exception* innerException)
{
    _message = message;
    _innerException = innerException;
    _HResult = kResultCode;
}
