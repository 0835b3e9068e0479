#include "Tests/Common/EngineClassesEnvironment.h"

namespace
{
// The engine start's class steps, once for the test run: the message senders need created components.
testing::Environment* const s_ParticlesEnvironment = testing::AddGlobalTestEnvironment(new EngineClassesEnvironment);
} // namespace
