/*
 * Registers the script environment with GoogleTest, which owns it, before main runs.
 */
#include "Tests/Scripts/Support/SupportScriptsEnvironment.h"

namespace
{
testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new SupportScriptsEnvironment);
}
