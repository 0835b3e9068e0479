/*
 * Looks interfaces up by an identifier of two 64-bit words, first through the function table from
 * GetPluginInterfaces and then through the free functions RegisterInterface and GetInterface. A
 * lookup has to match both words, and the first pointer registered under an identifier stays.
 * Nothing registered here is taken out again, so a new test needs identifiers of its own.
 */
#include <gtest/gtest.h>

#include "Runtime/Foundation/Plugins/GraphicsPluginInterface.h"
#include "Runtime/Foundation/Plugins/PluginInterfaces.h"

TEST(PluginInterfaces, GraphicsInterfaceIsPublishedAtStartUp)
{
    PluginInterfaceRegistry* registry = GetPluginInterfaces();
    ASSERT_NE(registry->GetInterface, nullptr);
    ASSERT_NE(registry->RegisterInterface, nullptr);

    auto* graphics = static_cast<PluginGraphicsInterface*>(registry->GetInterface(&kPluginGraphicsInterfaceID));
    ASSERT_NE(graphics, nullptr);
    EXPECT_EQ(graphics->GetRenderer, &GetRenderer);
    EXPECT_EQ(graphics->RegisterDeviceEventCallback, &RegisterDeviceEventCallback);
    EXPECT_EQ(graphics->UnregisterDeviceEventCallback, &UnregisterDeviceEventCallback);

    // One word is changed at a time, so a lookup that compared only the high or only the low word
    // would find the graphics interface here and fail.
    const PluginInterfaceID lowDiffers = {kPluginGraphicsInterfaceID.high, kPluginGraphicsInterfaceID.low + 1};
    const PluginInterfaceID highDiffers = {kPluginGraphicsInterfaceID.high ^ 1, kPluginGraphicsInterfaceID.low};
    EXPECT_EQ(registry->GetInterface(&lowDiffers), nullptr);
    EXPECT_EQ(registry->GetInterface(&highDiffers), nullptr);
}

TEST(PluginInterfaces, FirstRegistrationWins)
{
    // Static, because the registry keeps these addresses after the test has returned.
    static int first = 1;
    static int second = 2;
    const PluginInterfaceID id = {0x1111222233334444ull, 0x5555666677778888ull};
    RegisterInterface(&id, &first);
    RegisterInterface(&id, &second);
    EXPECT_EQ(GetInterface(&id), &first);

    // Neighbours in the ordering stay apart.
    const PluginInterfaceID sameLow = {0x1111222233334445ull, 0x5555666677778888ull};
    // One below id in the low word (...8887 against ...8888), so it sorts directly before id.
    const PluginInterfaceID sameHigh = {0x1111222233334444ull, 0x5555666677778887ull};
    EXPECT_EQ(GetInterface(&sameLow), nullptr);
    RegisterInterface(&sameHigh, &second);
    EXPECT_EQ(GetInterface(&sameHigh), &second);
    EXPECT_EQ(GetInterface(&id), &first);
    EXPECT_EQ(GetInterface(nullptr), nullptr);
}

TEST(PluginInterfaces, IdentifiersOrderByHighThenLowAsUnsigned)
{
    // High decides first: {1, 9} is less than {2, 0} although 9 > 0. Equal identifiers must answer
    // false, as a strict ordering requires.
    const struct
    {
        PluginInterfaceID a;
        PluginInterfaceID b;
        bool less;
    } cases[] = {
        {{1, 9}, {2, 0}, true},
        {{2, 0}, {1, 9}, false},
        {{1, 1}, {1, 2}, true},
        {{1, 2}, {1, 2}, false},
        {{0x7FFFFFFFFFFFFFFFull, 0}, {0x8000000000000000ull, 0}, true}, // unsigned, not signed
        {{0, 0xFFFFFFFFFFFFFFFFull}, {0, 1}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.a < c.b, c.less) << c.a.high << "," << c.a.low << " < " << c.b.high << "," << c.b.low;
}
