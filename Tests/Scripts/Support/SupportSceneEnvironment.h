#pragma once

#include "Runtime/Renderers/MeshFilter.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Objects/EngineMessages.h"
#include "Runtime/Objects/MessageDispatchTable.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Vortan/VortanBehaviour.h"
#include "Tests/Scripts/Support/SupportScriptsEnvironment.h"

// The support image with the script manager in its slot, script messages sent by name and the mesh
// components' message handlers; a suite adds the handlers its components need in MoreHandlers.
class SupportSceneEnvironment : public SupportScriptsEnvironment
{
public:
    void SetUp() override
    {
        SupportScriptsEnvironment::SetUp();
        SetManagerBySlot(kVortanManagerSlot, Manager());
        MessageDispatchTable& table = GetMessageDispatchTable();
        table.BuildMessages(*GetEngineMessageList(), GetTypeRegistry(), TypeOf<Object>());
        table.SetDefaultCallback(TypeOf<VortanBehaviour>(), &VortanBehaviour::HandleMessage, &VortanBehaviour::HandlesMessage);
        Renderer::RegisterMessageHandlers(table);
        MeshRenderer::RegisterMessageHandlers(table);
        MeshFilter::RegisterMessageHandlers(table);
        MoreHandlers(table);
        table.BuildHandledBits();
    }
    void TearDown() override
    {
        SetManagerBySlot(kVortanManagerSlot, nullptr);
        SupportScriptsEnvironment::TearDown();
    }

protected:
    virtual void MoreHandlers(MessageDispatchTable&) {}
};
