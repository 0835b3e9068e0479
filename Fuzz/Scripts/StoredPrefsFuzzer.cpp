// The extended preferences' readers on arbitrary stored text under one key: every typed list, the bool
// and string lists, the single vectors, the fill forms and the stored-kind log. An input is the text
// itself (UTF-8, decoded leniently). Answers allowed: the decoder's format failure, the bool count's
// failures (negative, or past the largest array) and the logged errors; anything else is a fault.
// Seeds are the texts the storage's own writers store (TAVIX_FUZZ_WRITE_SEEDS=Fuzz/Seeds/StoredPrefs).
#include <cstdint>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include "Fuzz/Common/FuzzEngine.h"
#include "Platform/ScriptRuntime/VortanApi.h"
#include "Platform/ScriptRuntime/VortanBase64.h"
#include "Platform/Shell/UserDefaults.h"
#include "Scripts/EngineApi/PlayerPrefs.h"
#include "Scripts/Support/Prefs/PrefsExtensions.h"

namespace Api = TavixEngine;
using Support::PrefsExtensions;

namespace
{
constexpr const char* kKey = "fuzzed";
// Bool counts above this are read only by the unit suite: the padding asks for the whole count in
// memory, and a run's memory limit is below the largest array the runtime makes.
constexpr int32_t kLargestFuzzedBoolCount = 1 << 24;
constexpr int32_t kFillCount = 3;
constexpr size_t kBoolCountOffset = 1;

System::String* Key()
{
    return System::String::New(kKey);
}

// The stored bool count when the text decodes to a bool list, else 0.
int64_t StoredBoolCount(System::String* text)
{
    try
    {
        System::ArrayOf<uint8_t>* bytes = System::Convert::FromBase64String(text);
        if (bytes->Length() < 5 || (*bytes)[0] != 2)
            return 0;
        uint32_t count = 0;
        for (int i = 3; i >= 0; --i)
            count = (count << 8) | (*bytes)[static_cast<int64_t>(kBoolCountOffset) + i];
        return static_cast<int32_t>(count);
    }
    catch (const VortanManagedException&)
    {
        return 0;
    }
}

bool IsAllowedFailure(System::Exception* exception)
{
    VortanClass* klass = VortanApiObjectGetClass(exception);
    return klass == System::FormatException::StaticClass() || klass == System::ArgumentOutOfRangeException::StaticClass() ||
           klass == System::OutOfMemoryException::StaticClass();
}

template <class Read>
void Try(Read read)
{
    try
    {
        read();
    }
    catch (const VortanManagedException& caught)
    {
        if (!IsAllowedFailure(caught.Object()))
            std::abort();
    }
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

void WriteSeed(const char* folder, const char* name)
{
    const std::string text = Api::PlayerPrefs::GetStringOrEmpty(Key())->ToUtf8();
    WriteFuzzSeed(folder, name, text.data(), text.size());
}

void WriteSeeds(const char* folder)
{
    using Api::Color;
    using Api::Quaternion;
    using Api::Vector2;
    using Api::Vector3;
    PrefsExtensions::WriteIntList(Key(), ArrayOf<int32_t>({1, -2, 1 << 30}));
    WriteSeed(folder, "ints");
    PrefsExtensions::WriteFloatList(Key(), ArrayOf<float>({1.0f, -0.5f, 3.25f, 8.0f, 1e-3f}));
    WriteSeed(folder, "floats");
    PrefsExtensions::WriteVector2(Key(), Vector2(1.0f, 0.0f));
    WriteSeed(folder, "vector2");
    PrefsExtensions::WriteVector3List(Key(), ArrayOf<Vector3>({Vector3(1, 2, 3), Vector3(-4, 5, -6)}));
    WriteSeed(folder, "vector3s");
    PrefsExtensions::WriteQuaternionList(Key(), ArrayOf<Quaternion>({Quaternion(0, 0, 0, 1)}));
    WriteSeed(folder, "quaternions");
    PrefsExtensions::WriteColourList(Key(), ArrayOf<Color>({Color(1, 0.5f, 0.25f, 1)}));
    WriteSeed(folder, "colours");
    PrefsExtensions::WriteBoolList(Key(), ArrayOf<bool>({true, false, true, true, false, false, true, false, true}));
    WriteSeed(folder, "bools");
    PrefsExtensions::WriteStringList(Key(), ArrayOf<System::String*>({System::String::New("ab"), System::String::New(""),
                                                                      System::String::New("caf\xC3\xA9 \xF0\x9F\x8E\xB2")}));
    WriteSeed(folder, "strings");
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzEngineInitialize();
    FuzzStartSupportScripts();
    std::string error;
    const std::string file = std::string(FuzzTempFolder()) + "/tavix-fuzz-stored-prefs-" + std::to_string(getpid()) + ".json";
    if (!UserDefaults::Standard().SetStorageFile(file, error))
        std::abort();
    FuzzWriteSeedsIfAsked(WriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    System::String* text = System::String::New(reinterpret_cast<const char*>(data), size);
    if (!Api::PlayerPrefs::TrySetSetString(Key(), text))
        return 0;
    System::String* key = Key();
    Try([&] { PrefsExtensions::ReadIntList(key); });
    Try([&] { PrefsExtensions::ReadFloatList(key); });
    Try([&] { PrefsExtensions::ReadVector2List(key); });
    Try([&] { PrefsExtensions::ReadVector3List(key); });
    Try([&] { PrefsExtensions::ReadQuaternionList(key); });
    Try([&] { PrefsExtensions::ReadColourList(key); });
    Try([&] { PrefsExtensions::ReadVector2(key); });
    Try([&] { PrefsExtensions::ReadVector3(key); });
    Try([&] { PrefsExtensions::ReadQuaternionOr(key, Api::Quaternion(0, 0, 0, 1)); });
    Try([&] { PrefsExtensions::ReadColour(key); });
    Try([&] { PrefsExtensions::ReadStringList(key); });
    Try([&] { PrefsExtensions::ReadStringListOr(key, System::String::Empty(), kFillCount); });
    Try([&] { PrefsExtensions::LogStoredKind(key); });
    // The store keeps text up to its first NUL: the count is that of what it holds.
    if (StoredBoolCount(Api::PlayerPrefs::GetStringOrEmpty(key)) <= kLargestFuzzedBoolCount)
    {
        Try([&] { PrefsExtensions::ReadBoolList(key); });
        Try([&] { PrefsExtensions::ReadBoolListOr(key, true, kFillCount); });
    }
    return 0;
}
