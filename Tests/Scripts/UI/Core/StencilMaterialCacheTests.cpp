/*
 * These tests check the cache that hands out material variants with stencil state, and the masks
 * that request them. A request names a base material and the stencil values; equal requests give
 * the same material and raise its reference count, and releases lower it. The fixture builds the
 * base from the built-in UI shader, because a base without the stencil properties gets no variant.
 * The later tests go through GetRenderMaterial() on nested masks and read the resulting values
 * from the native material.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "Runtime/Materials/Material.h"
#include "Tests/Runtime/Materials/MaterialsGLESFixture.h"
#include "Scripts/UI/Core/Mask.h"
#include "Scripts/UI/Core/StencilMaterialCache.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Scripts/UI/Core/DrawingTestSupport.h"

using namespace DrawingTests;
using ApiMaterial = TavixEngine::Material;

namespace
{
// The native side is read as a float and cut to an int, which is exact for the small whole numbers
// used here.
int IntOf(ApiMaterial* material, const char* property)
{
    return static_cast<int>(NativeOf<::Material>(material)->GetFloat(ShaderPropertyID(property)));
}

// Looks for the name as a substring of the native material's keyword string.
bool HasKeyword(ApiMaterial* material, const char* keyword)
{
    return NativeOf<::Material>(material)->GetKeywordString().find(keyword) != core::string::npos;
}

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives an empty
// string and no error here.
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
        // A failed ASSERT in SetUp skips the test body, but TearDown still runs. The shader may
        // then be null, which is why TearDown checks it.
        ASSERT_NE(m_Shader, nullptr);
        m_Base = VortanNew<ApiMaterial>(static_cast<TavixEngine::Shader*>(GetScriptingObjectForNative(m_Shader)));
    }
    void TearDown() override
    {
        // The cached variants go first, then the scene, and the shader last, since the materials
        // were created from it.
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
    // The last two arguments are the read and write masks: this variant compares bit 1 and writes
    // nothing. The requests above leave both out.
    ApiMaterial* test = StencilMaterialCache::Acquire(Base(), 1, StencilState::kKeep, StencilState::kEqual, StencilState::kAllColors, 1, 0);
    ASSERT_NE(write, Base());
    EXPECT_EQ(again, write);
    EXPECT_NE(test, write);
    // Three requests leave two entries, because the repeated one only raised a count.
    EXPECT_EQ(StencilMaterialCache::Entries()->get_Count(), 2);

    EXPECT_EQ(IntOf(write, StencilProperties::kStencilId), 1);
    EXPECT_EQ(IntOf(write, StencilProperties::kStencilOperation), StencilState::kReplace);
    EXPECT_EQ(IntOf(write, StencilProperties::kStencilComparison), StencilState::kAlways);
    // The read mask was not given for this material, so it has the full default.
    EXPECT_EQ(IntOf(write, StencilProperties::kStencilReadMask), StencilState::kFullMask);
    EXPECT_TRUE(HasKeyword(write, StencilProperties::kAlphaClipKeyword)) << "a writing mask clips alpha";
    EXPECT_EQ(IntOf(test, StencilProperties::kStencilWriteMask), 0);
    EXPECT_FALSE(HasKeyword(test, StencilProperties::kAlphaClipKeyword));

    // No stencil and every colour: the base itself.
    EXPECT_EQ(StencilMaterialCache::Acquire(Base(), 0, StencilState::kKeep, StencilState::kAlways, StencilState::kAllColors), Base());
}

TEST_F(StencilMaterialCacheSuite, ReleasesCountDownAndStrangersOrDestroyedMaterialsChangeNothing)
{
    // The same request is made twice, so the single entry has a reference count of 2.
    ApiMaterial* shared = StencilMaterialCache::Acquire(Base(), 3, StencilState::kReplace, StencilState::kEqual, StencilState::kAllColors, 1, 3);
    StencilMaterialCache::Acquire(Base(), 3, StencilState::kReplace, StencilState::kEqual, StencilState::kAllColors, 1, 3);
    StencilMaterialCache::Release(VortanNew<ApiMaterial>(Base())); // not the cache's
    StencilMaterialCache::Release(nullptr);
    // Neither a material from elsewhere nor null may lower the count, so it is still 2.
    EXPECT_EQ(StencilMaterialCache::Entries()->get_Item(0)->referenceCount, 2);
    // The first release leaves one user and the material alive; the second takes the count to zero
    // and removes the entry.
    StencilMaterialCache::Release(shared);
    EXPECT_TRUE(TavixEngine::Object::IsAlive(shared));
    StencilMaterialCache::Release(shared);
    EXPECT_EQ(StencilMaterialCache::Entries()->get_Count(), 0);

    ApiMaterial* doomed = StencilMaterialCache::Acquire(Base(), 1, StencilState::kReplace, StencilState::kAlways, StencilState::kNoColor);
    // The material is destroyed while the cache still has an entry for it. The next equal request
    // has to notice this and replace the entry, so the count below is 1 and not 2.
    TavixEngine::Object::DestroyImmediateNoAssets(doomed);
    ApiMaterial* fresh = StencilMaterialCache::Acquire(Base(), 1, StencilState::kReplace, StencilState::kAlways, StencilState::kNoColor);
    EXPECT_TRUE(TavixEngine::Object::IsAlive(fresh)) << "a destroyed material is never handed out again";
    EXPECT_EQ(StencilMaterialCache::Entries()->get_Count(), 1);
}

TEST_F(StencilMaterialCacheSuite, ABaseWithoutStencilPropertiesIsHandedBackWithAWarning)
{
    ApiMaterial* plain = Graphic::DefaultUiMaterial(); // the test image's stand-in, without stencil state
    // The capture must exist before the request that logs the warning.
    LogCapture log;
    EXPECT_EQ(StencilMaterialCache::Acquire(plain, 1, StencilState::kReplace, StencilState::kAlways, StencilState::kAllColors), plain);
    EXPECT_EQ(log.CountContaining("_StencilId"), 1u);
}

namespace
{
// One row of stencil values a render material should carry; the text names the row when a check
// fails.
struct StencilExpectation
{
    const char* what;
    int id;
    int operation;
    int comparison;
    int readMask;
    int writeMask;
};

void ExpectStencil(ApiMaterial* material, const StencilExpectation& e)
{
    EXPECT_EQ(IntOf(material, StencilProperties::kStencilId), e.id) << e.what;
    EXPECT_EQ(IntOf(material, StencilProperties::kStencilOperation), e.operation) << e.what;
    EXPECT_EQ(IntOf(material, StencilProperties::kStencilComparison), e.comparison) << e.what;
    EXPECT_EQ(IntOf(material, StencilProperties::kStencilReadMask), e.readMask) << e.what;
    EXPECT_EQ(IntOf(material, StencilProperties::kStencilWriteMask), e.writeMask) << e.what;
}
} // namespace

// A mask with d masks above it writes bit 1 << d, and its id also includes the bits below. For the
// inner mask d is 1, so the id is 2 | 1 = 3, and it reads with mask 1 to draw only where the outer
// mask has written. A plain graphic under d masks compares all of them with (1 << d) - 1 and has
// write mask 0: 3 below both masks, 1 below the outer.
TEST_F(StencilMaterialCacheSuite, NestedMasksWriteOneBitEachAndTheirChildrenTestAllBitsAbove)
{
    auto* outer = NewDrawable<ClippedGraphic>("outer", Vector2(0, 0), Vector2(40, 40));
    outer->get_gameObject()->AddComponentOfType<Mask>();
    auto* inner = NewDrawable<ClippedGraphic>("inner", Vector2(0, 0), Vector2(20, 20), outer->get_gameObject());
    inner->get_gameObject()->AddComponentOfType<Mask>();
    auto* deep = NewDrawable<ClippedGraphic>("deep", Vector2(0, 0), Vector2(10, 10), inner->get_gameObject());
    auto* shallow = NewDrawable<ClippedGraphic>("shallow", Vector2(0, 0), Vector2(10, 10), outer->get_gameObject());
    auto* sibling = NewDrawable<ClippedGraphic>("sibling", Vector2(5, 0), Vector2(10, 10), outer->get_gameObject());
    // All five share one base, because the base is part of the request and graphics on different
    // bases could not end up with the same material.
    for (Graphic* g : {static_cast<Graphic*>(outer), static_cast<Graphic*>(inner), static_cast<Graphic*>(deep),
                       static_cast<Graphic*>(shallow), static_cast<Graphic*>(sibling)})
        g->SetMaterial(Base());

    const int kReplace = StencilState::kReplace, kKeep = StencilState::kKeep, kEqual = StencilState::kEqual;
    ExpectStencil(outer->GetRenderMaterial(), {"outer mask writes bit 1", 1, kReplace, StencilState::kAlways, 255, 255});
    ExpectStencil(inner->GetRenderMaterial(), {"inner mask writes bit 2 where bit 1 is", 3, kReplace, kEqual, 1, 3});
    ExpectStencil(deep->GetRenderMaterial(), {"below both", 3, kKeep, kEqual, 3, 0});
    ExpectStencil(shallow->GetRenderMaterial(), {"below the outer", 1, kKeep, kEqual, 1, 0});
    EXPECT_EQ(sibling->GetRenderMaterial(), shallow->GetRenderMaterial()) << "one material for equal stencil state";

    // With the inner mask off, the graphic under it has one mask above instead of two, so its id
    // and read mask drop from 3 to 1. The inner graphic itself becomes an ordinary child of the
    // outer mask and gets the same material as its siblings.
    inner->get_gameObject()->GetComponentOfType<Mask>()->set_enabled(false);
    ExpectStencil(deep->GetRenderMaterial(), {"the inner mask gone", 1, kKeep, kEqual, 1, 0});
    EXPECT_EQ(inner->GetRenderMaterial(), shallow->GetRenderMaterial()) << "no longer a mask: it is masked instead";
}

TEST_F(StencilMaterialCacheSuite, AMaskEightDeepLogsAndDoesNotMask)
{
    Node* parent = m_CanvasObject;
    ClippedGraphic* last = nullptr;
    // The bound is inclusive, so the chain has kDepthLimit + 1 masks and the last has kDepthLimit
    // above it. With one bit per level, a mask with eight above it would need 1 << 8 = 256, which
    // does not fit in an 8-bit stencil value.
    for (int depth = 0; depth <= Mask::kDepthLimit; ++depth)
    {
        last = NewDrawable<ClippedGraphic>("level", Vector2(0, 0), Vector2(10, 10), parent);
        last->get_gameObject()->AddComponentOfType<Mask>();
        last->SetMaterial(Base());
        parent = last->get_gameObject();
    }
    // The capture starts after the chain is built, so what it counts comes from the single
    // GetRenderMaterial() call below. That call must return the base unchanged and log once.
    LogCapture log;
    EXPECT_EQ(last->GetRenderMaterial(), Base());
    EXPECT_EQ(log.CountContaining("8 or more deep"), 1u);
}
