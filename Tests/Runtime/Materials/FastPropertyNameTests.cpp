#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/Materials/FastPropertyName.h"

namespace
{
// Interned by a static initialiser, before the registry starts.
FastPropertyName s_StaticName;
const bool s_StaticNameQueued = [] {
    s_StaticName.Init("_StaticallyInternedTestName");
    return true;
}();
} // namespace

TEST(FastPropertyName, StaticNamesGetTheirIdsAtStartUp)
{
    ASSERT_TRUE(s_StaticNameQueued);
    EXPECT_NE(s_StaticName.index, -1);
    EXPECT_EQ(s_StaticName, ShaderPropertyID("_StaticallyInternedTestName"));
    EXPECT_STREQ(s_StaticName.GetName(), "_StaticallyInternedTestName");
}

TEST(FastPropertyName, InterningIsStableAndCaseSensitive)
{
    const uint32_t before = FastPropertyNameRegistry::GetRegisteredCount();
    const FastPropertyName a = ShaderPropertyID("_FpnTestColor");
    EXPECT_EQ(a.index, static_cast<int32_t>(before)) << "a new name takes the next registry id";
    EXPECT_EQ(ShaderPropertyID("_FpnTestColor"), a);
    const FastPropertyName lower = ShaderPropertyID("_fpntestcolor");
    EXPECT_NE(lower, a);
    EXPECT_EQ(FastPropertyNameRegistry::GetRegisteredCount(), before + 2);
    EXPECT_STREQ(a.GetName(), "_FpnTestColor");
    EXPECT_FALSE(a.IsBuiltin());
}

TEST(FastPropertyName, NoninitAndOutOfRangeIds)
{
    EXPECT_EQ(ShaderPropertyID("<noninit>").index, -1);
    EXPECT_STREQ(FastPropertyName().GetName(), "<noninit>");
    const int32_t size = static_cast<int32_t>(FastPropertyNameRegistry::GetRegisteredCount());
    EXPECT_STREQ(FastPropertyName(size).GetName(), "<noninit>");
    EXPECT_STREQ(FastPropertyName(static_cast<int32_t>(0x40000000u | 110)).GetName(), "<noninit>");
    EXPECT_STREQ(FastPropertyName(static_cast<int32_t>(0xC0000000u | 0x3FFFFFFEu)).GetName(), "<noninit>");
}

TEST(FastPropertyName, BuiltinNamesGetTaggedIdsAndDoNotGrowTheTable)
{
    const uint32_t before = FastPropertyNameRegistry::GetRegisteredCount();
    int index = -1;
    ASSERT_TRUE(FindBuiltinVector("tavix_LightColor0", &index));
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
    EXPECT_EQ(NameHash28("_MainTex"), 0x0d6a83c9u);
    const FastPropertyName mainTex = ShaderPropertyID("_MainTex");
    FastPropertyName found;
    found.InitFromNameHash(NameHash28("_MainTex"));
    EXPECT_EQ(found, mainTex);
    found.InitFromNameHash(NameHash28("_NeverInternedFpnName"));
    EXPECT_EQ(found.index, -1);
}

TEST(FastPropertyName, ConcurrentInterningOfOneNewNameGivesOneId)
{
    const uint32_t before = FastPropertyNameRegistry::GetRegisteredCount();
    constexpr int kThreads = 8;
    std::vector<int32_t> ids(kThreads, -1);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&ids, t] {
            for (int i = 0; i < 200; ++i)
                ids[t] = ShaderPropertyID("_FpnRaceName").index;
        });
    for (std::thread& thread : threads)
        thread.join();
    for (int32_t id : ids)
        EXPECT_EQ(id, ids[0]);
    EXPECT_EQ(FastPropertyNameRegistry::GetRegisteredCount(), before + 1);
}
