#include "Runtime/Serialization/ConvertingBinaryReader.h"
#include "Tests/Common/EngineClassesEnvironment.h"

namespace
{
// The engine start's class steps once for the run (registration, numbering, class callbacks such as
// the player settings' former field names) and the converting reader's conversions.
class PlayerEnvironment : public EngineClassesEnvironment
{
public:
    void SetUp() override
    {
        EngineClassesEnvironment::SetUp();
        RegisterDefaultConversions();
    }
};

testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new PlayerEnvironment);
} // namespace
