#include <memory>

#include "Scripts/EngineApi/EngineApi.h"
#include "Scripts/Support/ScriptImage.h"
#include "Tests/Common/ScratchFontConfig.h"
#include "Tests/Common/ScreenSizeScope.h"
#include "Tests/Common/ScriptEngineEnvironment.h"

namespace
{
constexpr int kScreenSide = 64;

// The engine and support images over the script runtime, a square screen and a scratch font for
// the default skin.
class MotionEnvironment : public ScriptEngineEnvironment
{
public:
    MotionEnvironment() : ScriptEngineEnvironment({"TavixEngine.dll", Support::kImage}) {}
    void SetUp() override
    {
        m_Fonts = std::make_unique<ScratchFontConfig>(std::initializer_list<const char*>{"DejaVuSans.ttf"});
        ScriptEngineEnvironment::SetUp();
        m_Screen = std::make_unique<ScreenSizeScope>(kScreenSide, kScreenSide);
    }
    void TearDown() override
    {
        m_Screen.reset();
        ScriptEngineEnvironment::TearDown();
        m_Fonts.reset();
    }

private:
    std::unique_ptr<ScratchFontConfig> m_Fonts;
    std::unique_ptr<ScreenSizeScope> m_Screen;
};

testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new MotionEnvironment);
} // namespace
