/*
 * Renders a camera whose script component inverts the picture and reads back a pixel to see
 * whether the script ran. The fixture prepares the temporary target pool, a script mapper holding
 * the copy shader, and the inverting material, which the script class reaches through a static
 * field. The test renders once with the script enabled and once with it disabled, so the call
 * count and the pixel colour tell the two states apart.
 */
#include <gtest/gtest.h>

#include "Platform/ScriptRuntime/VortanClassRegistration.h"
#include "Runtime/Cameras/ImageFilters.h"
#include "Runtime/Materials/ScriptMapper.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TempBufferPool.h"
#include "Runtime/Vortan/VortanBehaviour.h"
#include "Scripts/EngineApi/ScriptComponents.h"
#include "Scripts/EngineApi/Texture.h"
#include "Tests/Runtime/Cameras/LitSceneGLESFixture.h"

namespace RenderImageScriptTests
{
// Draws the source inverted into the destination with the engine's blit, as a script's filter does.
class InvertingFilter : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(InvertingFilter, TavixEngine::VortanBehaviour)

public:
    void OnRenderImage(TavixEngine::RenderTexture* source, TavixEngine::RenderTexture* destination)
    {
        // The component is created through its script class, so the test reads what happened from
        // statics, which SetUp resets.
        ++s_Calls;
        // A wrapper without a native texture counts as no source.
        s_HadSource = source != nullptr && source->GetNativePointer() != nullptr;
        ::RenderTexture* from = source != nullptr ? static_cast<::RenderTexture*>(source->GetNativePointer()) : nullptr;
        ::RenderTexture* to = destination != nullptr ? static_cast<::RenderTexture*>(destination->GetNativePointer()) : nullptr;
        BlitWithMaterial(*g_SharedPassContext, from, to, *s_Material, -1, kBlitSetRenderTarget, -1);
    }
    static inline int s_Calls = 0;
    static inline bool s_HadSource = false;
    static inline Material* s_Material = nullptr;
};
} // namespace RenderImageScriptTests

// Registered as private although C++ declares it public, so the lookup behind GetRenderImageMethod
// has to find a method that is not public.
VORTAN_CLASS_BEGIN(RenderImageScriptTests::InvertingFilter, "TavixEngine.dll", "CameraTests", "InvertingFilter", kVortanTypeAttrPublic)
    VORTAN_METHOD(OnRenderImage, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

using RenderImageScriptTests::InvertingFilter;

namespace
{

// One text serves both stages, split by the VERTEX and FRAGMENT defines. GLSL ES wants the version
// line first, so it stands before the first #ifdef. Alpha is forced to 1 and only the colour is
// inverted.
constexpr const char* kInvertProgram =
    "#version 300 es\n#ifdef VERTEX\nin highp vec4 in_POSITION0;\nin highp vec2 in_TEXCOORD0;\n"
    "uniform highp mat4 glstate_matrix_mvp;\nout highp vec2 uv;\n"
    "void main(){ gl_Position = glstate_matrix_mvp * in_POSITION0; uv = in_TEXCOORD0; }\n#endif\n"
    "#ifdef FRAGMENT\nprecision mediump float;\nuniform lowp sampler2D _MainTex;\nin highp vec2 uv;\nout lowp vec4 c;\n"
    "void main(){ c = vec4(1.0 - texture(_MainTex, uv).rgb, 1.0); }\n#endif\n";

class RenderImageScriptTest : public LitSceneGLESTest
{
protected:
    void SetUp() override
    {
        LitSceneGLESTest::SetUp();
        // A pool that already exists is used as it is, and m_MadePool tells TearDown whether there
        // is one to destroy.
        if (GetTempRenderTargetPool() == nullptr)
        {
            CreateTempBufferPool();
            m_MadePool = true;
        }
        ScriptMapper* mapper = Keep(NewObject<ScriptMapper>());
        Shader* copy = Keep(LoadTestShader(ReadContentFile("BlitCopy.shader"), {{"BlitCopy.glsl", ReadContentFile("BlitCopy.glsl")}}));
        ASSERT_TRUE(copy != nullptr && Shader::IsSupported(copy));
        mapper->AddShader(copy->GetInstanceID(), copy->GetName());
        SetManagerBySlot(kScriptMapperSlot, mapper);
        ForgetBlitCopyMaterials();
        Shader* invert = Keep(LoadTestShader(OnePassShader("Test/Invert", kTextureProperty, "i.glsl"), {{"i.glsl", kInvertProgram}}));
        ASSERT_NE(invert, nullptr);
        InvertingFilter::s_Material = Keep(Material::CreateMaterial(invert, 0));
        InvertingFilter::s_Calls = 0;
        InvertingFilter::s_HadSource = false;
    }
    void TearDown() override
    {
        // Cleared before the base fixture's TearDown, so that the static does not outlive the test
        // with a pointer to its material.
        InvertingFilter::s_Material = nullptr;
        RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
        ForgetBlitCopyMaterials();
        SetManagerBySlot(kScriptMapperSlot, nullptr);
        LitSceneGLESTest::TearDown();
        if (m_MadePool)
        {
            // Comes after the base TearDown, so the pool is still there while the scene is taken
            // down.
            GetTempRenderTargetPool()->Cleanup();
            DestroyTempBufferPool();
        }
    }

    bool m_MadePool = false;
};
} // namespace

TEST_F(RenderImageScriptTest, AScriptsOnRenderImageFiltersItsCameraWhileEnabled)
{
    // Clear colour (0.2, 0.4, 0.6): inverted (0.8, 0.6, 0.4).
    Camera* camera = AddCamera(ColorRGBAf(0.2f, 0.4f, 0.6f, 1.0f));
    auto* behaviour = static_cast<VortanBehaviour*>(
        AddComponentWithScriptClass(camera->GetGameObjectPtr(), ClassID::kVortanBehaviour, InvertingFilter::StaticClass(), nullptr));
    ASSERT_NE(behaviour, nullptr);
    ASSERT_NE(behaviour->GetRenderImageMethod(), nullptr);
    ASSERT_EQ(camera->GetRenderLoopState().imageFilters.finalFilters.size(), 1u) << "enabling joined the camera's chain";

    RenderCamera(*camera);
    // Sets the active target back to null before the pixel is read, so the read does not depend on
    // what rendering left active.
    RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
    EXPECT_EQ(InvertingFilter::s_Calls, 1);
    EXPECT_TRUE(InvertingFilter::s_HadSource) << "the scene target reaches the script as a render texture";
    // 0.8, 0.6 and 0.4 times 255 give 204, 153 and 102. The tolerance of 3 absorbs rounding in the
    // mediump shader and the 8-bit target.
    EXPECT_TRUE(Near(ReadOne(32, 32), Pixel{204, 153, 102, 255}, 3));
    EXPECT_EQ(GetTempRenderTargetPool()->GetLentCount(), 0u);

    // Disabled: out of the chain, the camera draws its clear colour straight.
    behaviour->SetEnabled(false);
    EXPECT_TRUE(camera->GetRenderLoopState().imageFilters.IsEmpty());
    RenderCamera(*camera);
    RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
    // Still 1 from the first frame: the second render did not reach the script.
    EXPECT_EQ(InvertingFilter::s_Calls, 1);
    EXPECT_TRUE(Near(ReadOne(32, 32), Pixel{51, 102, 153, 255}, 3));
}
