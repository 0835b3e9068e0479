#pragma once

// The shared fixture of the image effects on the GLES device (llvmpipe): effects added to a camera
// as script components, their content shaders, pattern pictures put into script render textures,
// frames run through an effect's OnRenderImage and read back, and the temporaries' record.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <functional>
#include <string>

#include "Runtime/Cameras/ImageFilters.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/MaterialTextures.h"
#include "Runtime/Materials/ScriptMapper.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TempBufferPool.h"
#include "Runtime/Vortan/ScriptingWrappers.h"
#include "Runtime/Vortan/VortanBehaviour.h"
#include "Scripts/EngineApi/Material.h"
#include "Scripts/EngineApi/Rect.h"
#include "Scripts/EngineApi/Rendering/Graphics.h"
#include "Scripts/EngineApi/Texture.h"
#include "Scripts/Support/ImageEffects/EffectTemporaries.h"
#include "Tests/Runtime/Cameras/LitSceneGLESFixture.h"

namespace ImageEffectTests
{
namespace Api = TavixEngine;

constexpr int32_t kPictureFormat = 0;   // 32-bit render textures
constexpr int32_t kTextureFormat = 5;   // 32-bit ARGB textures
constexpr int32_t kPointFilter = 0;
constexpr int32_t kClampWrap = 1;
constexpr float kTolerance = 3.0f / 255.0f; // 8-bit targets and mediump arithmetic

using PatternFunction = std::function<Api::Color(int32_t x, int32_t y)>;

inline bool Near(const Api::Color& a, const Api::Color& b, float tolerance = kTolerance)
{
    return std::fabs(a.r - b.r) <= tolerance && std::fabs(a.g - b.g) <= tolerance && std::fabs(a.b - b.b) <= tolerance;
}

// The engine side of a script material, and a vector property as the material holds it.
inline ::Material* NativeOf(Api::Material* material)
{
    return static_cast<::Material*>(ScriptingObjectToNative(material));
}

inline ColorRGBAf VectorOf(Api::Material* material, const char* name)
{
    return NativeOf(material)->GetColor(ShaderPropertyID(name));
}

inline std::string Describe(const Api::Color& c)
{
    return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ")";
}

class ImageEffectTest : public LitSceneGLESTest
{
protected:
    void SetUp() override
    {
        LitSceneGLESTest::SetUp();
        UseTempRenderTargetPool();
        ScriptMapper* mapper = Keep(NewObject<ScriptMapper>());
        ::Shader* copy = LoadContentShader("BlitCopy");
        ASSERT_TRUE(copy != nullptr && ::Shader::IsSupported(copy));
        mapper->AddShader(copy->GetInstanceID(), copy->GetName());
        SetManagerBySlot(kScriptMapperSlot, mapper);
        ForgetBlitCopyMaterials();
        Support::EffectTemporaries::SetRecording(true);
    }
    void TearDown() override
    {
        Support::EffectTemporaries::SetRecording(false);
        for (const std::string& name : m_PublishedTextures)
            SetSheetTexture(g_SharedPassContext->properties, ShaderPropertyID(name.c_str()), nullptr);
        Api::RenderTexture::set_active(nullptr);
        for (Api::Object* object : m_ScriptObjects)
        {
            if (Api::Object::IsAlive(object))
                Api::Object::DestroyImmediate(object, false);
        }
        ::RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
        ForgetBlitCopyMaterials();
        SetManagerBySlot(kScriptMapperSlot, nullptr);
        LitSceneGLESTest::TearDown();
    }

    template <class T>
    T* KeepScript(T* object)
    {
        m_ScriptObjects.push_back(object);
        return object;
    }

    // The script side of a content shader; the test fails when it does not build or run here.
    Api::Shader* EffectShader(const std::string& name)
    {
        ::Shader* shader = Keep(LoadTestShader(ReadContentFile(name + ".shader"), AllContentPrograms()));
        EXPECT_TRUE(shader != nullptr && ::Shader::IsSupported(shader)) << name;
        if (shader == nullptr)
            return nullptr;
        return static_cast<Api::Shader*>(GetScriptingObjectForNative(shader));
    }

    // A content shader this device cannot run: its first pass loses the fragment stage after the build.
    Api::Shader* UnsupportedEffectShader(const std::string& name)
    {
        ShaderSourceBuildResult result;
        core::string error;
        const std::map<std::string, std::string> programs = AllContentPrograms();
        const ShaderSourceFileReader readFile = [&programs](const core::string& file, core::string& text) {
            auto found = programs.find(core::ToStd(file));
            if (found == programs.end())
                return false;
            text = core::ToCore(found->second);
            return true;
        };
        if (!BuildShaderFromSource(core::ToCore(ReadContentFile(name + ".shader")), readFile, result, error))
        {
            ADD_FAILURE() << error.c_str();
            return nullptr;
        }
        result.parsedForm->m_SubShaders[0].m_Passes[0].m_ProgramMask &= ~(1u << kShaderStageFragment);
        ::Shader* shader = Keep(LoadBuiltTestShader(result));
        EXPECT_FALSE(::Shader::IsSupported(shader)) << name;
        return static_cast<Api::Shader*>(GetScriptingObjectForNative(shader));
    }

    // Every program file of the content's shader folder: effect passes include shared pieces.
    static std::map<std::string, std::string> AllContentPrograms()
    {
        std::map<std::string, std::string> programs;
        for (const auto& entry : std::filesystem::directory_iterator(std::string(TAVIX_CONTENT_DIR) + "/Shaders"))
            if (entry.path().extension() == ".glsl")
                programs[entry.path().filename().string()] = ReadContentFile(entry.path().filename().string());
        return programs;
    }

    // An effect on a fresh camera's object, as the engine adds a script component.
    template <class Effect>
    Effect* AddEffect()
    {
        Camera* camera = AddCamera(ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f));
        m_Camera = camera;
        auto* behaviour = static_cast<VortanBehaviour*>(
            AddComponentWithScriptClass(camera->GetGameObjectPtr(), ClassID::kVortanBehaviour, Effect::StaticClass(), nullptr));
        EXPECT_NE(behaviour, nullptr);
        return behaviour != nullptr ? static_cast<Effect*>(behaviour->GetInstance()) : nullptr;
    }

    static bool IsEnabled(Api::Behaviour* effect) { return effect->get_enabled(); }

    Api::Texture2D* Pattern(int32_t width, int32_t height, const PatternFunction& colourAt)
    {
        auto* texture = KeepScript(VortanNew<Api::Texture2D>(width, height, kTextureFormat, false));
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
                texture->SetPixel(x, y, colourAt(x, y));
        texture->Apply(false, false);
        texture->set_filterMode(kPointFilter);
        texture->set_wrapMode(kClampWrap);
        return texture;
    }

    Api::Texture2D* Flat(const Api::Color& colour) { return Pattern(4, 4, [colour](int32_t, int32_t) { return colour; }); }

    Api::RenderTexture* Picture(int32_t width, int32_t height)
    {
        auto* target = KeepScript(VortanNew<Api::RenderTexture>(width, height, 0, kPictureFormat));
        target->set_filterMode(kPointFilter);
        return target;
    }

    // A render texture holding the pattern texel for texel.
    Api::RenderTexture* PictureOf(Api::Texture2D* pattern)
    {
        Api::RenderTexture* picture = Picture(pattern->get_width(), pattern->get_height());
        Api::Graphics::Blit(pattern, picture);
        return picture;
    }

    Api::Color ReadBack(Api::RenderTexture* picture, int32_t x, int32_t y)
    {
        const int32_t width = picture->get_width();
        const int32_t height = picture->get_height();
        Api::RenderTexture::set_active(picture);
        auto* copy = KeepScript(VortanNew<Api::Texture2D>(width, height, kTextureFormat, false));
        copy->ReadPixels(Api::Rect(0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height)), 0, 0, false);
        copy->Apply(false, false);
        Api::RenderTexture::set_active(nullptr);
        return copy->GetPixel(x, y);
    }

    // A texture bound for every draw under a camera texture's name ("_CameraDepthTexture"), as a
    // camera publishes its depth; unbound after the test.
    void PublishCameraTexture(const std::string& name, Api::Texture* texture)
    {
        SetSheetTexture(g_SharedPassContext->properties, ShaderPropertyID(name.c_str()), static_cast<::Texture*>(ScriptingObjectToNative(texture)));
        m_PublishedTextures.push_back(name);
    }

    static size_t LentTemporaries() { return GetTempRenderTargetPool()->GetLentCount(); }
    static std::vector<Support::EffectTemporaries::Request>& Requests() { return Support::EffectTemporaries::Recorded(); }

    Camera* m_Camera = nullptr;
    std::vector<Api::Object*> m_ScriptObjects;
    std::vector<std::string> m_PublishedTextures;
};
} // namespace ImageEffectTests
