#pragma once

#include "Scripts/Support/ScriptImage.h"
#include "Scripts/UI/ScriptImage.h"
#include "Tests/Common/UiScriptEnvironment.h"

// The engine, UI and support images with the UI's message table (the support scripts' controls
// derive from the UI's), and the suite's further handlers.
class SupportUiEnvironment : public UiScriptEnvironment
{
public:
    using HandlerRegistration = void (*)(MessageDispatchTable&);

    explicit SupportUiEnvironment(std::initializer_list<HandlerRegistration> moreHandlers = {})
        : UiScriptEnvironment({"TavixEngine.dll", TavixEngine::UI::kImage, Support::kImage}), m_MoreHandlers(moreHandlers)
    {
    }
    void SetUp() override
    {
        UiScriptEnvironment::SetUp();
        if (m_MoreHandlers.empty())
            return;
        MessageDispatchTable& table = GetMessageDispatchTable();
        for (HandlerRegistration registration : m_MoreHandlers)
            registration(table);
        table.BuildHandledBits();
    }

private:
    std::vector<HandlerRegistration> m_MoreHandlers;
};
