/*
 * Registers the UI script environment during static initialisation, so gtest sets it up before the
 * first test.
 */
#include "Tests/Scripts/Support/SupportUiEnvironment.h"

namespace
{
testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new SupportUiEnvironment());
} // namespace
