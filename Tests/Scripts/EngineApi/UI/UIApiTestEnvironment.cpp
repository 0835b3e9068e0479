/*
 * Registers with GoogleTest, during static initialization, the environment these tests need.
 */
#include "Tests/Common/UiScriptEnvironment.h"

namespace
{
testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new UiScriptEnvironment({"TavixEngine.dll"}));
} // namespace
