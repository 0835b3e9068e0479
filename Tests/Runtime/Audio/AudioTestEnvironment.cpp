#include "Runtime/Serialization/ConvertingBinaryReader.h"
#include "Tests/Common/EngineClassesEnvironment.h"

namespace
{
// The engine start's class steps and the converting reader's conversions, once for the run.
class AudioEnvironment : public EngineClassesEnvironment
{
public:
    void SetUp() override
    {
        EngineClassesEnvironment::SetUp();
        RegisterDefaultConversions();
    }
};

testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new AudioEnvironment);
} // namespace
