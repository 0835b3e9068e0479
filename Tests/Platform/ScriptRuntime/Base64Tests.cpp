#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/ScriptRuntime/VortanBase64.h"
#include "Platform/ScriptRuntime/VortanExceptions.h"
#include "Tests/Platform/ScriptRuntime/TestScriptClasses.h"

namespace
{
System::ArrayOf<uint8_t>* Bytes(const std::string& text)
{
    auto* bytes = System::ArrayOf<uint8_t>::New(static_cast<int64_t>(text.size()));
    for (size_t i = 0; i < text.size(); ++i)
        (*bytes)[static_cast<int64_t>(i)] = static_cast<uint8_t>(text[i]);
    return bytes;
}

std::string Text(System::ArrayOf<uint8_t>* bytes)
{
    return std::string(bytes->Data(), bytes->Data() + bytes->Length());
}
} // namespace

TEST(Base64, EncodesAndDecodesTheStandardVectors)
{
    // The standard's test vectors, every padding length, and bytes from the top of the alphabet.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", ""},          {"f", "Zg=="},         {"fo", "Zm8="},           {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}, {"\xFB\xFF\xBF", "+/+/"},
        {std::string("\x01\x01\x00\x00\x00\xFE\xFF\xFF\xFF", 9), "AQEAAAD+////"},
    };
    for (const auto& [plain, encoded] : cases)
    {
        EXPECT_EQ(System::Convert::ToBase64String(Bytes(plain))->ToUtf8(), encoded) << encoded;
        EXPECT_EQ(Text(System::Convert::FromBase64String(System::String::New(encoded.c_str()))), plain) << encoded;
    }
}

TEST(Base64, MalformedTextIsAFormatFailure)
{
    for (const char* text : {"A", "Zg=", "Zm9", "Z===", "====", "Zg==Zg==", "Z@==", "Zm 9", "Zm9v\n", "Zé=="})
    {
        EXPECT_EQ(RuntimeTests::RaisedBy([&] { System::Convert::FromBase64String(System::String::New(text)); }),
                  System::FormatException::StaticClass())
            << text;
    }
    EXPECT_EQ(RuntimeTests::RaisedBy([] { System::Convert::FromBase64String(nullptr); }),
              System::ArgumentNullException::StaticClass());
    EXPECT_EQ(RuntimeTests::RaisedBy([] { System::Convert::ToBase64String(nullptr); }),
              System::ArgumentNullException::StaticClass());
}
