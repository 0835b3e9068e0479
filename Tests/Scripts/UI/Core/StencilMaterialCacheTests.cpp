#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "Runtime/Materials/Material.h"
#include "Tests/Runtime/Materials/MaterialsGLESFixture.h"
#include "Scripts/UI/Core/StencilMaterialCache.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Scripts/UI/Core/DrawingTestSupport.h"

using namespace DrawingTests;
using ApiMaterial = TavixEngine::Material;

namespace
{
int IntOf(ApiMaterial* material, const char* property)
{
    return static_cast<int>(NativeOf<::Material>(material)->GetFloat(ShaderPropertyID(property)));
}

bool HasKeyword(ApiMaterial* material, const char* keyword)
{
    return NativeOf<::Material>(material)->GetKeywordString().find(keyword) != core::string::npos;
}

std::string ReadBuiltin(const std::string& name)
{
    std::ifstream file(std::string(TAVIX_CONTENT_DIR) + "/BuiltinResources/" + name, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Materials of the built-in "UI/Default" shader, built from its source as the content builder does.
class StencilMaterialCacheSuite : public GraphicSuite
{
protected:
    void SetUp() override
    {
        GraphicSuite::SetUp();
        m_Shader = LoadTestShader(ReadBuiltin("UI-Default.shader"), {{"UI-Default.glsl", ReadBuiltin("UI-Default.glsl")}});
        ASSERT_NE(m_Shader, nullptr);
        m_Base = VortanNew<ApiMaterial>(static_cast<TavixEngine::Shader*>(GetScriptingObjectForNative(m_Shader)));
    }
    void TearDown() override
    {
        StencilMaterialCache::ReleaseAll();
        GraphicSuite::TearDown();
        if (m_Shader != nullptr)
            DestroyAndFreeObject(m_Shader);
    }
    ApiMaterial* Base() { return m_Base; }

    Shader* m_Shader = nullptr;
    ApiMaterial* m_Base = nullptr;
};
} // namespace

TEST_F(StencilMaterialCacheSuite, EqualRequestsShareOneMaterialThatCarriesTheStencilState)
{
    ASSERT_TRUE(TavixEngine::Object::IsAlive(Base()));
    ApiMaterial* write = StencilMaterialCache::Acquire(Base(), 1, StencilState::kReplace, StencilState::kAlways, StencilState::kAllColors);
    ApiMaterial* again = StencilMaterialCache::Acquire(Base(), 1, StencilState::kReplace, StencilState::kAlways, StencilState::kAllColors);
    ApiMaterial* test = StencilMaterialCache::Acquire(Base(), 1, StencilState::kKeep, StencilState::kEqual, StencilState::kAllColors, 1, 0);
    ASSERT_NE(write, Base());
    EXPECT_EQ(again, write);
    EXPECT_NE(test, write);
    EXPECT_EQ(StencilMaterialCache::Entries()->get_Count(), 2);

    EXPECT_EQ(IntOf(write, StencilProperties::kStencilId), 1);
    EXPECT_EQ(IntOf(write, StencilProperties::kStencilOperation), StencilState::kReplace);
    EXPECT_EQ(IntOf(write, StencilProperties::kStencilComparison), StencilState::kAlways);
    EXPECT_EQ(IntOf(write, StencilProperties::kStencilReadMask), StencilState::kFullMask);
    EXPECT_TRUE(HasKeyword(write, StencilProperties::kAlphaClipKeyword)) << "a writing mask clips alpha";
    EXPECT_EQ(IntOf(test, StencilProperties::kStencilWriteMask), 0);
    EXPECT_FALSE(HasKeyword(test, StencilProperties::kAlphaClipKeyword));

    // No stencil and every colour: the base itself.
    EXPECT_EQ(StencilMaterialCache::Acquire(Base(), 0, StencilState::kKeep, StencilState::kAlways, StencilState::kAllColors), Base());
}

TEST_F(StencilMaterialCacheSuite, ReleasesCountDownAndStrangersOrDestroyedMaterialsChangeNothing)
{
    ApiMaterial* shared = StencilMaterialCache::Acquire(Base(), 3, StencilState::kReplace, StencilState::kEqual, StencilState::kAllColors, 1, 3);
    StencilMaterialCache::Acquire(Base(), 3, StencilState::kReplace, StencilState::kEqual, StencilState::kAllColors, 1, 3);
    StencilMaterialCache::Release(VortanNew<ApiMaterial>(Base())); // not the cache's
    StencilMaterialCache::Release(nullptr);
    EXPECT_EQ(StencilMaterialCache::Entries()->get_Item(0)->referenceCount, 2);
    StencilMaterialCache::Release(shared);
    EXPECT_TRUE(TavixEngine::Object::IsAlive(shared));
    StencilMaterialCache::Release(shared);
    EXPECT_EQ(StencilMaterialCache::Entries()->get_Count(), 0);

    ApiMaterial* doomed = StencilMaterialCache::Acquire(Base(), 1, StencilState::kReplace, StencilState::kAlways, StencilState::kNoColor);
    TavixEngine::Object::DestroyImmediateNoAssets(doomed);
    ApiMaterial* fresh = StencilMaterialCache::Acquire(Base(), 1, StencilState::kReplace, StencilState::kAlways, StencilState::kNoColor);
    EXPECT_TRUE(TavixEngine::Object::IsAlive(fresh)) << "a destroyed material is never handed out again";
    EXPECT_EQ(StencilMaterialCache::Entries()->get_Count(), 1);
}

TEST_F(StencilMaterialCacheSuite, ABaseWithoutStencilPropertiesIsHandedBackWithAWarning)
{
    ApiMaterial* plain = Graphic::DefaultUiMaterial(); // the test image's stand-in, without stencil state
    LogCapture log;
    EXPECT_EQ(StencilMaterialCache::Acquire(plain, 1, StencilState::kReplace, StencilState::kAlways, StencilState::kAllColors), plain);
    EXPECT_EQ(log.CountContaining("_StencilId"), 1u);
}
