#include "Platform/ScriptRuntime/VortanStringPool.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Platform/ScriptRuntime/VortanCollector.h"
#include "Runtime/Foundation/Text/UtfConversion.h"

using System::String;

namespace
{
// Pooled strings by their text; the keys view the pooled strings' own units. The strings are kept
// alive by the traced list (the map's memory is not scanned).
struct StringPool
{
    std::mutex mutex;
    std::unordered_map<std::u16string_view, String*> byText;
    std::vector<String*, VortanTracedAllocator<String*>> kept;
    std::atomic<uint32_t> version{0};

    String* Find(std::u16string_view text)
    {
        const auto found = byText.find(text);
        return found != byText.end() ? found->second : nullptr;
    }
    String* Add(String* string)
    {
        kept.push_back(string);
        byText.emplace(std::u16string_view(string->Chars(), static_cast<std::size_t>(string->Length())), string);
        version.fetch_add(1, std::memory_order_release);
        return string;
    }
};

StringPool& Pool()
{
    static StringPool* const s_Pool = new StringPool(); // never destroyed: strings may be pooled at exit
    return *s_Pool;
}

std::u16string_view TextOf(const String* string)
{
    return {string->Chars(), static_cast<std::size_t>(string->Length())};
}

// Literals up to this many bytes are decoded on the stack to be looked up.
constexpr std::size_t kShortLiteralBytes = 64;

// The pooled strings of the literals asked for last, by the text's address. An entry is only a
// guess (the same address may hold another text later): it counts when the pooled units equal the
// bytes, which settles ASCII texts; others take the pool's lookup.
struct RecentLiteral
{
    const char* utf8;
    String* pooled;
};
constexpr std::size_t kRecentLiteralCount = 64;
thread_local RecentLiteral t_RecentLiterals[kRecentLiteralCount];

RecentLiteral& RecentSlot(const char* utf8)
{
    return t_RecentLiterals[(reinterpret_cast<uintptr_t>(utf8) >> 3) % kRecentLiteralCount];
}

bool SameAsciiText(const String* pooled, const char* utf8)
{
    const char16_t* units = pooled->Chars();
    const int32_t length = pooled->Length();
    for (int32_t i = 0; i < length; ++i)
    {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        if (byte == 0 || byte >= 0x80 || units[i] != byte)
            return false;
    }
    return utf8[length] == 0;
}

String* PooledOfDecoded(const char* utf8)
{
    const std::size_t bytes = std::strlen(utf8);
    if (bytes > kShortLiteralBytes)
        return VortanStringIntern(String::New(utf8, bytes));
    char16_t units[kShortLiteralBytes]; // no byte of UTF-8 yields more than one unit
    const int length = ConvertUtf8ToUtf16WithSurrogatePairs(utf8, bytes, reinterpret_cast<uint16_t*>(units));
    StringPool& pool = Pool();
    {
        const std::lock_guard<std::mutex> lock(pool.mutex);
        if (String* pooled = pool.Find(std::u16string_view(units, static_cast<std::size_t>(length))))
            return pooled;
    }
    return VortanStringIntern(String::New(units, length));
}
} // namespace

String* VortanStringIntern(String* text)
{
    if (text == nullptr)
        return nullptr;
    StringPool& pool = Pool();
    const std::lock_guard<std::mutex> lock(pool.mutex);
    String* pooled = pool.Find(TextOf(text));
    return pooled != nullptr ? pooled : pool.Add(text);
}

String* VortanStringIsInterned(String* text)
{
    if (text == nullptr)
        return nullptr;
    StringPool& pool = Pool();
    const std::lock_guard<std::mutex> lock(pool.mutex);
    return pool.Find(TextOf(text));
}

String* VortanStringLiteral(const char* utf8)
{
    if (utf8 == nullptr)
        return nullptr;
    RecentLiteral& recent = RecentSlot(utf8);
    if (recent.utf8 == utf8 && SameAsciiText(recent.pooled, utf8))
        return recent.pooled;
    String* pooled = PooledOfDecoded(utf8);
    recent = {utf8, pooled};
    return pooled;
}

uint32_t VortanStringPoolVersion()
{
    return Pool().version.load(std::memory_order_acquire);
}
