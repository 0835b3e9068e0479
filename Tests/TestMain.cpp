#include <gtest/gtest.h>

#include "Runtime/Player/PlayerStartup.h"

// Runs the tests between the engine's early start and its final clean-up, as the player runs frames.
int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    PlayerEarlyInit(argc, argv);
    const int result = RUN_ALL_TESTS();
    PlayerFinalCleanup();
    return result;
}
