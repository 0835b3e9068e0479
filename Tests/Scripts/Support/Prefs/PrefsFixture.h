/*
 * Gives the preference tests a private store and the helpers to fill and inspect it. Script code
 * reaches the store through two internal calls, and SetUp replaces both with versions that fail on
 * chosen keys, so write failures can be provoked without a full disk. The helpers convert between
 * std::string and script strings and go through the same script API as the code under test.
 */
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <unistd.h>

#include "Platform/Shell/UserDefaults.h"
#include "Platform/ScriptRuntime/VortanExceptions.h"
#include "Runtime/Platform/iOS/PlayerPrefs.h"
#include "Runtime/Vortan/InternalCallRegistry.h"
#include "Runtime/Vortan/InternalCalls/PlayerPrefsBindings.h"
#include "Runtime/Vortan/ScriptingApi.h"
#include "Scripts/EngineApi/PlayerPrefs.h"
#include "Scripts/Support/Prefs/PrefsExtensions.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Platform/ScriptRuntime/TestScriptClasses.h"

namespace PrefsTests
{
namespace Api = TavixEngine;
using Support::PrefsExtensions;

// The store refuses every value under this key, as a full store would; under the broken key it fails
// with another exception, which the writes must pass on.
inline constexpr const char* kRefusedKey = "refused";
inline constexpr const char* kBrokenKey = "broken";

// Stands in for the string setter. The broken key throws, the refused key returns false before
// PlayerPrefs is touched, and any other key is really stored.
inline bool SetStringRefusingOneKey(ScriptingString* key, ScriptingString* value)
{
    const core::string name = ScriptingStringToUtf8(key);
    if (name == kBrokenKey)
        VortanThrow<System::InvalidOperationException>("the store is broken");
    return name != kRefusedKey && PlayerPrefs::SetString(name, ScriptingStringToUtf8(value));
}

// The integer counterpart, needed because bools are stored as ints and do not pass through the
// string setter.
inline bool SetIntRefusingOneKey(ScriptingString* key, int32_t value)
{
    const core::string name = ScriptingStringToUtf8(key);
    if (name == kBrokenKey)
        VortanThrow<System::InvalidOperationException>("the store is broken");
    return name != kRefusedKey && PlayerPrefs::SetInt(name, value);
}

// Handed over as a C string, so the text ends at its first zero byte.
inline System::String* Text(const std::string& text)
{
    return System::String::New(text.c_str());
}

template <class T>
System::ArrayOf<T>* ArrayOf(std::initializer_list<T> values)
{
    auto* array = System::ArrayOf<T>::New(static_cast<int64_t>(values.size()));
    int64_t i = 0;
    for (const T& value : values)
        (*array)[i++] = value;
    return array;
}

inline std::string Stored(const char* key)
{
    return Api::PlayerPrefs::GetStringOrEmpty(Text(key))->ToUtf8();
}

inline void Store(const char* key, const std::string& text)
{
    Api::PlayerPrefs::SetStringOrThrow(Text(key), Text(text));
}

using RuntimeTests::RaisedBy;

// Preferences in a file of the test's own, emptied before every test.
class PrefsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The process id keeps test processes running at the same time from sharing one file.
        m_File = std::filesystem::temp_directory_path() / ("tavix-prefs-extensions-" + std::to_string(getpid()) + ".json");
        std::string error;
        // Must come before RemoveAll, which would otherwise empty whichever storage was active
        // until then.
        ASSERT_TRUE(UserDefaults::Standard().SetStorageFile(m_File.string(), error)) << error;
        UserDefaults::Standard().RemoveAll();
        RegisterInternalCall<PlayerPrefs_TrySetSetString>(&SetStringRefusingOneKey);
        RegisterInternalCall<PlayerPrefs_TrySetInt>(&SetIntRefusingOneKey);
    }
    void TearDown() override
    {
        // The byte order is static, so a test that leaves it switched would affect the tests after
        // it.
        PrefsExtensions::SimulateBigEndianForTesting(false);
        UserDefaults::Standard().RemoveAll();
        std::error_code ignored;
        std::filesystem::remove(m_File, ignored);
    }

    // Matches part of a message, so tests pair it with m_Log.Count() to rule out further entries.
    size_t Errors(const std::string& text) const { return m_Log.CountContaining(text); }

    LogCapture m_Log;
    std::filesystem::path m_File;
};
} // namespace PrefsTests
