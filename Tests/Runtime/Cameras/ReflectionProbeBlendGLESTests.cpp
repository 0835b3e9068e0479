// A reflective sphere between two reflection probes on the GLES device (llvmpipe): the forward loop
// hands it the two probes the manager chose, and their blend factor.
#include <gtest/gtest.h>

#include <memory>

#include "Runtime/GI/ReflectionProbes.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Tests/Runtime/Cameras/LitSceneGLESFixture.h"

namespace
{
constexpr int kTolerance = 4;

// Mixes the second probe's cube into the first's by the blend factor (tavix_SpecCube0_BoxMin.w).
const char* const kReflectiveShader =
    "{\"name\": \"Test/Reflective\", \"subShaders\": [{\"passes\": [{\"name\": \"P\", \"tags\": {\"LightMode\": \"Always\"}, "
    "\"state\": {\"zTest\": 4, \"zWrite\": 1, \"culling\": 2}, \"program\": \"r.glsl\"}]}]}";
const char* const kReflectiveProgram = R"(#version 300 es
#ifdef VERTEX
in highp vec4 in_POSITION0;
in mediump vec3 in_NORMAL0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 tavix_ObjectToWorld;
out mediump vec3 normal;
void main()
{
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    normal = normalize(mat3(tavix_ObjectToWorld) * in_NORMAL0);
}
#endif
#ifdef FRAGMENT
precision mediump float;
uniform mediump samplerCube tavix_SpecCube0;
uniform mediump samplerCube tavix_SpecCube1;
uniform highp vec4 tavix_SpecCube0_BoxMin;
in mediump vec3 normal;
out lowp vec4 fragmentColor;
void main()
{
    vec4 first = texture(tavix_SpecCube0, normal);
    vec4 second = texture(tavix_SpecCube1, normal);
    fragmentColor = vec4(mix(second.rgb, first.rgb, tavix_SpecCube0_BoxMin.w), 1.0);
}
#endif
)";

class ReflectionProbeBlendGLES : public LitSceneGLESTest
{
protected:
    RenderTexture* SolidCube(const ColorRGBAf& color)
    {
        RenderTexture* cube = Keep(NewObject<RenderTexture>());
        cube->SetWidth(4);
        cube->SetHeight(4);
        cube->SetDimension(kTexDimCube);
        EXPECT_TRUE(cube->Create());
        for (int face = 0; face < 6; ++face)
        {
            RenderTexture::SetActive(cube, 0, face, 0, 0);
            Device().Clear(kGfxClearColor, color, 1.0f, 0);
        }
        RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
        return cube;
    }
    std::unique_ptr<ReflectionProbe> CustomProbe(const Vector3f& position, float size, RenderTexture* texture)
    {
        auto probe = std::make_unique<ReflectionProbe>();
        probe->mode = ReflectionProbe::kModeCustom;
        probe->position = position;
        probe->boxSize = Vector3f(size, size, size);
        probe->customTexture = texture;
        return probe;
    }
};

TEST_F(ReflectionProbeBlendGLES, SphereBetweenTwoProbesBlendsThemByOverlap)
{
    const bool madeManager = GetReflectionProbes() == nullptr;
    if (madeManager)
        CreateReflectionProbes();
    ReflectionProbes& manager = *GetReflectionProbes();
    // The default reflection falls back to the built-in black cube, made once per process: upload it
    // to this test's device.
    CreateBuiltinTextures();
    GetBuiltinBlackCube()->UploadToGfxDevice();
    Shader* shader = Keep(LoadTestShader(kReflectiveShader, {{"r.glsl", kReflectiveProgram}}));
    ASSERT_TRUE(shader != nullptr && Shader::IsSupported(shader));
    Material* material = Keep(Material::CreateMaterial(shader, 0));
    // The sphere's box: centre (0, 0, 3), extents 0.5. The red probe overlaps 0.5 of it, the blue
    // one 0.75: blue first, blend 0.75 / (0.75 + 0.5).
    MeshRenderer* sphere = AddShape("Sphere", Vector3f(0, 0, 3), 1.0f, material);
    auto red = CustomProbe(Vector3f(-1, 0, 3), 2.0f, SolidCube(ColorRGBAf(1, 0, 0, 1)));
    auto blue = CustomProbe(Vector3f(1.25f, 0, 3), 3.0f, SolidCube(ColorRGBAf(0, 0, 1, 1)));
    manager.AddProbe(red.get());
    manager.AddProbe(blue.get());
    manager.Update();

    Camera* camera = AddCamera(ColorRGBAf(0, 0, 0, 1));
    RenderCamera(*camera);
    const Pixel blended = Read(32, 32, 1, 1)[0];
    EXPECT_NEAR(blended[0], 255 * 0.4, kTolerance);
    EXPECT_NEAR(blended[1], 0, kTolerance);
    EXPECT_NEAR(blended[2], 255 * 0.6, kTolerance);

    // Usage off: the default reflection (the black cube) alone.
    sphere->SetReflectionProbeUsage(kReflectionProbeUsageOff);
    RenderCamera(*camera);
    const Pixel off = Read(32, 32, 1, 1)[0];
    EXPECT_LE(Brightness(off), kTolerance);

    manager.RemoveProbe(red.get());
    manager.RemoveProbe(blue.get());
    manager.Update();
    if (madeManager)
        DestroyReflectionProbes();
}
} // namespace
