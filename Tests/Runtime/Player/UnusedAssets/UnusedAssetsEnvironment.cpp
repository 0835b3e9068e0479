#include "Tests/Common/EngineClassesEnvironment.h"

namespace
{
// A suite of its own: a collection frees every object nothing reaches, so it must not share a
// process with tests that keep objects in plain pointers.
testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new EngineClassesEnvironment);
} // namespace
