/*
 * Registers, during static initialisation, a global test environment whose teardown undoes its
 * setup in reverse order.
 */
#include "Runtime/Platform/iOS/ScreenManagerIPhone.h"
#include "Runtime/Textures/ScreenManager.h"
#include "Tests/Common/EngineClassesEnvironment.h"
#include "Tests/Common/ScratchFontConfig.h"

namespace
{
// The engine's classes once for the run, a 64 x 64 screen, and the scratch font folder.
class ImmediateGuiEnvironment : public EngineClassesEnvironment
{
public:
    void SetUp() override
    {
        // Created before the engine classes start and deleted after they shut down, so the font
        // configuration outlives them.
        m_Fonts = new ScratchFontConfig({"DejaVuSans.ttf"});
        EngineClassesEnvironment::SetUp();
        // Remembers whether a screen manager already existed; teardown cleans up only one created
        // here.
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
        EngineClassesEnvironment::TearDown();
        delete m_Fonts;
        m_Fonts = nullptr;
    }

private:
    bool m_OwnsScreen = false;
    ScratchFontConfig* m_Fonts = nullptr;
};

// GoogleTest takes ownership and deletes the environment itself.
testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new ImmediateGuiEnvironment);
} // namespace
