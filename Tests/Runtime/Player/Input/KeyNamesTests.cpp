/*
 * Checks the mapping between key names and key codes in both directions, with sample pairs, a
 * sweep over the whole code range, and inputs that belong to no key. The functions under test are
 * free functions, so no fixture or manager is set up.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "Runtime/Player/Input/KeyNames.h"

TEST(KeyNames, NamesConvertToTheirCodes)
{
    // Joystick codes follow a formula, 350 + (joystick - 1) * 20 + button. Joystick 3 button 4
    // gives 350 + 40 + 4 = 394, and joystick 11 button 19 gives 569.
    const struct
    {
        const char* name;
        int code;
    } cases[] = {
        {"backspace", 8},   {"tab", 9},          {"return", 13},      {"space", 32},         {"!", 33},
        {"@", 64},          {"[", 91},           {"`", 96},           {"a", 97},             {"z", 122},
        {"delete", 127},    {"world 0", 160},    {"world 95", 255},   {"[0]", 256},          {"[9]", 265},
        {"[.]", 266},       {"enter", 271},      {"equals", 272},     {"up", 273},           {"page down", 281},
        {"f1", 282},        {"f15", 296},        {"numlock", 300},    {"left ctrl", 306},    {"undo", 322},
        {"mouse 0", 323},   {"mouse 1", 324},    {"mouse 6", 329},    {"joystick button 0", 330},
        {"joystick button 19", 349},             {"joystick 1 button 0", 350},               {"joystick 3 button 4", 394},
        {"joystick 11 button 19", 569},
    };
    for (const auto& entry : cases)
    {
        EXPECT_EQ(StringToKeyCode(entry.name), entry.code) << entry.name;
        EXPECT_STREQ(KeyCodeToName(entry.code), entry.name) << entry.code;
    }
}

TEST(KeyNames, EveryNamedCodeRoundTripsAndNoNameRepeats)
{
    std::set<std::string> seen;
    for (int code = 1; code < kKeyCodeCount; ++code)
    {
        // Codes without a key give an empty name and are skipped, so gaps in the range are
        // allowed.
        const std::string name = KeyCodeToName(code);
        if (name.empty())
            continue;
        EXPECT_TRUE(seen.insert(name).second) << name;
        EXPECT_EQ(StringToKeyCode(name), code) << name;
    }
    EXPECT_GT(seen.size(), 400u);
}

TEST(KeyNames, UnknownNamesAndCodesGiveNothing)
{
    // The view of length 7 holds a null after "space"; a lookup that stopped at the null would
    // wrongly find the space key.
    const std::string_view unknown[] = {"",
                                        "Space",
                                        "mouse 7",
                                        "joystick 12 button 0",
                                        "world 96",
                                        "f16",
                                        " space",
                                        std::string_view("space\0x", 7),
                                        "\xff\xfe",
                                        "a very long key name that is longer than any name in the table"};
    for (std::string_view name : unknown)
        EXPECT_EQ(StringToKeyCode(name), kNoKeyCode) << std::string(name);

    // 297 lies between f15 (296) and numlock (300), and 570 follows the last joystick button, 569.
    for (int code : {0, 37, 128, 159, 297, 570, -1, 1 << 30})
        EXPECT_STREQ(KeyCodeToName(code), "") << code;
    EXPECT_TRUE(KeyCodeToString(570).empty());
}
