#pragma once

#include <initializer_list>

#include "Runtime/Cameras/Camera.h"
#include "Runtime/Foundation/Jobs/GlobalJobSystem.h"
#include "Runtime/Objects/EngineMessages.h"
#include "Runtime/Objects/MessageDispatchTable.h"
#include "Runtime/Objects/RectTransform.h"
#include "Runtime/Objects/TypeRecord.h"
#include "Runtime/Platform/iOS/ScreenManagerIPhone.h"
#include "Runtime/Textures/ScreenManager.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Scripts/EngineApi/EngineApi.h"
#include "Tests/Common/ScratchFontConfig.h"
#include "Tests/Common/ScriptEngineEnvironment.h"

// The script runtime over the given images with the message table as the player builds it (cameras,
// rect transforms, canvases, renderers and groups hear their hierarchy), the scratch folder's DejaVu
// Sans as the only installed font, an 800 x 600 screen and job workers for the canvas builds. A suite
// links its images' classes before SetUp runs (the engine API's are linked here).
class UiScriptEnvironment : public ScriptEngineEnvironment
{
public:
    explicit UiScriptEnvironment(std::initializer_list<const char*> images) : ScriptEngineEnvironment(images) {}
    void SetUp() override
    {
        m_Fonts = new ScratchFontConfig({"DejaVuSans.ttf"});
        ScriptEngineEnvironment::SetUp();
        SetManagerBySlot(kVortanManagerSlot, Manager());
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
        if (!JobSystemExists())
            CreateJobSystem(2);
    }
    void TearDown() override
    {
        ScreenManagerIPhone::SetScreenSize(0, 0);
        if (m_OwnsScreen)
            CleanupScreenManager();
        SetManagerBySlot(kVortanManagerSlot, nullptr);
        ScriptEngineEnvironment::TearDown();
        delete m_Fonts;
        m_Fonts = nullptr;
    }

private:
    ScratchFontConfig* m_Fonts = nullptr;
    bool m_OwnsScreen = false;
};
