/*
 * Tests what the shell reports about the device, the user's language and the stored defaults.
 * Table-driven cases cover the pure lookups, which take a model name or locale strings as
 * arguments, while other tests ask the process-wide queries and compare them with uname, sysconf
 * or the environment. State changed in those queries outlives a test, so the posed model and the
 * screen-sleep flag are put back before the test ends.
 */
#include <gtest/gtest.h>

#include <sys/utsname.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "Platform/Shell/ShellDevice.h"
#include "Platform/Shell/ShellLanguage.h"
#include "Platform/Shell/UserDefaults.h"

namespace
{
// Restores the machine's own model after a test posed as a phone.
struct PosedModel
{
    explicit PosedModel(const char* model) { ShellSetDeviceModel(model); }
    // Null means the machine's own model, not the one posed before, so poses can't be nested.
    ~PosedModel() { ShellSetDeviceModel(nullptr); }
};
} // namespace

TEST(ShellDevice, GenerationAndDensityFollowTheModelTable)
{
    struct Case
    {
        const char* model;
        int generation;
        float dpi;
    };
    // Models missing from the table fall back by family: iPhone2,2 and iPhone10,1 give 10001,
    // iPad5,0 and iPad6,1 give 10002, iPod4,2 gives 10003. A name of no known family gives
    // generation 0 and density 0.
    const Case cases[] = {
        {"iPhone2,1", 3, 163},   {"iPhone2,2", 10001, 326}, {"iPhone3,1", 8, 326},   {"iPhone5,2", 13, 326},
        {"iPhone5,3", 17, 326},  {"iPhone7,1", 22, 401},    {"iPhone7,2", 21, 326},  {"iPhone8,4", 29, 326},
        {"iPhone9,3", 31, 326},  {"iPhone9,4", 32, 401},    {"iPhone10,1", 10001, 326}, {"iPod4,1", 9, 326},
        {"iPod4,2", 10003, 326}, {"iPod5,1", 14, 326},      {"iPad2,4", 10, 132},    {"iPad2,5", 15, 163},
        {"iPad3,3", 12, 264},    {"iPad3,4", 16, 264},      {"iPad4,1", 19, 264},    {"iPad4,4", 20, 326},
        {"iPad4,7", 23, 326},    {"iPad5,0", 10002, 264},   {"iPad5,2", 28, 326},    {"iPad5,3", 24, 264},
        {"iPad6,1", 10002, 264}, {"iPad6,3", 30, 264},      {"iPad6,8", 27, 264},    {"x86_64", 0, 0},
        {"", 0, 0},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(DeviceGenerationForModel(c.model), c.generation) << c.model;
        // Looks the density up from the expected generation, so a wrong model lookup doesn't also
        // show as a density failure.
        EXPECT_EQ(ScreenDPIForGeneration(c.generation), c.dpi) << c.model;
    }
    EXPECT_EQ(DeviceGenerationForModel(nullptr), 0);
}

TEST(ShellDevice, QueriesAnswerForThePosedModelAndForgetThePreviousOne)
{
    {
        // The inner block ends the pose before the queries are compared with the real machine
        // below.
        PosedModel phone("iPhone10,1");
        EXPECT_STREQ(ShellDeviceModel(), "iPhone10,1");
        EXPECT_EQ(ShellDeviceGeneration(), 10001);
        EXPECT_EQ(ShellScreenDPI(), 326.0f);
        EXPECT_TRUE(ShellIsIPhone());
        EXPECT_FALSE(ShellDeviceSupportsStylus());

        // Changes the model while answers for the first one have already been given; a remembered
        // generation or density would show up in the next lines.
        ShellSetDeviceModel("iPad6,7");
        EXPECT_EQ(ShellDeviceGeneration(), 27);
        EXPECT_EQ(ShellScreenDPI(), 264.0f);
        EXPECT_TRUE(ShellDeviceSupportsStylus());
        EXPECT_FALSE(ShellIsIPhone());
    }
    utsname names{};
    ASSERT_EQ(uname(&names), 0);
    EXPECT_STREQ(ShellDeviceModel(), names.machine);
    // Expects the tests to run on a machine whose own model name belongs to no known device
    // family.
    EXPECT_EQ(ShellDeviceGeneration(), 0);
    EXPECT_EQ(ShellScreenDPI(), 0.0f);
}

TEST(ShellDevice, SystemNameAndVersionComeFromTheKernel)
{
    utsname names{};
    ASSERT_EQ(uname(&names), 0);
    ASSERT_NE(ShellSystemName(), nullptr);
    ASSERT_NE(ShellSystemVersion(), nullptr);
    EXPECT_STREQ(ShellSystemName(), names.sysname);
    EXPECT_STREQ(ShellSystemVersion(), names.release);
    // Compares the two pointers, whereas the STREQ checks above compare text.
    EXPECT_EQ(ShellSystemName(), ShellSystemName()) << "kept, not made again";
    EXPECT_EQ(ShellDeviceCPUCount(), static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN)));
}

TEST(ShellDevice, HeadlessScreenSleepIsAKeptFlagAndThereIsNoAdvertisingService)
{
    // Relies on sleep being allowed at the start, which is why the flag is set back to true below.
    EXPECT_TRUE(ShellIsScreenSleepAllowed());
    ShellSetScreenSleepAllowed(false);
    EXPECT_FALSE(ShellIsScreenSleepAllowed());
    ShellSetScreenSleepAllowed(true);
    EXPECT_TRUE(ShellIsScreenSleepAllowed());

    EXPECT_EQ(ShellAdvertisingIdentifier(), nullptr);
    EXPECT_FALSE(ShellAdvertisingTrackingEnabled());

    // Both switches are turned on first, so that finding them off can only come from the reset.
    g_ShellGyroscopeAndMotionEnabled = true;
    g_ShellStylusPrecisionEnabled = true;
    ShellResetFeatureSwitches();
    EXPECT_FALSE(g_ShellGyroscopeAndMotionEnabled);
    EXPECT_FALSE(g_ShellStylusPrecisionEnabled);
}

TEST(ShellLanguage, SystemLanguageValues)
{
    // For Chinese the script decides: Hans gives 40 and Hant 41. HK without a script also counts
    // as 41, while SG and plain zh stay at 6. The older codes iw and in are accepted for Hebrew
    // and Indonesian, Serbian shares 31 with Croatian, and unmatched input such as "e" gives 42.
    const std::pair<const char*, int> cases[] = {
        {"zh-Hant-TW", 41}, {"zh-HK", 41}, {"zh-Hans-CN", 40}, {"zh-SG", 6}, {"zh", 6},  {"pt-BR", 28}, {"hr", 31},
        {"sr-Latn", 31},    {"iw", 17},    {"in-ID", 20},      {"nb", 26},   {"en", 10}, {"ga", 42},    {"e", 42},
        {"", 42},
    };
    for (const auto& [language, value] : cases)
        EXPECT_EQ(SystemLanguageForLanguage(language), value) << language;
    EXPECT_EQ(SystemLanguageForLanguage(nullptr), kSystemLanguageUnknown);
}

TEST(ShellLanguage, FallbackFontOrderByLanguage)
{
    using Names = std::vector<std::string>;
    const auto order = [](const char* language) {
        const char* const* names = FallbackFontNamesForLanguage(language);
        // Copies the names into strings, so that comparing two orders compares text and not
        // addresses. The returned array must hold at least kFallbackFontNameCount entries.
        return Names(names, names + kFallbackFontNameCount);
    };
    EXPECT_EQ(order("ko-KR"), (Names{"Apple SD Gothic Neo", "Hiragino Kaku Gothic ProN", "Heiti TC", "Heiti SC"}));
    EXPECT_EQ(order("zh-Hant"), (Names{"Heiti TC", "Heiti SC", "Hiragino Kaku Gothic ProN", "Apple SD Gothic Neo"}));
    EXPECT_EQ(order("ja"), (Names{"Hiragino Kaku Gothic ProN", "Heiti TC", "Heiti SC", "Apple SD Gothic Neo"}));
    EXPECT_EQ(order(nullptr), order("ja"));
    EXPECT_EQ(order("k"), order("ja")) << "a one-character language matches nothing";
}

TEST(ShellLanguage, LanguagesFromTheProcessLocale)
{
    using Names = std::vector<std::string>;
    struct Case
    {
        const char* language;
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        Names expected;
    };
    // The sources are tried as LANGUAGE, LC_ALL, LC_MESSAGES, LANG. "fr_FR:de::fr_FR.UTF-8" is
    // split at the colons, the empty entry is skipped, the encoding is cut off and the repeated
    // fr-FR is dropped, which leaves fr-FR and de. A list holding just "C" yields no language and
    // lets LC_MESSAGES answer, but LC_ALL set to "POSIX" ends the search with none, even though
    // LANG names German.
    const Case cases[] = {
        {nullptr, nullptr, nullptr, "pt_BR.UTF-8", {"pt-BR"}},
        {nullptr, nullptr, nullptr, "C", {}},
        {nullptr, "POSIX", nullptr, "de_DE", {}},
        {nullptr, nullptr, nullptr, nullptr, {}},
        {"fr_FR:de::fr_FR.UTF-8", "en_US", nullptr, nullptr, {"fr-FR", "de"}},
        {"C", nullptr, "ja_JP.eucJP", "en_GB", {"ja-JP"}},
        {"", "sr_RS@latin", "ja_JP", "en_GB", {"sr-RS"}},
        {nullptr, nullptr, "ko_KR.UTF-8", "en_GB", {"ko-KR"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LanguagesFromLocale(c.language, c.lcAll, c.lcMessages, c.lang), c.expected)
            << (c.language ? c.language : "-") << " " << (c.lang ? c.lang : "-");
}

TEST(UserDefaults, RegisteredDefaultsAnswerUntilAValueIsSetAndOutliveRemoval)
{
    UserDefaults defaults;
    defaults.RegisterDefault("AppleLanguages", UserDefaults::Value(std::vector<std::string>{"pt-BR", "en"}));
    EXPECT_EQ(defaults.GetStringArray("AppleLanguages"), (std::vector<std::string>{"pt-BR", "en"}));
    EXPECT_TRUE(defaults.HasKey("AppleLanguages"));
    // The key exists, yet asking for the wrong kind gives an empty optional and no conversion.
    EXPECT_FALSE(defaults.GetString("AppleLanguages").has_value()) << "a value of another kind";

    defaults.SetStringArray("AppleLanguages", {"ko"});
    EXPECT_EQ(defaults.GetStringArray("AppleLanguages"), (std::vector<std::string>{"ko"}));
    // Drops the values that were set but keeps the registered defaults, so the first list answers
    // again.
    defaults.RemoveAll();
    EXPECT_EQ(defaults.GetStringArray("AppleLanguages"), (std::vector<std::string>{"pt-BR", "en"}));
}

TEST(UserDefaults, TheStandardStoreRegistersTheLocaleLanguages)
{
    // The result depends on the locale the tests run under, so both outcomes are covered: no
    // language at all, or a list whose first entry is the preferred one.
    const std::vector<std::string> expected = LanguagesFromEnvironment();
    // Reads the registered default, so no other test may set this key in the standard store.
    const auto languages = UserDefaults::Standard().GetStringArray("AppleLanguages");
    if (expected.empty())
    {
        EXPECT_FALSE(languages.has_value());
        EXPECT_EQ(ShellPreferredLanguage(), nullptr);
        EXPECT_EQ(ShellSystemLanguage(), kSystemLanguageUnknown);
    }
    else
    {
        ASSERT_TRUE(languages.has_value());
        EXPECT_EQ(*languages, expected);
        ASSERT_NE(ShellPreferredLanguage(), nullptr);
        EXPECT_EQ(std::string(ShellPreferredLanguage()), expected.front());
        EXPECT_EQ(ShellSystemLanguage(), SystemLanguageForLanguage(expected.front().c_str()));
    }
}
