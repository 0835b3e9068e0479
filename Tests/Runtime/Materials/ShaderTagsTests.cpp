/*
 * Checks how shader tag names become ids and how tag values are then read as render queues, light
 * modes and pass flags. The fixture restarts the tag registry before each test, because ids are
 * handed out in the order names first appear. The parsers work on maps from tag id to value id,
 * which a small helper builds from text. Unknown queues and light modes must be reported in the
 * log.
 */
#include <gtest/gtest.h>

#include "Runtime/Materials/ShaderKeywords.h"
#include "Runtime/Materials/ShaderTags.h"
#include "Tests/Common/LogCapture.h"

namespace
{
// Each test starts from freshly started registries, as after engine start-up.
class ShaderTags : public testing::Test
{
protected:
    // Destroying before initializing drops the tags of earlier tests. Without it, the id 13
    // expected for the first new tag would depend on the test order.
    void SetUp() override
    {
        ShaderTagRegistry::StaticDestroy();
        ShaderTagRegistry::StaticInitialize();
    }
};
} // namespace

TEST_F(ShaderTags, FixedIdsAndCaseInsensitiveInterning)
{
    EXPECT_EQ(ShaderTagRegistry::GetOrAddTag("LightMode"), kShaderTagLightMode);
    EXPECT_EQ(ShaderTagRegistry::GetOrAddTag("TRUE"), kShaderTagTrue);
    EXPECT_EQ(ShaderTagRegistry::GetOrAddTag("passflags"), kShaderTagPassFlags);
    EXPECT_EQ(ShaderTagRegistry::GetTagName(0), "LIGHTMODE");
    // The fixed tags take the ids below 13, so the first new name gets 13. The next line differs
    // in case alone and must find the same id.
    EXPECT_EQ(ShaderTagRegistry::GetOrAddTag("RenderType"), 13);
    EXPECT_EQ(ShaderTagRegistry::GetOrAddTag("RENDERTYPE"), 13);
    EXPECT_EQ(ShaderTagRegistry::GetTagName(13), "RenderType") << "the text seen first is kept";
    EXPECT_EQ(ShaderTagRegistry::GetTagName(999), "<unknown tag>");
    EXPECT_EQ(ShaderTagRegistry::GetTagName(-1), "<unknown tag>");
}

TEST_F(ShaderTags, QueueStrings)
{
    struct Case
    {
        const char* value;
        bool ok;
        int32_t queue;
    };
    // An offset is added to the queue's base, as in 2000 - 20 = 1980. Text behind the digits is
    // ignored, a sign without digits fails, and an offset too large for the type ends at
    // INT32_MAX.
    const Case cases[] = {
        {"Geometry", true, 2000},        {"Overlay", true, 4000},          {"overlay+100", true, 4100},
        {"Transparent+1", true, 3001},   {"Geometry-20", true, 1980},      {"Geometry+5abc", true, 2005},
        {"AlphaTest", true, 2450},       {"Background +3", true, 1003},    {"Geometry+", false, 0},
        {"AlphaTestX", false, 0},        {"2000", false, 0},               {"", false, 0},
        {"Geometry+99999999999999999999", true, INT32_MAX},
    };
    for (const Case& c : cases)
    {
        // The value -7 is no result of any case, so it reveals whether a failed parse has written
        // to the output.
        int32_t queue = -7;
        EXPECT_EQ(ParseQueueString(c.value, queue), c.ok) << c.value;
        EXPECT_EQ(queue, c.ok ? c.queue : -7) << c.value;
    }
}

TEST_F(ShaderTags, UndefinedQueueIsReportedWithTheShadersName)
{
    LogCapture log;
    int32_t queue = 2000;
    EXPECT_FALSE(ParseQueueStringForShader("2000", "Custom/Glass", 0, queue));
    // A null shader name is allowed and appears as "Unknown" in the message.
    EXPECT_FALSE(ParseQueueStringForShader("Nope", nullptr, 0, queue));
    EXPECT_EQ(queue, 2000);
    EXPECT_EQ(log.CountContaining("Shader Custom/Glass uses undefined Queue: '2000'", kLogTypeError), 1u);
    EXPECT_EQ(log.CountContaining("Shader Unknown uses undefined Queue: 'Nope'", kLogTypeError), 1u);
}

TEST_F(ShaderTags, LightModesAndFlags)
{
    // Interns both the keys and the values, so the maps hold ids and are valid for the registry of
    // the current test.
    auto tags = [](std::initializer_list<std::pair<const char*, const char*>> pairs) {
        ShaderTagMap map;
        for (const auto& pair : pairs)
            map[ShaderTagRegistry::GetOrAddTag(pair.first)] = ShaderTagRegistry::GetOrAddTag(pair.second);
        return map;
    };
    ShaderPassLightMode mode = ParseLightMode(tags({{"LightMode", "forwardadd"}}));
    EXPECT_EQ(mode.lightMode, kShaderLightModeForwardAdd);
    EXPECT_EQ(GetLightModeRenderPath(mode.lightMode), 2);
    EXPECT_EQ(mode.flags, 0u);
    // A pass without tags gets the Always mode, and no error is expected for it.
    EXPECT_EQ(ParseLightMode({}).lightMode, kShaderLightModeAlways);
    EXPECT_EQ(ParseLightMode(tags({{"LIGHTMODE", "Vertex"}})).lightMode, kShaderLightModeVertex);

    {
        LogCapture log;
        // Any text can be interned as a tag, so the failure comes when the id matches no light
        // mode. The result then falls back to Always.
        EXPECT_EQ(ParseLightMode(tags({{"LightMode", "Custom"}})).lightMode, kShaderLightModeAlways);
        EXPECT_EQ(log.CountContaining("Invalid lightMode: Custom", kLogTypeError), 1u);
    }

    mode = ParseLightMode(tags({{"RequireOptions", "SoftVegetation"}, {"PassFlags", "OnlyDirectional"}}));
    // The two flags come from different tags and must be combined, not overwrite each other.
    EXPECT_EQ(mode.flags, kShaderPassSoftVegetation | kShaderPassOnlyDirectional);

    for (int lightMode = 0; lightMode < kShaderLightModeCount; ++lightMode)
    {
        // The mask repeats what GetLightModeRenderPath says: bit n is set exactly when the path of
        // mode n is not 6. A new light mode has to keep the two in step.
        const bool counts = GetLightModeRenderPath(lightMode) != 6;
        EXPECT_EQ(counts, ((kRenderPathLightModeMask >> lightMode) & 1) != 0) << GetLightModeName(lightMode);
    }
}
