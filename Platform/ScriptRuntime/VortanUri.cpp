/*
 * Splits a URI reference into its five parts, checks them and writes absolute ones back in one
 * normal form. New parses the given text and, when it has a scheme, composes the absolute text at
 * once, so later reads only hand out stored strings. Combine parses the original texts of both
 * objects again, merges the parts and sends the result through the same validity check and
 * composition. The helpers work on UTF-8 bytes and share no state; the macros at the top register
 * the types with the script runtime.
 */
#include "Platform/ScriptRuntime/VortanUri.h"

#include <cctype>
#include <string>

#include "Platform/ScriptRuntime/VortanExceptions.h"

VORTAN_ENUM_BEGIN(System::UriKind, VortanCorlib::kImageName, "System", "UriKind", kVortanTypeAttrPublic)
    VORTAN_ENUM_VALUE(RelativeOrAbsolute);
    VORTAN_ENUM_VALUE(Absolute);
    VORTAN_ENUM_VALUE(Relative);
VORTAN_ENUM_END()

VORTAN_CLASS_BEGIN(System::Uri, VortanCorlib::kImageName, "System", "Uri",
                   kVortanTypeAttrPublic | kVortanTypeAttrSerializable)
    VORTAN_FIELD(m_OriginalString, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_AbsoluteText, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_IsAbsolute, kVortanFieldAttrPrivate);
    VORTAN_METHOD(get_IsAbsoluteUri, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_OriginalString, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_AbsoluteUri, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(ToString, kVortanMethodSlot);
VORTAN_CLASS_END()

namespace
{
// The five parts of a reference; `has...` tells an empty part from a missing one.
struct Reference
{
    bool hasScheme = false, hasAuthority = false, hasQuery = false, hasFragment = false;
    std::string scheme, authority, path, query, fragment;
};

// Tests the text before the colon: a letter first, then letters, digits, '+', '-' or '.'. When it
// fails, Parse keeps the colon as ordinary path text, so "1a:b" is a relative reference with the
// path "1a:b".
bool IsSchemeText(const std::string& text, size_t colon)
{
    if (colon == 0 || !std::isalpha(static_cast<unsigned char>(text[0])))
        return false;
    for (size_t i = 1; i < colon; ++i)
    {
        const char c = text[i];
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.')
            return false;
    }
    return true;
}

// scheme ":" ["//" authority] path ["?" query] ["#" fragment], the scheme only before any '/', '?', '#'.
Reference Parse(const std::string& text)
{
    Reference r;
    size_t pos = 0;
    const size_t colon = text.find(':');
    // When no delimiter exists, find_first_of gives npos, the largest size_t, so the comparison
    // still holds. In "a/b:c" the slash at 1 comes before the colon at 3, so there is no scheme.
    if (colon != std::string::npos && colon < text.find_first_of("/?#") && IsSchemeText(text, colon))
    {
        r.hasScheme = true;
        r.scheme = text.substr(0, colon);
        pos = colon + 1;
    }
    if (text.compare(pos, 2, "//") == 0)
    {
        r.hasAuthority = true;
        const size_t end = text.find_first_of("/?#", pos + 2);
        r.authority = text.substr(pos + 2, end == std::string::npos ? std::string::npos : end - pos - 2);
        // The delimiter is not consumed: a '/' becomes the first character of the path, and a '?'
        // or '#' leaves the path empty.
        pos = end == std::string::npos ? text.size() : end;
    }
    // Stopping at '#' as well as '?' keeps a '?' inside the fragment out of the query: "a#b?c" has
    // the fragment "b?c" and no query.
    const size_t pathEnd = text.find_first_of("?#", pos);
    r.path = text.substr(pos, pathEnd == std::string::npos ? std::string::npos : pathEnd - pos);
    pos = pathEnd == std::string::npos ? text.size() : pathEnd;
    if (pos < text.size() && text[pos] == '?')
    {
        r.hasQuery = true;
        const size_t end = text.find('#', pos);
        r.query = text.substr(pos + 1, end == std::string::npos ? std::string::npos : end - pos - 1);
        pos = end == std::string::npos ? text.size() : end;
    }
    if (pos < text.size() && text[pos] == '#')
    {
        r.hasFragment = true;
        r.fragment = text.substr(pos + 1);
    }
    return r;
}

// RFC 3986 section 5.2.4.
std::string RemoveDotSegments(std::string input)
{
    // Segments move from the front of input to output, and a ".." takes the last one back.
    // "/a/b/../c" puts out "/a" and "/b", then "/../c" cuts output to "/a" and leaves "/c", giving
    // "/a/c".
    std::string output;
    while (!input.empty())
    {
        if (input.compare(0, 3, "../") == 0)
            input.erase(0, 3);
        else if (input.compare(0, 2, "./") == 0)
            input.erase(0, 2);
        else if (input.compare(0, 3, "/./") == 0)
            input.erase(0, 2);
        else if (input == "/.")
            input = "/";
        else if (input.compare(0, 4, "/../") == 0 || input == "/..")
        {
            input = input.size() == 3 ? "/" : input.substr(3);
            const size_t last = output.rfind('/');
            // The segment goes together with its slash. With output already empty nothing is
            // removed, so surplus ".." segments cannot climb above the root.
            output.erase(last == std::string::npos ? 0 : last);
        }
        else if (input == "." || input == "..")
            input.clear();
        else
        {
            // The search starts at 1 so that a leading '/' stays with its segment. At least one
            // character moves each time, so the loop ends, and empty segments as in "a//b" are
            // kept.
            const size_t next = input.find('/', 1);
            output += input.substr(0, next);
            input.erase(0, next == std::string::npos ? input.size() : next);
        }
    }
    return output;
}

std::string Lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Works byte by byte on the whole composed text, so a two-byte character becomes two escapes (C3
// A9 gives "%C3%A9"). '%' is left as it is; otherwise an existing "%20" would turn into "%2520".
std::string Escaped(const std::string& text)
{
    static const char* const kHex = "0123456789ABCDEF";
    std::string out;
    // The unsigned type matters: a negative char would miss the 0x7F test and index kHex out of
    // range.
    for (unsigned char c : text)
    {
        if (c <= 0x20 || c >= 0x7F || c == '"' || c == '<' || c == '>' || c == '\\' || c == '^' || c == '`' ||
            c == '{' || c == '|' || c == '}')
        {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
        else
            out += static_cast<char>(c);
    }
    return out;
}

std::string Compose(const Reference& r)
{
    std::string text = Lower(r.scheme) + ":";
    if (r.hasAuthority)
    {
        // The host (after any user information) in lower case.
        const size_t at = r.authority.rfind('@');
        const std::string host = at == std::string::npos ? r.authority : r.authority.substr(at + 1);
        text += "//" + (at == std::string::npos ? std::string() : r.authority.substr(0, at + 1)) + Lower(host);
    }
    std::string path = r.hasAuthority && r.path.empty() ? "/" : RemoveDotSegments(r.path);
    // Without an authority a path must not start with "//" (it would read back as one): "/." keeps it
    // a path, and reading it back removes the dot again.
    if (!r.hasAuthority && path.compare(0, 2, "//") == 0)
        path = "/." + path;
    text += path;
    if (r.hasQuery)
        text += "?" + r.query;
    if (r.hasFragment)
        text += "#" + r.fragment;
    return Escaped(text);
}

bool IsValidAbsolute(const Reference& r)
{
    return r.hasScheme && (!r.hasAuthority || !r.authority.empty() || Lower(r.scheme) == "file");
}

[[noreturn]] void RaiseFormat(const char* what)
{
    VortanThrow<System::UriFormatException>(what);
}
} // namespace

System::Uri* System::Uri::New(String* text, UriKind kind)
{
    if (text == nullptr)
        VortanRaiseArgumentNull("uriString");
    const std::string utf8 = text->ToUtf8();
    const Reference r = Parse(utf8);
    Uri* uri = VortanNew<Uri>();
    uri->m_OriginalString = text;
    // Only the scheme makes a reference absolute; "//host/x" has an authority but counts as
    // relative.
    uri->m_IsAbsolute = r.hasScheme;
    // RelativeOrAbsolute passes both kind checks, so with it the text alone decides.
    if (r.hasScheme && kind == UriKind::Relative)
        RaiseFormat("Invalid URI: A relative URI cannot be created because the 'uriString' parameter represents an absolute URI.");
    if (!r.hasScheme && kind == UriKind::Absolute)
        RaiseFormat("Invalid URI: The format of the URI could not be determined.");
    if (r.hasScheme)
    {
        if (!IsValidAbsolute(r))
            RaiseFormat("Invalid URI: The hostname could not be parsed.");
        uri->m_AbsoluteText = String::New(Compose(r).c_str());
    }
    return uri;
}

System::Uri* System::Uri::Combine(Uri* baseUri, Uri* relative)
{
    VortanNotNull(baseUri);
    VortanNotNull(relative);
    if (!baseUri->m_IsAbsolute)
        RaiseFormat("Invalid URI: The format of the URI could not be determined.");
    // This is the same object, not a copy, and the base plays no part in it.
    if (relative->m_IsAbsolute)
        return relative;

    // RFC 3986 section 5.2.2, the reference having no scheme.
    const Reference b = Parse(baseUri->m_OriginalString->ToUtf8());
    const Reference r = Parse(relative->m_OriginalString->ToUtf8());
    Reference t;
    t.hasScheme = true;
    t.scheme = b.scheme;
    if (r.hasAuthority)
    {
        t.hasAuthority = true;
        t.authority = r.authority;
        t.path = RemoveDotSegments(r.path);
        t.hasQuery = r.hasQuery;
        t.query = r.query;
    }
    else
    {
        t.hasAuthority = b.hasAuthority;
        t.authority = b.authority;
        // An empty path points at the base document itself: "#f" keeps the base's path and query,
        // while "?y" keeps the path and replaces the query.
        if (r.path.empty())
        {
            t.path = b.path;
            t.hasQuery = r.hasQuery || b.hasQuery;
            t.query = r.hasQuery ? r.query : b.query;
        }
        else
        {
            if (r.path[0] == '/')
                t.path = RemoveDotSegments(r.path);
            else if (b.hasAuthority && b.path.empty())
                t.path = RemoveDotSegments("/" + r.path);
            else
            {
                // The reference replaces what follows the base's last slash. With the base path
                // "/b/c" and the reference "../d" the merged path is "/b/../d", which reduces to
                // "/d".
                const size_t slash = b.path.rfind('/');
                t.path = RemoveDotSegments((slash == std::string::npos ? std::string() : b.path.substr(0, slash + 1)) + r.path);
            }
            t.hasQuery = r.hasQuery;
            t.query = r.query;
        }
    }
    // The base's fragment is never carried over, even for an empty reference.
    t.hasFragment = r.hasFragment;
    t.fragment = r.fragment;
    if (!IsValidAbsolute(t)) // "//" alone names an empty host
        RaiseFormat("Invalid URI: The hostname could not be parsed.");

    Uri* combined = VortanNew<Uri>();
    combined->m_AbsoluteText = String::New(Compose(t).c_str());
    // The composed text also serves as the original, because a later Combine parses
    // m_OriginalString.
    combined->m_OriginalString = combined->m_AbsoluteText;
    combined->m_IsAbsolute = true;
    return combined;
}

System::String* System::Uri::get_AbsoluteUri()
{
    if (!m_IsAbsolute)
        VortanThrow<InvalidOperationException>("This operation is not supported for a relative URI.");
    return m_AbsoluteText;
}
