/*
 * Registers two static helper classes with the script runtime and turns a possibly relative URL
 * into an absolute one.
 */
#include "Scripts/EngineApi/UrlHelper.h"

#include "Platform/ScriptRuntime/VortanUri.h"
#include "Scripts/EngineApi/DelegateHelpers.h"
#include "Scripts/EngineApi/EngineApi.h"

VORTAN_CLASS_BEGIN(TavixEngine::UrlHelper, TavixEngine::kImage, "TavixEngine", "UrlHelper",
                   kVortanTypeAttrPublic | kVortanTypeAttrSealed | kVortanTypeAttrAbstract)
    VORTAN_METHOD(ResolveAgainstBase, kVortanMethodAttrPublic);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(TavixEngine::DelegateHelpers, TavixEngine::kImage, "TavixEngine", "DelegateHelpers",
                   kVortanTypeAttrPublic | kVortanTypeAttrSealed | kVortanTypeAttrAbstract)
    VORTAN_METHOD(CreateDelegateBound, kVortanMethodAttrPublic);
    VORTAN_METHOD(GetMethodInfo, kVortanMethodAttrPublic);
    VORTAN_METHOD(CreateDelegateUnbound, kVortanMethodAttrPublic);
VORTAN_CLASS_END()

System::String* TavixEngine::UrlHelper::ResolveAgainstBase(System::String* baseUrl, System::String* url)
{
    const char16_t first = VortanNotNull(url)->get_Chars(0);
    // A leading slash forces Relative because .NET on Unix-like platforms can otherwise take a
    // rooted path such as "/c" for an absolute file URI, which would be returned unresolved.
    const System::UriKind kind = first == u'/' ? System::UriKind::Relative : System::UriKind::RelativeOrAbsolute;
    System::Uri* reference = System::Uri::New(url, kind);
    if (reference->get_IsAbsoluteUri())
        return url;
    // The base is parsed only once url proves relative, so a malformed base raises nothing when
    // url is absolute.
    System::Uri* base = System::Uri::New(baseUrl, System::UriKind::Absolute);
    // With a base path of /a/b, "c" gives /a/c and "/c" gives /c.
    return System::Uri::Combine(base, reference)->get_AbsoluteUri();
}
