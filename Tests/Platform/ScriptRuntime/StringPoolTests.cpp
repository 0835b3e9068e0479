/*
 * Checks that the string pool keeps one String object per text, whichever call asks for it, and
 * that garbage collection leaves that object alive. The steps share one pool, so later ones rely
 * on texts that earlier ones put there. The last part makes 200 pooled and 200 plain strings known
 * through weak handles alone, collects, and compares how many of each kind lost their target.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Platform/ScriptRuntime/VortanApi.h"
#include "Platform/ScriptRuntime/VortanStringPool.h"
#include "Tests/Platform/ScriptRuntime/TestScriptClasses.h"

using System::String;

namespace
{
constexpr int kStrings = 200;

// Weak handles of pooled strings and of as many plain ones, made where no stack slot outlives them.
[[gnu::noinline]] void MakeStrings(std::vector<VortanGCHandle>& pooled, std::vector<VortanGCHandle>& plain)
{
    for (int i = 0; i < kStrings; ++i)
    {
        const std::string text = "pool-kept-" + std::to_string(i);
        pooled.push_back(VortanApiGCHandleNewWeakRef(VortanStringLiteral(text.c_str())));
        plain.push_back(VortanApiGCHandleNewWeakRef(String::New(text.c_str())));
    }
}

[[gnu::noinline]] void ClearStack()
{
    volatile char scratch[16384];
    for (char& byte : const_cast<char(&)[16384]>(scratch))
        byte = 0;
}

// Frees each handle right after reading its target, so a vector can be counted a single time.
int CountCollected(const std::vector<VortanGCHandle>& weak)
{
    int collected = 0;
    for (VortanGCHandle handle : weak)
    {
        collected += VortanApiGCHandleGetTarget(handle) == nullptr ? 1 : 0;
        VortanApiGCHandleFree(handle);
    }
    return collected;
}
} // namespace

TEST(StringPool, OneStringPerTextKeptThroughCollections)
{
    // Nothing may pool this text earlier: the null answer below depends on it, and so does this
    // object becoming the pooled one.
    String* first = String::New("pool-first");
    EXPECT_EQ(VortanStringIsInterned(first), nullptr);
    EXPECT_EQ(VortanStringIntern(first), first) << "the first of its text is pooled itself";
    String* again = String::New("pool-first");
    EXPECT_EQ(VortanStringIntern(again), first);
    EXPECT_EQ(VortanStringIsInterned(again), first);
    EXPECT_EQ(VortanStringLiteral("pool-first"), first);

    // Literals: short and long, non-ASCII, empty; each the same string however it is asked for.
    const char* const texts[] = {"pool-literal", "gr\xC3\xBC\xC3\x9F dich \xF0\x9F\x98\x80", "",
                                 "a literal longer than sixty-four bytes, so it is not decoded on the stack at all"};
    for (const char* text : texts)
    {
        String* literal = VortanStringLiteral(text);
        ASSERT_NE(literal, nullptr) << text;
        EXPECT_EQ(literal->ToUtf8(), text);
        EXPECT_EQ(VortanStringLiteral(text), literal) << text;
        EXPECT_EQ(VortanStringIntern(String::New(text)), literal) << text;
    }
    EXPECT_NE(VortanStringLiteral("pool-literal"), VortanStringLiteral("pool-literaL"));

    // Texts asked for again from one address whose bytes changed in between.
    char buffer[32] = "pool-buffer-a";
    String* before = VortanStringLiteral(buffer);
    // The texts vary in length as well as content: 13 bytes like the original, then 11, then 14,
    // then 14 again with a two-byte character. A pool that remembered the address, or the address
    // and length, would return a stale string.
    for (const char* text : {"pool-buffer-b", "pool-buffer", "pool-buffer-bb", "pool-buffer-\xC3\xA9"})
    {
        // At most 31 bytes are copied, so the last byte keeps the zero from the initialiser, and
        // strncpy zero-fills whatever a shorter text leaves.
        std::strncpy(buffer, text, sizeof buffer - 1);
        String* after = VortanStringLiteral(buffer);
        EXPECT_EQ(after->ToUtf8(), buffer);
        EXPECT_NE(after, before) << buffer;
        // The std::string copy puts equal bytes at another address, which must still find the same
        // object.
        EXPECT_EQ(after, VortanStringLiteral(std::string(buffer).c_str())) << buffer;
    }

    // The version is compared just for change: a text pooled by the loop above leaves it alone, a
    // new one moves it.
    const uint32_t version = VortanStringPoolVersion();
    VortanStringLiteral("pool-literal");
    EXPECT_EQ(VortanStringPoolVersion(), version) << "nothing new joined";
    VortanStringLiteral("pool-joins-later");
    EXPECT_NE(VortanStringPoolVersion(), version);

    std::vector<VortanGCHandle> pooled;
    std::vector<VortanGCHandle> plain;
    MakeStrings(pooled, plain);
    ClearStack();
    VortanApiGCCollect();
    VortanApiGCCollect();
    // More than 100 of the 200 is enough, because a stale reference may keep a few plain strings
    // alive; for pooled strings a single loss fails.
    EXPECT_GT(CountCollected(plain), kStrings / 2) << "the collector does reclaim strings nobody holds";
    EXPECT_EQ(CountCollected(pooled), 0) << "but never pooled ones";

    EXPECT_EQ(VortanStringIntern(nullptr), nullptr);
    EXPECT_EQ(VortanStringIsInterned(nullptr), nullptr);
    EXPECT_EQ(VortanStringLiteral(nullptr), nullptr);
}
