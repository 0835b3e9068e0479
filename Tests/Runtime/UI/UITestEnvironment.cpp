#include "Runtime/Cameras/Camera.h"
#include "Runtime/Objects/EngineMessages.h"
#include "Runtime/Objects/MessageDispatchTable.h"
#include "Runtime/Objects/RectTransform.h"
#include "Runtime/Objects/TypeRecord.h"
#include "Runtime/Platform/iOS/ScreenManagerIPhone.h"
#include "Runtime/Textures/ScreenManager.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Tests/Common/EngineClassesEnvironment.h"

namespace
{
// The engine start's class steps once for the run, with the messages built as the player builds them,
// so that canvases, renderers, groups, rect transforms and cameras hear their hierarchy; and a screen
// of 800 x 600 pixels for overlay canvases.
class UIEnvironment : public EngineClassesEnvironment
{
public:
    void SetUp() override
    {
        EngineClassesEnvironment::SetUp();
        MessageDispatchTable& table = GetMessageDispatchTable();
        table.BuildMessages(*GetEngineMessageList(), GetTypeRegistry(), TypeOf<Object>());
        Camera::RegisterMessageHandlers(table);
        UI::RectTransform::RegisterMessageHandlers(table);
        UI::Canvas::RegisterMessageHandlers(table);
        UI::CanvasRenderer::RegisterMessageHandlers(table);
        UI::CanvasGroup::RegisterMessageHandlers(table);
        table.BuildHandledBits();
        m_OwnsScreen = GetScreenManagerPtr() == nullptr;
        if (m_OwnsScreen)
            InitScreenManager();
        ScreenManagerIPhone::SetScreenSize(800, 600);
    }
    void TearDown() override
    {
        ScreenManagerIPhone::SetScreenSize(0, 0);
        if (m_OwnsScreen)
            CleanupScreenManager();
        EngineClassesEnvironment::TearDown();
    }

private:
    bool m_OwnsScreen = false;
};

testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new UIEnvironment);
} // namespace
