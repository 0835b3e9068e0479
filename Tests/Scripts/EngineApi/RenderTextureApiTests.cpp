// Render textures from scripts on the real GLES device (llvmpipe): the temporary pool, the active
// target and reading it back into a script texture.
#include <gtest/gtest.h>

#include <utility>

#include "Runtime/Materials/ShaderPassContext.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TempBufferPool.h"
#include "Runtime/Vortan/InternalCalls/RenderTextureBindings.h"
#include "Runtime/Vortan/ScriptingWrappers.h"
#include "Scripts/EngineApi/Texture.h"
#include "Tests/Runtime/GfxDevice/opengles/GfxDeviceGLESFixture.h"
#include "Tests/Scripts/EngineApi/EngineApiObjects.h"
#include "Tests/Scripts/EngineApi/EngineApiTestSupport.h"

namespace Api = TavixEngine;

namespace
{
// Starts the GLES device and supplies the shared pass context and the temporary pool if they do
// not exist yet. Objects passed to Keep are destroyed at the end of the test.
class RenderTextureApiTest : public GfxDeviceGLESTest
{
protected:
    void SetUp() override
    {
        GfxDeviceGLESTest::SetUp();
        ASSERT_NE(Start(), nullptr);
        // The flags record what this fixture created, so that TearDown leaves alone whatever was
        // there before.
        if (g_SharedPassContext == nullptr)
        {
            CreateSharedPassContext();
            m_OwnsPassContext = true;
        }
        if (GetTempRenderTargetPool() == nullptr)
        {
            CreateTempBufferPool();
            m_OwnsPool = true;
        }
    }
    void TearDown() override
    {
        // The active target is reset first because it may be one of the objects destroyed next.
        Api::RenderTexture::set_active(nullptr);
        for (Api::Object* object : m_Objects)
        {
            // A test may have destroyed its object already; such an entry is skipped.
            if (Api::Object::IsAlive(object))
                Api::Object::DestroyImmediate(object, false);
        }
        // The pool and the context go in reverse order of creation, and both before the base class
        // shuts the device down.
        if (m_OwnsPool)
            DestroyTempBufferPool();
        if (m_OwnsPassContext)
            DestroySharedPassContext();
        GfxDeviceGLESTest::TearDown();
    }
    template <class T>
    T* Keep(T* object)
    {
        m_Objects.push_back(object);
        return object;
    }

    bool m_OwnsPool = false;
    bool m_OwnsPassContext = false;
    std::vector<Api::Object*> m_Objects;
};
} // namespace

TEST_F(RenderTextureApiTest, TemporariesComeFromThePoolWithTheDefaultsOfTheShortForms)
{
    Api::RenderTexture* first = Api::RenderTexture::GetTemporary(32, 16);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->get_width(), 32);
    EXPECT_EQ(first->get_height(), 16);
    const int32_t format = first->get_format();
    // The target has to be back in the pool before the next request, or the pool could not lend
    // the same one again.
    Api::RenderTexture::ReleaseTemporary(first);
    // The released target matches the long form with the documented defaults, so the pool lends it again.
    Api::RenderTexture* again = Api::RenderTexture::GetTemporary(32, 16, 0, Api::RenderTexture::kDefaultFormat, 0, 1);
    EXPECT_EQ(again, first);
    EXPECT_EQ(again->get_format(), format);
    Api::RenderTexture::ReleaseTemporary(again);

    Api::RenderTexture* deep = Api::RenderTexture::GetTemporary(32, 16, 24);
    ASSERT_NE(deep, nullptr);
    EXPECT_NE(deep, first) << "a depth request of 24 bits needs another target";
    EXPECT_EQ(static_cast<::RenderTexture*>(ScriptingObjectToNative(deep))->GetDepthFormat(), 2);
    Api::RenderTexture::ReleaseTemporary(deep);
}

TEST_F(RenderTextureApiTest, DepthBitsMapToTheThreeDepthFormatsAndAGoneTargetHasNoBuffers)
{
    Api::RenderTexture* target = Keep(VortanNew<Api::RenderTexture>(8, 8, 0));
    const ::RenderTexture& native = *static_cast<::RenderTexture*>(ScriptingObjectToNative(target));
    // Zero or less means no depth (0), 1 to 16 bits give format 1, and more than 16 give format 2.
    // The pairs sit on both sides of each limit, such as 16 and 17.
    for (auto [bits, format] : {std::pair{-8, 0}, std::pair{0, 0}, std::pair{1, 1}, std::pair{16, 1}, std::pair{17, 2}, std::pair{24, 2}})
    {
        target->set_depth(bits);
        EXPECT_EQ(native.GetDepthFormat(), format) << bits;
    }
    const Api::RenderBuffer depth = target->get_depthBuffer();
    EXPECT_EQ(depth.renderTextureInstanceId, GetInstanceIDFromScriptingObject(target));
    EXPECT_NE(depth.bufferPtr, 0);

    // The script object outlives its native target. Buffer getters then answer with zeroed
    // records, whereas set_depth raises an exception. The native reference taken above must not be
    // used past this point.
    Api::Object::DestroyImmediate(target, false);
    for (const Api::RenderBuffer& buffer : {target->get_colorBuffer(), target->get_depthBuffer()})
    {
        EXPECT_EQ(buffer.renderTextureInstanceId, 0);
        EXPECT_EQ(buffer.bufferPtr, 0);
    }
    EXPECT_EQ(EngineApiTests::RaisedBy([&] { target->set_depth(16); }), "System.NullReferenceException");
}

TEST_F(RenderTextureApiTest, AnActiveTargetIsClearedAndReadBackIntoAScriptTexture)
{
    Api::RenderTexture* target = Keep(VortanNew<Api::RenderTexture>(8, 16, 0));
    // Through the base class, as script code that holds a Texture sees it: the override answers.
    VortanCallVirtual<&Api::Texture::set_width>(static_cast<Api::Texture*>(target), 16);
    EXPECT_EQ(VortanCallVirtual<&Api::Texture::get_width>(static_cast<Api::Texture*>(target)), 16);
    const Api::RenderBuffer color = target->get_colorBuffer();
    EXPECT_EQ(color.renderTextureInstanceId, GetInstanceIDFromScriptingObject(target));
    EXPECT_NE(color.bufferPtr, 0);

    // Both the clear and ReadPixels work on the active target, so this has to come before them.
    Api::RenderTexture::set_active(target);
    const ColorRGBAf clearColor(0.0f, 1.0f, 0.0f, 1.0f);
    VortanCallInternal<GL_INTERNAL_CALL_Internal_Clear>(true, true, clearColor, 1.0f);

    Api::Texture2D* readBack = Keep(VortanNew<Api::Texture2D>(16, 16, 4, false));
    readBack->ReadPixels(Api::Rect(0, 0, 16, 16), 0, 0, false);
    readBack->Apply();
    // Column 8 does not exist in the original width of 8 (columns 0 to 7), so the green pixel also
    // shows that the wider size took effect.
    const Api::Color pixel = readBack->GetPixel(8, 8);
    EXPECT_NEAR(pixel.r, 0.0f, 0.01f);
    EXPECT_NEAR(pixel.g, 1.0f, 0.01f);
    EXPECT_NEAR(pixel.a, 1.0f, 0.01f);
}
