/*
 * Registers the shared support scene environment with GoogleTest, which owns it, during static
 * initialisation.
 */
#include "Tests/Scripts/Support/SupportSceneEnvironment.h"

namespace
{
testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new SupportSceneEnvironment);
}
