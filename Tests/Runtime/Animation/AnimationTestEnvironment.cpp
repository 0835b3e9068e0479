#include "Tests/Common/EngineClassesEnvironment.h"

namespace
{
// The engine start's class steps, once for the test run: clips are made by type and their field
// renames are registered.
testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new EngineClassesEnvironment);
} // namespace
