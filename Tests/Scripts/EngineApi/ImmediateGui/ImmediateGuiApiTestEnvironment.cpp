/*
 * Registers a global gtest environment that sets up the scratch fonts, the script engine and a 64
 * x 64 screen in that order, and takes them down in reverse.
 */
#include "Runtime/Platform/iOS/ScreenManagerIPhone.h"
#include "Runtime/Textures/ScreenManager.h"
#include "Scripts/EngineApi/EngineApi.h"
#include "Tests/Common/ScratchFontConfig.h"
#include "Tests/Common/ScriptEngineEnvironment.h"

namespace
{
// The script runtime over the engine image, a 64 x 64 screen and the scratch font folder.
class ImmediateGuiApiEnvironment : public ScriptEngineEnvironment
{
public:
    ImmediateGuiApiEnvironment() : ScriptEngineEnvironment({"TavixEngine.dll"}) {}
    void SetUp() override
    {
        m_Fonts = new ScratchFontConfig({"DejaVuSans.ttf"});
        ScriptEngineEnvironment::SetUp();
        // Ownership is settled before InitScreenManager runs, so a manager that exists by now is
        // left for its owner to clean up.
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

// Registration happens during static initialisation; gtest owns the object and deletes it.
testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new ImmediateGuiApiEnvironment);
} // namespace
