#pragma once

#include "Platform/ScriptRuntime/CoreLibrary.h"
#include "Platform/ScriptRuntime/VortanClassRegistration.h"

// System.Uri: absolute and relative references (RFC 3986), their combination and the absolute text.
// Absolute texts come out with the scheme and host in lower case, "/" for an empty path under an
// authority, dot segments removed and unsafe characters percent-escaped.
namespace System
{
enum class UriKind : int32_t
{
    RelativeOrAbsolute = 0,
    Absolute = 1,
    Relative = 2,
};
} // namespace System
VORTAN_DECLARE_ENUM(System::UriKind)

namespace System
{
class Uri : public Object
{
    VORTAN_CLASS(Uri, Object)

public:
    // Raises ArgumentNullException for a null text and UriFormatException when the text is not of the
    // kind asked for (an absolute text as Relative, a relative one or one without host as Absolute).
    static Uri* New(String* text, UriKind kind);
    // The base (which must be absolute: UriFormatException otherwise) combined with the relative
    // reference; an absolute reference is taken as it is.
    static Uri* Combine(Uri* baseUri, Uri* relative);

    bool get_IsAbsoluteUri() { return m_IsAbsolute; }
    String* get_OriginalString() { return m_OriginalString; }
    // InvalidOperationException for a relative reference.
    String* get_AbsoluteUri();
    String* ToString() { return m_IsAbsolute ? m_AbsoluteText : m_OriginalString; }

    String* m_OriginalString;
    String* m_AbsoluteText; // null for a relative reference
    bool m_IsAbsolute;
};
} // namespace System
