/*
 * Registers a global environment during static initialisation; googletest takes ownership of it.
 */
#include "Tests/Common/EngineClassesEnvironment.h"

namespace
{
testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new EngineClassesEnvironment);
} // namespace
