#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Objects/EngineMessages.h"
#include "Runtime/Objects/MessageDispatchTable.h"
#include "Runtime/Objects/TypeRecord.h"
#include "Scripts/EngineApi/EngineApi.h"
#include "Tests/Common/ScriptEngineEnvironment.h"

namespace
{
// The engine's classes and the script runtime with the engine image, the script manager in its slot,
// and the message table with the audio components' handlers.
class AudioScriptsEnvironment : public ScriptEngineEnvironment
{
public:
    AudioScriptsEnvironment() : ScriptEngineEnvironment({"TavixEngine.dll"}) {}
    void SetUp() override
    {
        ScriptEngineEnvironment::SetUp();
        SetManagerBySlot(kVortanManagerSlot, Manager());
        // The message table as the player builds it: sources and listeners hear added components.
        MessageDispatchTable& table = GetMessageDispatchTable();
        table.BuildMessages(*GetEngineMessageList(), GetTypeRegistry(), TypeOf<Object>());
        AudioSource::RegisterMessageHandlers(table);
        AudioListener::RegisterMessageHandlers(table);
        table.BuildHandledBits();
    }
    void TearDown() override
    {
        SetManagerBySlot(kVortanManagerSlot, nullptr);
        ScriptEngineEnvironment::TearDown();
    }
};
testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new AudioScriptsEnvironment);
} // namespace
