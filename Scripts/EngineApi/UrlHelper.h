#pragma once

#include "Platform/ScriptRuntime/CoreLibrary.h"
#include "Platform/ScriptRuntime/VortanClassRegistration.h"

namespace TavixEngine
{
// Resolves the URLs scripts hand to the engine's web requests.
class UrlHelper : public System::Object
{
    VORTAN_CLASS(UrlHelper, System::Object)

public:
    // An absolute url comes back as the same string object; a relative one ('/'-led ones against the
    // base's root, others against its path) as the absolute text of the combination. A null url raises
    // NullReferenceException, an empty one IndexOutOfRangeException (its first character is read), a
    // malformed or relative base UriFormatException.
    static System::String* ResolveAgainstBase(System::String* baseUrl, System::String* url);
};
} // namespace TavixEngine
