/*
 * Checks the registry that turns shader property names into integer ids, from start-up through
 * lookups on several threads. ShaderPropertyID interns a name, and GetName reads it back from the
 * id. Ordinary names get consecutive ids, while built-in names get an id tagged with their kind
 * and take no place in the registry. The registry is shared by the whole process and is not reset
 * between tests, so tests that check the count use names of their own.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/FastPropertyName.h"

namespace
{
// Interned by a static initialiser, before the registry starts.
FastPropertyName s_StaticName;
// The bool exists only so that its initialiser runs before main. It must stay below s_StaticName,
// because objects in one source file are initialised in order of definition.
const bool s_StaticNameQueued = [] {
    s_StaticName.Init("_StaticallyInternedTestName");
    return true;
}();
} // namespace

TEST(FastPropertyName, StaticNamesGetTheirIdsAtStartUp)
{
    ASSERT_TRUE(s_StaticNameQueued);
    // An id of -1 would mean that the queued name never got its id when the registry started.
    EXPECT_NE(s_StaticName.index, -1);
    EXPECT_EQ(s_StaticName, ShaderPropertyID("_StaticallyInternedTestName"));
    EXPECT_STREQ(s_StaticName.GetName(), "_StaticallyInternedTestName");
}

TEST(FastPropertyName, InterningIsStableAndCaseSensitive)
{
    // The count is read before the first lookup, and neither name below may have been interned
    // earlier in the process, or the comparisons with it fail.
    const uint32_t before = FastPropertyNameRegistry::GetRegisteredCount();
    const FastPropertyName a = ShaderPropertyID("_FpnTestColor");
    EXPECT_EQ(a.index, static_cast<int32_t>(before)) << "a new name takes the next registry id";
    EXPECT_EQ(ShaderPropertyID("_FpnTestColor"), a);
    const FastPropertyName lower = ShaderPropertyID("_fpntestcolor");
    EXPECT_NE(lower, a);
    // Two new entries for three lookups: the repeated name added none, and the lower-case spelling
    // counts as a different name.
    EXPECT_EQ(FastPropertyNameRegistry::GetRegisteredCount(), before + 2);
    EXPECT_STREQ(a.GetName(), "_FpnTestColor");
    EXPECT_FALSE(a.IsBuiltin());
}

TEST(FastPropertyName, NoninitAndOutOfRangeIds)
{
    EXPECT_EQ(ShaderPropertyID("<noninit>").index, -1);
    EXPECT_STREQ(FastPropertyName().GetName(), "<noninit>");
    const int32_t size = static_cast<int32_t>(FastPropertyNameRegistry::GetRegisteredCount());
    // Registry ids start at 0, so the count is itself the first id without a name.
    EXPECT_STREQ(FastPropertyName(size).GetName(), "<noninit>");
    // Tagged ids are checked against the built-in tables, not the registry: vector index 110 has
    // no name.
    EXPECT_STREQ(FastPropertyName(static_cast<int32_t>(0x40000000u | 110)).GetName(), "<noninit>");
    // This is the largest texture index short of -1, since all 32 bits set would be the
    // uninitialised id itself.
    EXPECT_STREQ(FastPropertyName(static_cast<int32_t>(0xC0000000u | 0x3FFFFFFEu)).GetName(), "<noninit>");
}

TEST(FastPropertyName, BuiltinNamesGetTaggedIdsAndDoNotGrowTheTable)
{
    const uint32_t before = FastPropertyNameRegistry::GetRegisteredCount();
    int index = -1;
    ASSERT_TRUE(FindBuiltinVector("tavix_LightColor0", &index));
    // The top two bits give the kind: 01 for a vector, 10 for a matrix, 11 for a texture. The
    // casts to unsigned matter because matrix and texture ids are negative as int32_t, so a
    // negative index alone does not mean that a name is missing.
    EXPECT_EQ(static_cast<uint32_t>(ShaderPropertyID("tavix_LightColor0").index), 0x40000000u | static_cast<uint32_t>(index));
    ASSERT_TRUE(FindBuiltinMatrix("tavix_MatrixV", &index));
    EXPECT_EQ(static_cast<uint32_t>(ShaderPropertyID("tavix_MatrixV").index), 0x80000000u | static_cast<uint32_t>(index));
    ASSERT_TRUE(FindBuiltinTexture("white", &index));
    const FastPropertyName white = ShaderPropertyID("white");
    EXPECT_EQ(static_cast<uint32_t>(white.index), 0xC0000000u | static_cast<uint32_t>(index));
    EXPECT_TRUE(white.IsBuiltin());
    // An alias reads back as the canonical name.
    const FastPropertyName alias = ShaderPropertyID("_World2Shadow0");
    EXPECT_EQ(alias, ShaderPropertyID("tavix_WorldToShadow0"));
    EXPECT_STREQ(alias.GetName(), "tavix_WorldToShadow0");
    EXPECT_EQ(FastPropertyNameRegistry::GetRegisteredCount(), before);
}

TEST(FastPropertyName, NameHashLookup)
{
    // Pins the hash to a known value, so that any change to the hash function shows up here.
    EXPECT_EQ(NameHash28("_MainTex"), 0x0d6a83c9u);
    // Interned before the search by hash, so the result does not depend on which tests ran
    // earlier.
    const FastPropertyName mainTex = ShaderPropertyID("_MainTex");
    FastPropertyName found;
    found.InitFromNameHash(NameHash28("_MainTex"));
    EXPECT_EQ(found, mainTex);
    // Only the hash of this name is made. Interning the name anywhere in the process would break
    // the expected -1.
    found.InitFromNameHash(NameHash28("_NeverInternedFpnName"));
    EXPECT_EQ(found.index, -1);
}

TEST(FastPropertyName, ConcurrentInterningOfOneNewNameGivesOneId)
{
    const uint32_t before = FastPropertyNameRegistry::GetRegisteredCount();
    constexpr int kThreads = 8;
    // Sized before the threads start, and each thread writes only its own slot, so the vector
    // needs no lock.
    std::vector<int32_t> ids(kThreads, -1);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&ids, t] {
            // The first round races to add the name; the later rounds race lookups against threads
            // that may still be adding it.
            for (int i = 0; i < 200; ++i)
                ids[t] = ShaderPropertyID("_FpnRaceName").index;
        });
    for (std::thread& thread : threads)
        thread.join();
    for (int32_t id : ids)
        EXPECT_EQ(id, ids[0]);
    // One new entry for 1600 calls shows that no thread added a second copy.
    EXPECT_EQ(FastPropertyNameRegistry::GetRegisteredCount(), before + 1);
}

TEST(FastPropertyName, NamesDifferingOnlyInLengthOrOneByteKeepTheirOwnIds)
{
    // Lengths around the word size, each name a prefix of the next, and one byte changed at each end.
    std::vector<std::string> names;
    for (size_t length = 1; length <= 26; ++length)
    {
        // The prefix has 8 characters, so the names are 9 to 34 long. Three names for each of 26
        // lengths give 78, all different.
        std::string name = "_FpnEdge" + std::string(length, 'x');
        names.push_back(name);
        name.back() = 'y';
        names.push_back(name);
        name.front() = '-';
        names.push_back(name);
    }
    std::set<int32_t> ids;
    for (const std::string& name : names)
        ids.insert(ShaderPropertyID(name.c_str()).index);
    // A set drops duplicates, so equal sizes prove that no two names share an id.
    EXPECT_EQ(ids.size(), names.size());
    for (const std::string& name : names)
    {
        const FastPropertyName id = ShaderPropertyID(name.c_str());
        EXPECT_STREQ(id.GetName(), name.c_str());
    }
    EXPECT_EQ(ShaderPropertyID("").GetName(), std::string(""));
}

TEST(FastPropertyName, LookupsStayRightWhileTheTableGrows)
{
    const FastPropertyName known = ShaderPropertyID("_FpnKnownDuringGrowth");
    std::atomic<bool> done{false};
    // Readers only count mismatches, and the main thread checks the total once they have ended.
    std::atomic<int> wrong{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t)
        readers.emplace_back([&] {
            while (!done.load())
            {
                // _MainTex is an ordinary name, so a negative index would mean that its lookup
                // failed.
                if (ShaderPropertyID("_FpnKnownDuringGrowth") != known || ShaderPropertyID("_MainTex").index < 0)
                    wrong.fetch_add(1);
            }
        });
    // Enough new names to replace the table more than once.
    std::vector<FastPropertyName> added;
    for (int i = 0; i < 5000; ++i)
        added.push_back(ShaderPropertyID(("_FpnGrowth" + std::to_string(i)).c_str()));
    // Has to come before the joins, because the readers loop until they see it.
    done.store(true);
    for (std::thread& reader : readers)
        reader.join();
    EXPECT_EQ(wrong.load(), 0);
    // Looks every name up again after the last growth, to show that ids given out early still
    // hold.
    for (int i = 0; i < 5000; ++i)
        EXPECT_EQ(ShaderPropertyID(("_FpnGrowth" + std::to_string(i)).c_str()), added[static_cast<size_t>(i)]);
    EXPECT_EQ(ShaderPropertyID("_FpnKnownDuringGrowth"), known);
}
