#include <gtest/gtest.h>

#include "Tests/Common/EngineClassesEnvironment.h"

// The engine's classes, once for the run: the movie's audio clip is an engine object.
namespace
{
testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new EngineClassesEnvironment);
} // namespace
