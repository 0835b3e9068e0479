#include "Platform/ScriptRuntime/CoreLibrary.h"
#include "Runtime/Platform/iOS/ScreenManagerIPhone.h"
#include "Runtime/Textures/ScreenManager.h"
#include "Scripts/EngineApi/EngineApi.h"
#include "Scripts/Support/SupportScripts.h"
#include "Tests/Common/ScratchFontConfig.h"
#include "Tests/Common/ScriptEngineEnvironment.h"

namespace
{
// The engine and support images over the script runtime, a 64 x 64 screen and a scratch font for
// the default skin's labels and buttons.
class MotionEnvironment : public ScriptEngineEnvironment
{
public:
    MotionEnvironment() : ScriptEngineEnvironment({"TavixEngine.dll", Support::kImageName}) {}
    void SetUp() override
    {
        m_Fonts = new ScratchFontConfig({"DejaVuSans.ttf"});
        TavixEngine::LinkEngineApi();
        Support::LinkSupportScripts();
        VortanCorlib::LinkCoreLibrary();
        ScriptEngineEnvironment::SetUp();
        m_OwnsScreen = GetScreenManagerPtr() == nullptr;
        if (m_OwnsScreen)
            InitScreenManager();
        ScreenManagerIPhone::SetScreenSize(64, 64);
    }
    void TearDown() override
    {
        ScreenManagerIPhone::SetScreenSize(0, 0);
        if (m_OwnsScreen)
            CleanupScreenManager();
        ScriptEngineEnvironment::TearDown();
        delete m_Fonts;
        m_Fonts = nullptr;
    }

private:
    bool m_OwnsScreen = false;
    ScratchFontConfig* m_Fonts = nullptr;
};

testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new MotionEnvironment);
} // namespace
