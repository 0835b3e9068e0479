#include "Runtime/Cameras/Camera.h"
#include "Runtime/Foundation/Jobs/GlobalJobSystem.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Objects/EngineMessages.h"
#include "Runtime/Objects/MessageDispatchTable.h"
#include "Runtime/Objects/TypeRecord.h"
#include "Runtime/Text/TextMesh.h"
#include "Scripts/EngineApi/EngineApi.h"
#include "Tests/Common/ScratchFontConfig.h"
#include "Tests/Common/ScriptEngineEnvironment.h"

namespace
{
// Installed fonts are the scratch folder's only: regular, bold and bold oblique DejaVu Sans and the
// regular-only DejaVu Sans Mono. The engine image supplies the managed Font. The message table is built
// as the player builds it, so text meshes hear components arrive and renderers and cameras hear their
// meshes and transforms; a job system culls for the cameras.
class TextEnvironment : public ScriptEngineEnvironment
{
public:
    TextEnvironment() : ScriptEngineEnvironment({"TavixEngine.dll"}) {}
    void SetUp() override
    {
        m_Fonts = new ScratchFontConfig({"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSans-BoldOblique.ttf", "DejaVuSansMono.ttf"});
        ScriptEngineEnvironment::SetUp();
        MessageDispatchTable& table = GetMessageDispatchTable();
        table.BuildMessages(*GetEngineMessageList(), GetTypeRegistry(), TypeOf<Object>());
        Camera::RegisterMessageHandlers(table);
        Renderer::RegisterMessageHandlers(table);
        MeshRenderer::RegisterMessageHandlers(table);
        TextRenderingPrivate::TextMesh::RegisterMessageHandlers(table);
        table.BuildHandledBits();
        if (!JobSystemExists())
            CreateJobSystem(3);
    }
    void TearDown() override
    {
        ScriptEngineEnvironment::TearDown();
        delete m_Fonts;
        m_Fonts = nullptr;
    }

private:
    ScratchFontConfig* m_Fonts = nullptr;
};

testing::Environment* const s_TextEnvironment = testing::AddGlobalTestEnvironment(new TextEnvironment);
} // namespace
