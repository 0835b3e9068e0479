#include "Tests/Common/EngineClassesEnvironment.h"

// The engine classes, numbered and initialised, as the player starts them: the network manager's
// class callbacks fill its player-loop slot.
namespace
{
testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new EngineClassesEnvironment);
}
