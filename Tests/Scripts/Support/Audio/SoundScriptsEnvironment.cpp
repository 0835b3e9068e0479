#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioSource.h"
#include "Scripts/Support/SupportScripts.h"
#include "Scripts/UI/UiImage.h"
#include "Tests/Common/UiScriptEnvironment.h"

namespace
{
// The engine, UI and support images with the UI's message table, plus the audio components'
// handlers, so sources hear their game objects.
class SoundScriptsEnvironment : public UiScriptEnvironment
{
public:
    SoundScriptsEnvironment() : UiScriptEnvironment({"TavixEngine.dll", TavixEngine::UI::kUiImage, Support::kImageName}) {}
    void SetUp() override
    {
        TavixEngine::UI::LinkUiFramework();
        Support::LinkSupportScripts();
        UiScriptEnvironment::SetUp();
        MessageDispatchTable& table = GetMessageDispatchTable();
        AudioSource::RegisterMessageHandlers(table);
        AudioListener::RegisterMessageHandlers(table);
        table.BuildHandledBits();
    }
};
testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new SoundScriptsEnvironment);
} // namespace
