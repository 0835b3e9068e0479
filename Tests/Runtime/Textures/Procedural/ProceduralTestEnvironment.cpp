/*
 * Registers the shared engine-classes environment with GoogleTest during static initialisation.
 */
#include "Tests/Common/EngineClassesEnvironment.h"

namespace
{
testing::Environment* const s_ProceduralEnvironment = testing::AddGlobalTestEnvironment(new EngineClassesEnvironment);
} // namespace
