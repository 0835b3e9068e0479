/*
 * Checks the static keyword registry, which gives a keyword name an index, and the sets that hold
 * such indices as bits. Text goes through ParseKeywordString into a set and comes back through
 * KeywordSetToNames and JoinKeywordNames. The registry is shared by the whole process, so the
 * fixture rebuilds it around a test; the literal indices expected here hold only from that fresh
 * start.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>

#include "Runtime/Materials/ShaderKeywords.h"
#include "Runtime/Materials/ShaderTags.h"
#include "Tests/Common/LogCapture.h"

namespace
{
class ShaderKeywords : public testing::Test
{
protected:
    // Restarting on both sides keeps keywords from other suites out of the test and, after the
    // test that fills the registry, leaves free slots for later ones.
    void SetUp() override { Restart(); }
    void TearDown() override { Restart(); }
    static void Restart()
    {
        ShaderKeywordRegistry::StaticDestroy();
        ShaderKeywordRegistry::StaticInitialize();
    }
};
} // namespace

TEST_F(ShaderKeywords, BuiltinIndicesAndRegistration)
{
    EXPECT_EQ(ShaderKeywordRegistry::GetOrAddKeyword("SPOT"), 0);
    EXPECT_EQ(ShaderKeywordRegistry::GetOrAddKeyword("DIRECTIONAL"), 1);
    EXPECT_EQ(ShaderKeywordRegistry::GetOrAddKeyword("STEREO_INSTANCING_ON"), 27);
    // The built-ins take 0 to 27, so the first new name gets 28. Asking again finds the same slot,
    // which is why the count is 29 and not 30.
    EXPECT_EQ(ShaderKeywordRegistry::GetOrAddKeyword("MY_FEATURE"), 28);
    EXPECT_EQ(ShaderKeywordRegistry::GetOrAddKeyword("MY_FEATURE"), 28);
    EXPECT_EQ(ShaderKeywordRegistry::GetKeywordCount(), 29);
    EXPECT_STREQ(ShaderKeywordRegistry::GetKeywordName(28), "MY_FEATURE");
    EXPECT_STREQ(ShaderKeywordRegistry::GetKeywordName(200), "");
}

TEST_F(ShaderKeywords, FullRegistryIgnoresNewKeywordsWithoutAliasing)
{
    for (int i = kBuiltinShaderKeywordCount; i < kMaxShaderKeywords; ++i)
        ASSERT_EQ(ShaderKeywordRegistry::GetOrAddKeyword(("KW_" + std::to_string(i)).c_str()), i);
    LogCapture log;
    EXPECT_EQ(ShaderKeywordRegistry::GetOrAddKeyword("ONE_TOO_MANY"), kInvalidShaderKeyword);
    EXPECT_EQ(ShaderKeywordRegistry::GetOrAddKeyword("ONE_TOO_MANY"), kInvalidShaderKeyword);
    // Two refused calls leave one message. Its list begins with DIRECTIONAL although SPOT has
    // index 0, so it does not run in index order.
    EXPECT_EQ(log.CountContaining("Maximum number (256) of shader keywords exceeded, keyword ONE_TOO_MANY will be "
                                  "ignored.\nYou will have to delete some shaders or make them use less keywords.\n"
                                  "Keywords used in project now: DIRECTIONAL DIRECTIONAL_COOKIE",
                                  kLogTypeError),
              1u);
    EXPECT_EQ(ShaderKeywordRegistry::GetKeywordCount(), 256);
    EXPECT_STREQ(ShaderKeywordRegistry::GetKeywordName(255), "KW_255");

    // The refused keyword sets no bit: keyword 255 stays unset.
    ShaderKeywordSet set;
    ParseKeywordString("ONE_TOO_MANY SPOT", set);
    EXPECT_EQ(set.Count(), 1);
    EXPECT_TRUE(set.IsEnabled(0));
    EXPECT_FALSE(set.IsEnabled(255));
}

TEST_F(ShaderKeywords, ParseNamesAndJoinAreCanonical)
{
    ShaderKeywordSet set;
    ParseKeywordString(" _EMISSION  FOG_LINEAR ", set);
    EXPECT_EQ(set.Count(), 2);
    EXPECT_TRUE(set.IsEnabled(18));
    EXPECT_TRUE(set.IsEnabled(15));
    std::vector<core::string> names;
    KeywordSetToNames(set, names);
    core::string joined;
    JoinKeywordNames(names, joined);
    EXPECT_EQ(joined, "FOG_LINEAR _EMISSION");

    // The set still holds two keywords here, so an empty result shows that parsing replaces the
    // old content instead of adding to it.
    ParseKeywordString("", set);
    EXPECT_TRUE(set.IsEmpty());
    KeywordSetToNames(set, names);
    EXPECT_TRUE(names.empty());
    JoinKeywordNames(names, joined);
    EXPECT_EQ(joined, "");

    // A piece that starts with a zero byte names nothing; one with a zero byte inside is cut there.
    ParseKeywordString(core::string("\0abc SPOT\0X", 12), set);
    // Length 12 covers the eleven written characters and the literal's own terminator. The second
    // piece is cut at its first zero byte, leaving SPOT.
    EXPECT_EQ(set.Count(), 1);
    EXPECT_TRUE(set.IsEnabled(0));
    EXPECT_EQ(ShaderKeywordRegistry::GetOrAddKeyword(""), kInvalidShaderKeyword);

    // A list longer than the stack scratch buffer.
    core::string longList(3000, 'A');
    longList += " SPOT";
    ParseKeywordString(longList, set);
    // The 3000 letters register as one new keyword, and SPOT behind them must still be reached.
    EXPECT_EQ(set.Count(), 2);
    EXPECT_TRUE(set.IsEnabled(0));
}

TEST_F(ShaderKeywords, SetOperations)
{
    ShaderKeywordSet a, b;
    a.Enable(3);
    a.Enable(200);
    b.Enable(64);
    b.Enable(300); // outside the mask: ignored
    b.Enable(-1);
    EXPECT_EQ(b.Count(), 1);
    a.Union(b);
    EXPECT_EQ(a.Count(), 3);
    EXPECT_TRUE(a.IsEnabled(64));
    a.Disable(200);
    EXPECT_FALSE(a.IsEnabled(200));
    ShaderKeywordSet c = a;
    EXPECT_TRUE(c == a);
    EXPECT_EQ(c.Hash(), a.Hash());
    c.Enable(5);
    EXPECT_FALSE(c == a);
    a.Reset();
    EXPECT_TRUE(a.IsEmpty());
}

TEST_F(ShaderKeywords, ConcurrentRegistrationGivesDistinctIndices)
{
    int first = -1, second = -1;
    std::thread t1([&] { first = ShaderKeywordRegistry::GetOrAddKeyword("THREAD_A"); });
    std::thread t2([&] { second = ShaderKeywordRegistry::GetOrAddKeyword("THREAD_B"); });
    t1.join();
    t2.join();
    // Either thread may register first, so the indices are compared as a set. The joins must come
    // before these reads of first and second.
    EXPECT_NE(first, second);
    EXPECT_EQ(std::set<int>({first, second}), std::set<int>({28, 29}));
}
