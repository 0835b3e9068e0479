#include "Scripts/EngineApi/EngineApi.h"
#include "Tests/Common/ScratchFontConfig.h"
#include "Tests/Common/ScriptEngineEnvironment.h"

namespace
{
// Installed fonts are the scratch folder's only: regular, bold and bold oblique DejaVu Sans and the
// regular-only DejaVu Sans Mono. The engine image supplies the managed Font.
class TextEnvironment : public ScriptEngineEnvironment
{
public:
    TextEnvironment() : ScriptEngineEnvironment({"TavixEngine.dll"}) {}
    void SetUp() override
    {
        m_Fonts = new ScratchFontConfig({"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSans-BoldOblique.ttf", "DejaVuSansMono.ttf"});
        TavixEngine::LinkEngineApi();
        ScriptEngineEnvironment::SetUp();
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
