#include "Runtime/Foundation/Jobs/GlobalJobSystem.h"
#include "Tests/Common/EngineClassesEnvironment.h"

namespace
{
// The engine's classes, and a job system with workers so the culling and node jobs run in parallel.
class GIEnvironment : public EngineClassesEnvironment
{
public:
    void SetUp() override
    {
        EngineClassesEnvironment::SetUp();
        if (!JobSystemExists())
            CreateJobSystem(3);
    }
};

testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new GIEnvironment);
} // namespace
