/*
 * Tests how animated properties are registered by name, found again by the CRC of that name and
 * accessed through getter and setter callbacks. It also checks that script strings and shader
 * property names lead to the same property IDs. The callbacks work on one global value instead of
 * a real object, so null objects can be passed.
 */
#include <gtest/gtest.h>

#include <string>

#include "Runtime/Foundation/Hash/Crc32.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Animation/GenericPropertyBinding.h"
#include "Runtime/Player/ScriptingPropertyID.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Vortan/FakeScriptingString.h"

namespace
{
// Stands in for the animated property; written by SetValue and read by GetValue.
float g_Value = 0.0f;
float GetValue(Object*, const BoundProperty& bound)
{
    // Adding the index makes the result show that the getter received the caller's BoundProperty.
    return g_Value + static_cast<float>(bound.index);
}
void SetValue(Object*, const BoundProperty&, float value)
{
    g_Value = value;
}

// Widens each character to one 16-bit unit, which is correct for ASCII text only.
std::vector<uint16_t> Units(const std::string& text)
{
    return std::vector<uint16_t>(text.begin(), text.end());
}
} // namespace

TEST(GenericPropertyBinding, NamesAreFoundByTheirCrcAndObjectReferencesAreNotAnimated)
{
    GenericPropertyBinding binding;
    ASSERT_TRUE(binding.Register("m_Intensity", GenericPropertyBinding::kTypeFloat, GetValue, SetValue));
    // Registered second, so its index is 1 and cannot be confused with a zero default.
    ASSERT_TRUE(binding.Register("m_ReceiveShadows", GenericPropertyBinding::kTypeBool, GetValue, SetValue));

    GenericBinding generated;
    generated.path = 7;
    ASSERT_TRUE(binding.GenerateBinding("m_ReceiveShadows", false, generated));
    // The attribute is the CRC of the 16 characters of the name, without the terminating null.
    EXPECT_EQ(generated.attribute,
              Crc32End(Crc32Update(Crc32Begin(), reinterpret_cast<const uint8_t*>("m_ReceiveShadows"), 16)));
    EXPECT_EQ(generated.path, 7u);
    GenericBinding untouched;
    // The second argument marks an object reference; such a request is refused even though the
    // name is registered.
    EXPECT_FALSE(binding.GenerateBinding("m_ReceiveShadows", true, untouched));
    EXPECT_FALSE(binding.GenerateBinding("m_receiveShadows", false, untouched));
    EXPECT_EQ(untouched.attribute, 0u);

    // -5 is a marker: a successful lookup overwrites it with the index, a failed one must leave it
    // alone.
    int32_t index = -5;
    EXPECT_EQ(binding.GetBindingType(nullptr, generated, index), GenericPropertyBinding::kTypeBool);
    EXPECT_EQ(index, 1);
    generated.isPPtrCurve = 1;
    index = -5;
    EXPECT_EQ(binding.GetBindingType(nullptr, generated, index), -1);
    EXPECT_EQ(index, -5);

    BoundProperty bound;
    bound.index = 1;
    binding.SetFloatValue(bound, 2.5f);
    EXPECT_EQ(g_Value, 2.5f);
    // The stored 2.5 plus the index 1 gives 3.5.
    EXPECT_EQ(binding.GetFloatValue(bound), 3.5f);
    EXPECT_EQ(binding.GetPPtrValue(bound), nullptr);
}

TEST(GenericPropertyBinding, ASeventeenthPropertyIsRefused)
{
    GenericPropertyBinding binding;
    int32_t index = 0;
    EXPECT_EQ(binding.GetBindingType(nullptr, GenericBinding{}, index), -1); // nothing registered
    // Fills every slot, so the next registration is the first one over the limit.
    for (int i = 0; i < GenericPropertyBinding::kMaxProperties; ++i)
        ASSERT_TRUE(binding.Register(("m_Value" + std::to_string(i)).c_str(), GenericPropertyBinding::kTypeFloat, GetValue,
                                     SetValue));
    LogCapture log;
    EXPECT_FALSE(binding.Register("m_Extra", GenericPropertyBinding::kTypeFloat, GetValue, SetValue));
    EXPECT_EQ(binding.GetCount(), 16u);
    EXPECT_EQ(log.CountContaining("holds at most 16", kLogTypeError), 1u);
    GenericBinding extra;
    EXPECT_FALSE(binding.GenerateBinding("m_Extra", false, extra));
}

TEST(ScriptingPropertyID, NullIsMinusOneAndANameKeepsItsID)
{
    EXPECT_EQ(ScriptingStringToPropertyID(nullptr), -1);
    // Two separate string objects with equal text show that the ID depends on the text, not on the
    // object.
    FakeScriptingString first(Units("_ObjectServicesColor"));
    FakeScriptingString again(Units("_ObjectServicesColor"));
    const int32_t id = ScriptingStringToPropertyID(reinterpret_cast<ScriptingString*>(first.Get()));
    EXPECT_NE(id, -1);
    EXPECT_EQ(ScriptingStringToPropertyID(reinterpret_cast<ScriptingString*>(again.Get())), id);
    EXPECT_EQ(ShaderPropertyID("_ObjectServicesColor").index, id);
}
