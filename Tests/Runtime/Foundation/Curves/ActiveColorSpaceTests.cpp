/*
 * Checks that GetActiveColorSpace asks the installed source and answers none without one; the
 * source is global, so the second test clears it again.
 */
#include <gtest/gtest.h>

#include "Runtime/Foundation/Curves/ActiveColorSpace.h"

TEST(ActiveColorSpace, AnswersNoneBeforeThePlayerSettingsAreLoaded)
{
    EXPECT_EQ(GetActiveColorSpace(), kNoColorSpace);
    EXPECT_EQ(kNoColorSpace, -1);
}

TEST(ActiveColorSpace, AnswersWhatItsSourceSays)
{
    SetActiveColorSpaceSource([] { return int(kLinearColorSpace); });
    EXPECT_EQ(GetActiveColorSpace(), kLinearColorSpace);
    SetActiveColorSpaceSource(nullptr);
    EXPECT_EQ(GetActiveColorSpace(), kNoColorSpace);
}
