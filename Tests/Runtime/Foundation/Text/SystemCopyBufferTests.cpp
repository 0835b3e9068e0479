/*
 * Checks that the copy buffer holds its own copy: changing the source afterwards has no effect,
 * and setting "" clears it.
 */
#include <gtest/gtest.h>

#include "Runtime/Foundation/Text/SystemCopyBuffer.h"

TEST(SystemCopyBuffer, KeepsACopyOfTheLastTextSet)
{
    core::string text = "copied text that is longer than any small-string buffer";
    SetSystemCopyBuffer(text);
    text = "changed";
    EXPECT_EQ(GetSystemCopyBuffer(), "copied text that is longer than any small-string buffer");

    SetSystemCopyBuffer("");
    EXPECT_EQ(GetSystemCopyBuffer(), "");
}
