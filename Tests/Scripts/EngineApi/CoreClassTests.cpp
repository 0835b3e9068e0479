/*
 * Exercises small script-side classes of the engine API through the scripting runtime: an
 * exception, a native pointer holder, attributes, a formatter, a URL resolver and delegate
 * creation. Objects come from VortanNew, so they are managed instances, and the tests read results
 * back as UTF-8 text, numbers or object identity. Failing calls run in a lambda under RaisedBy,
 * which yields the class name of the managed exception for comparison. Delegate creation needs
 * methods that can be found by name, so a listener class is registered with the runtime before the
 * last test uses it.
 */
#include <gtest/gtest.h>

#include "Platform/ScriptRuntime/VortanApi.h"
#include "Scripts/EngineApi/ApiAttributes.h"
#include "Scripts/EngineApi/DelegateHelpers.h"
#include "Scripts/EngineApi/EngineApi.h"
#include "Scripts/EngineApi/NativeTrackedReference.h"
#include "Scripts/EngineApi/StringFormatter.h"
#include "Scripts/EngineApi/TavixException.h"
#include "Scripts/EngineApi/UrlHelper.h"
#include "Tests/Scripts/EngineApi/EngineApiTestSupport.h"

using namespace TavixEngine;
using namespace EngineApiTests;

TEST(TavixException, ConstructorsSetTheResultCode)
{
    TavixException* plain = VortanNew<TavixException>();
    // The code does not fit a positive int32_t, so the unsigned literal is cast: 0x80004003
    // becomes -2147467261, which is what get_HResult returns.
    EXPECT_EQ(plain->get_HResult(), static_cast<int32_t>(0x80004003u));
    EXPECT_EQ(plain->get_Message()->ToUtf8(), TavixException::kDefaultMessage);

    System::Exception* inner = VortanNewException<System::InvalidOperationException>("inner");
    TavixException* wrapped = VortanNew<TavixException>(System::String::New("outer"), inner);
    EXPECT_EQ(wrapped->get_HResult(), static_cast<int32_t>(0x80004003u));
    EXPECT_EQ(wrapped->get_InnerException(), inner);
    // The exact match also pins that the inner exception adds nothing to the text, although it is
    // set.
    EXPECT_EQ(wrapped->ToString()->ToUtf8(), "TavixEngine.TavixException: outer");

    // Other exceptions keep the base result code.
    EXPECT_NE(inner->get_HResult(), static_cast<int32_t>(0x80004003u));
    // The engine finds the class by name in its image.
    VortanImage* image = VortanApiAssemblyGetImage(VortanApiDomainAssemblyOpen(VortanApiDomainGet(), kImage));
    EXPECT_EQ(VortanApiClassFromName(image, "TavixEngine", "TavixException"), TavixException::StaticClass());
}

TEST(NativeTrackedReference, ComparesByNativePointerWithNullAsZero)
{
    NativeTrackedReference* zero = VortanNew<NativeTrackedReference>();
    zero->m_Ptr = nullptr;
    NativeTrackedReference* set = VortanNew<NativeTrackedReference>();
    // Brace initialization refuses narrowing, so a build with 32-bit pointers fails here instead
    // of quietly dropping the upper half that the hash check depends on.
    set->m_Ptr = reinterpret_cast<void*>(uintptr_t{0x1234567800000042});
    NativeTrackedReference* same = VortanNew<NativeTrackedReference>();
    same->m_Ptr = set->m_Ptr;

    // A null reference and an instance holding a null pointer count as the same value, and the
    // mixed case is tried in both argument orders because either side may be the null one.
    EXPECT_TRUE(NativeTrackedReference::Equal(nullptr, nullptr));
    EXPECT_TRUE(NativeTrackedReference::Equal(nullptr, zero));
    EXPECT_TRUE(NativeTrackedReference::Equal(zero, nullptr));
    EXPECT_FALSE(NativeTrackedReference::Equal(nullptr, set));
    EXPECT_TRUE(NativeTrackedReference::Equal(set, same));
    // An unrelated object counts as null: it equals only the zero instance.
    EXPECT_TRUE(VortanCallVirtual<&System::Object::Equals>(zero, System::String::New("text")));
    EXPECT_FALSE(VortanCallVirtual<&System::Object::Equals>(set, System::String::New("text")));
    // The hash is the low 32 bits of the pointer: 0x1234567800000042 gives 0x42, whereas folding
    // in the upper half by xor would give 0x1234563A.
    EXPECT_EQ(set->GetHashCode(), 0x42);
}

TEST(ApiAttributes, KeepTheirTexts)
{
    EXPECT_EQ(VortanNew<TypeRuleAttribute>(2)->ToString()->ToUtf8(), "ResultArrayOfFirstTypeArgument");
    EXPECT_EQ(VortanNew<TypeRuleAttribute>(9)->ToString()->ToUtf8(), "9"); // not a member: its number
    EXPECT_EQ(VortanNew<TypeRuleAttribute>(System::String::New("custom"))->ToString()->ToUtf8(), "custom");
    EXPECT_EQ(VortanNew<DefaultValueTextAttribute>(System::String::New("Vector3.up"))->GetValueText()->ToUtf8(),
              "Vector3.up");
    EXPECT_TRUE(VortanClassIsSubclassOf(TooltipTextAttribute::StaticClass(), PropertyAttribute::StaticClass(), false));
    RangeLimitAttribute* range = VortanNew<RangeLimitAttribute>(-1.0f, 2.0f);
    EXPECT_EQ(range->m_Max, 2.0f);
}

TEST(StringFormatter, RaisesWhatTheCoreFormattingRaises)
{
    auto* one = System::ArrayOf<System::Object*>::New(1);
    // The array holds object references, so the float has to be boxed before it can be an
    // argument.
    one->Data()[0] = VortanBoxValue(0.5f);
    EXPECT_EQ(StringFormatter::Format(System::String::New("[{0:F3}]"), one)->ToUtf8(), "[0.500]");
    // With one argument the valid index is 0, so "{1}" is reported as a format error and not as an
    // array index error.
    EXPECT_EQ(RaisedBy([&] { StringFormatter::Format(System::String::New("{1}"), one); }), "System.FormatException");
    EXPECT_EQ(RaisedBy([&] { StringFormatter::Format(nullptr, one); }), "System.ArgumentNullException");
}

TEST(UrlHelper, ResolvesRelativeUrlsAgainstTheBase)
{
    System::String* absolute = System::String::New("https://b.org/z?q=1");
    EXPECT_EQ(UrlHelper::ResolveAgainstBase(System::String::New("http://a.com/x/y"), absolute), absolute); // same object
    // An absolute url is returned before the base is judged: this base has no scheme, yet nothing
    // is raised. The same kind of base fails further down, where the url is relative.
    EXPECT_EQ(UrlHelper::ResolveAgainstBase(System::String::New("not a base"), absolute), absolute);

    // The rows differ in how much of the base survives. "d" replaces the last segment, so /x/y
    // gives /x/d, while /x/y/ counts as a directory and "../z" climbs from it to /x/z. "//c.net/p"
    // keeps just the scheme, and "?new" keeps the path but replaces the query. Scheme and host
    // come out in lower case, and an empty path becomes "/".
    const struct
    {
        const char* base;
        const char* url;
        const char* expected;
    } cases[] = {
        {"http://a.com/x/y", "d", "http://a.com/x/d"},
        {"http://a.com/x/y", "/d", "http://a.com/d"},
        {"http://a.com/x/y/", "../z", "http://a.com/x/z"},
        {"HTTP://A.com", "d?q#f", "http://a.com/d?q#f"},
        {"http://a.com/x", "//c.net/p", "http://c.net/p"},
        {"http://a.com/x?old", "?new", "http://a.com/x?new"},
        {"http://a.com/", "a b", "http://a.com/a%20b"},
        {"news:a/b", "../..//c", "news:/.//c"}, // a path may not start with "//" without an authority
    };
    for (const auto& c : cases)
        EXPECT_EQ(UrlHelper::ResolveAgainstBase(System::String::New(c.base), System::String::New(c.url))->ToUtf8(),
                  c.expected)
            << c.base << " + " << c.url;

    System::String* base = System::String::New("http://a.com/");
    // A null url raises NullReferenceException, while a null base raises ArgumentNullException, so
    // a caller cannot handle the two alike.
    EXPECT_EQ(RaisedBy([&] { UrlHelper::ResolveAgainstBase(base, nullptr); }), "System.NullReferenceException");
    EXPECT_EQ(RaisedBy([&] { UrlHelper::ResolveAgainstBase(base, System::String::New("")); }),
              "System.IndexOutOfRangeException");
    // The first base lacks a scheme and the second has an empty host; a relative url needs both,
    // so they fail with the same class.
    for (const char* badBase : {"relative/base", "http:///nohost"})
        EXPECT_EQ(RaisedBy([&] { UrlHelper::ResolveAgainstBase(System::String::New(badBase), System::String::New("d")); }),
                  "System.UriFormatException")
            << badBase;
    EXPECT_EQ(RaisedBy([&] { UrlHelper::ResolveAgainstBase(nullptr, System::String::New("d")); }),
              "System.ArgumentNullException");
}

namespace
{
// Offers one method for each delegate case: an instance method that fits System::Action, one with
// a parameter too many, and a static one. The counters show that an invocation really reached the
// method.
class Listener : public System::Object
{
    VORTAN_CLASS(Listener, System::Object)

public:
    void Hear() { ++m_Heard; }
    void HearNumber(int32_t) {}
    static void HearStatic() { ++s_StaticHeard; }
    int32_t m_Heard = 0;
    static inline int s_StaticHeard = 0;
};
} // namespace

// The delegate test looks these methods up by string, so the names listed here must match the ones
// it passes.
VORTAN_CLASS_BEGIN(Listener, "CoreClassTests.dll", "Game", "Listener", kVortanTypeAttrPublic)
    VORTAN_METHOD(Hear, kVortanMethodAttrPublic);
    VORTAN_METHOD(HearNumber, kVortanMethodAttrPublic);
    VORTAN_METHOD(HearStatic, kVortanMethodAttrPublic);
VORTAN_CLASS_END()

TEST(DelegateHelpers, CreateDelegatesFromReflectionAndRefuseMisfits)
{
    System::Type* action = VortanApiClassGetSystemType(System::Action::StaticClass());
    // The parameter count of -1 has to suit any method, since the same lookup serves Hear, which
    // takes no parameters, and HearNumber, which takes one.
    auto method = [](const char* name) {
        return System::Reflection::MethodInfo::For(VortanApiClassGetMethodFromName(Listener::StaticClass(), name, -1));
    };
    Listener* listener = VortanNew<Listener>();

    System::Delegate* bound = DelegateHelpers::CreateDelegateBound(method("Hear"), action, listener);
    static_cast<System::Action*>(bound)->Invoke();
    EXPECT_EQ(listener->m_Heard, 1);
    EXPECT_EQ(DelegateHelpers::GetMethodInfo(bound)->get_Name()->ToUtf8(), "Hear");

    // The static counter lives as long as the process, so the test compares with the value before
    // the call; an expected 1 would fail when the test is repeated.
    const int before = Listener::s_StaticHeard;
    static_cast<System::Action*>(DelegateHelpers::CreateDelegateUnbound(action, method("HearStatic")))->Invoke();
    EXPECT_EQ(Listener::s_StaticHeard, before + 1);

    EXPECT_EQ(RaisedBy([&] { DelegateHelpers::CreateDelegateBound(method("HearNumber"), action, listener); }),
              "System.ArgumentException"); // parameters differ
    EXPECT_EQ(RaisedBy([&] { DelegateHelpers::CreateDelegateUnbound(action, method("Hear")); }),
              "System.ArgumentException"); // an instance method needs a target
    EXPECT_EQ(RaisedBy([&] { DelegateHelpers::CreateDelegateBound(method("Hear"), action, System::String::New("x")); }),
              "System.ArgumentException"); // a target of another class
    EXPECT_EQ(RaisedBy([&] {
                  DelegateHelpers::CreateDelegateBound(method("Hear"), VortanApiClassGetSystemType(Listener::StaticClass()),
                                                       listener);
              }),
              "System.ArgumentException"); // not a delegate type
    EXPECT_EQ(RaisedBy([&] { DelegateHelpers::CreateDelegateBound(nullptr, action, listener); }),
              "System.ArgumentNullException");
    // A null delegate raises NullReferenceException, unlike the null method above, which is
    // reported as an argument error.
    EXPECT_EQ(RaisedBy([&] { DelegateHelpers::GetMethodInfo(nullptr); }), "System.NullReferenceException");
}
