#pragma once

#include <functional>
#include <initializer_list>
#include <vector>

#include "Runtime/Cameras/Camera.h"
#include "Runtime/Foundation/Jobs/GlobalJobSystem.h"
#include "Runtime/Renderers/MeshFilter.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Objects/EngineMessages.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/MessageDispatchTable.h"
#include "Runtime/Objects/TypeRecord.h"
#include "Tests/Common/ScriptEngineEnvironment.h"

// The script runtime over the given images with the script manager in its slot, the message table
// with the camera and renderer handlers (and the suite's own further handlers), and job workers for
// the culling and render jobs. `link` names the images' classes before the runtime starts.
class RenderingScriptEnvironment : public ScriptEngineEnvironment
{
public:
    using HandlerRegistration = void (*)(MessageDispatchTable&);

    RenderingScriptEnvironment(std::initializer_list<const char*> images, std::function<void()> link,
                               std::initializer_list<HandlerRegistration> moreHandlers = {})
        : ScriptEngineEnvironment(images), m_Link(std::move(link)), m_MoreHandlers(moreHandlers)
    {
    }
    void SetUp() override
    {
        m_Link();
        ScriptEngineEnvironment::SetUp();
        SetManagerBySlot(kVortanManagerSlot, Manager());
        MessageDispatchTable& table = GetMessageDispatchTable();
        table.BuildMessages(*GetEngineMessageList(), GetTypeRegistry(), TypeOf<Object>());
        Camera::RegisterMessageHandlers(table);
        Renderer::RegisterMessageHandlers(table);
        MeshRenderer::RegisterMessageHandlers(table);
        MeshFilter::RegisterMessageHandlers(table);
        for (HandlerRegistration registration : m_MoreHandlers)
            registration(table);
        table.BuildHandledBits();
        if (!JobSystemExists())
            CreateJobSystem(3);
    }
    void TearDown() override
    {
        SetManagerBySlot(kVortanManagerSlot, nullptr);
        ScriptEngineEnvironment::TearDown();
    }

private:
    std::function<void()> m_Link;
    std::vector<HandlerRegistration> m_MoreHandlers;
};
