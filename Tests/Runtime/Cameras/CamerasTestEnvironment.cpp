#include "Runtime/Cameras/Camera.h"
#include "Runtime/Objects/EngineMessages.h"
#include "Runtime/Objects/MessageDispatchTable.h"
#include "Runtime/Objects/TypeRecord.h"
#include "Tests/Common/EngineClassesEnvironment.h"

namespace
{
// The engine start's class steps, once for the test run, with the message table built as the player
// builds it: cameras hear their transforms move.
class CamerasEnvironment : public EngineClassesEnvironment
{
public:
    void SetUp() override
    {
        EngineClassesEnvironment::SetUp();
        MessageDispatchTable& table = GetMessageDispatchTable();
        table.BuildMessages(*GetEngineMessageList(), GetTypeRegistry(), TypeOf<Object>());
        Camera::RegisterMessageHandlers(table);
        table.BuildHandledBits();
    }
};

testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new CamerasEnvironment);
} // namespace
