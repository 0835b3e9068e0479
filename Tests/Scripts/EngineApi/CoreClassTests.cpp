#include <gtest/gtest.h>

#include "Platform/ScriptRuntime/VortanApi.h"
#include "Scripts/EngineApi/ApiAttributes.h"
#include "Scripts/EngineApi/EngineApi.h"
#include "Scripts/EngineApi/NativeTrackedReference.h"
#include "Scripts/EngineApi/StringFormatter.h"
#include "Scripts/EngineApi/TavixException.h"
#include "Tests/Scripts/EngineApi/EngineApiTestSupport.h"

using namespace TavixEngine;
using namespace EngineApiTests;

TEST(TavixException, ConstructorsSetTheResultCode)
{
    TavixException* plain = VortanNew<TavixException>();
    EXPECT_EQ(plain->get_HResult(), static_cast<int32_t>(0x80004003u));
    EXPECT_EQ(plain->get_Message()->ToUtf8(), TavixException::kDefaultMessage);

    System::Exception* inner = VortanNewException<System::InvalidOperationException>("inner");
    TavixException* wrapped = VortanNew<TavixException>(System::String::New("outer"), inner);
    EXPECT_EQ(wrapped->get_HResult(), static_cast<int32_t>(0x80004003u));
    EXPECT_EQ(wrapped->get_InnerException(), inner);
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
    set->m_Ptr = reinterpret_cast<void*>(uintptr_t{0x1234567800000042});
    NativeTrackedReference* same = VortanNew<NativeTrackedReference>();
    same->m_Ptr = set->m_Ptr;

    EXPECT_TRUE(NativeTrackedReference::Equal(nullptr, nullptr));
    EXPECT_TRUE(NativeTrackedReference::Equal(nullptr, zero));
    EXPECT_TRUE(NativeTrackedReference::Equal(zero, nullptr));
    EXPECT_FALSE(NativeTrackedReference::Equal(nullptr, set));
    EXPECT_TRUE(NativeTrackedReference::Equal(set, same));
    // An unrelated object counts as null: it equals only the zero instance.
    EXPECT_TRUE(VortanCallVirtual<&System::Object::Equals>(zero, System::String::New("text")));
    EXPECT_FALSE(VortanCallVirtual<&System::Object::Equals>(set, System::String::New("text")));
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
    one->Data()[0] = VortanBoxValue(0.5f);
    EXPECT_EQ(StringFormatter::Format(System::String::New("[{0:F3}]"), one)->ToUtf8(), "[0.500]");
    EXPECT_EQ(RaisedBy([&] { StringFormatter::Format(System::String::New("{1}"), one); }), "System.FormatException");
    EXPECT_EQ(RaisedBy([&] { StringFormatter::Format(nullptr, one); }), "System.ArgumentNullException");
}
