/*
 * Draws textured quads straight through GL, for whichever material the caller brings. The three
 * static draws share one course: bind the target, push the matrices, load a projection, work out
 * the quads, run them through DrawEachPass and pop the matrices. They differ in the projection and
 * the corner coordinates. The render target stays bound afterwards, since nothing here puts the
 * earlier one back.
 */
#include "Scripts/Support/ImageEffects/EffectDrawUtility.h"

#include <cmath>

#include "Scripts/EngineApi/AttributeHelperEngine.h"
#include "Scripts/EngineApi/Logging.h"
#include "Scripts/EngineApi/Rendering/Graphics.h"
#include "Scripts/Support/ImageEffects/ImageEffectTexts.h"
#include "Scripts/Support/ScriptImage.h"

using namespace Support;
using TavixEngine::GL;
using TavixEngine::Material;

namespace
{
// Two opposite corners. EmitQuad gives the y1 edge texture v = 1 and the y2 edge v = 0, so
// swapping y1 and y2 flips the picture.
struct Quad
{
    float x1, y1, x2, y2;
};

void EmitQuad(const Quad& quad, float z)
{
    // A texture coordinate applies to the vertex that follows it, so it has to come first. The
    // corners go round the outline; a crossed order would fold the quad.
    GL::TexCoord2(0.0f, 1.0f);
    GL::Vertex3(quad.x1, quad.y1, z);
    GL::TexCoord2(1.0f, 1.0f);
    GL::Vertex3(quad.x2, quad.y1, z);
    GL::TexCoord2(1.0f, 0.0f);
    GL::Vertex3(quad.x2, quad.y2, z);
    GL::TexCoord2(0.0f, 0.0f);
    GL::Vertex3(quad.x1, quad.y2, z);
}

// Every pass of the material, the count read again after each one; one quad list per pass.
template <size_t N>
void DrawEachPass(Material* material, const Quad (&quads)[N], float z)
{
    for (int32_t pass = 0; pass < VortanNotNull(material)->get_passCount(); ++pass)
    {
        // The pass has to be set before Begin, as it decides the state the quads are drawn with. A
        // material with no passes draws nothing.
        material->SetPass(pass);
        GL::Begin(EffectDrawUtility::kQuadsMode);
        for (const Quad& quad : quads)
            EmitQuad(quad, z);
        GL::End();
    }
}
} // namespace

VORTAN_CLASS_BEGIN(Support::EffectDrawUtility, Support::kImage, Support::kNamespace, "EffectDrawUtility", kVortanTypeAttrPublic)
    VORTAN_CLASS_ATTRIBUTE(TavixEngine::RequireComponent, TavixEngine::Camera::StaticClass());
    VORTAN_METHOD(Start, kVortanMethodAttrPrivate);
    VORTAN_METHOD(DrawPlaneQuad, kVortanMethodAttrPublic | kVortanMethodAttrStatic);
    VORTAN_METHOD(DrawEdgeFrame, kVortanMethodAttrPublic | kVortanMethodAttrStatic);
    VORTAN_METHOD(DrawRectQuad, kVortanMethodAttrPublic | kVortanMethodAttrStatic);
VORTAN_CLASS_END()

void EffectDrawUtility::Start()
{
    TavixEngine::Debug::Log(System::String::New(EffectTexts::kDrawUtilityUsed));
}

void EffectDrawUtility::DrawPlaneQuad(float distance, TavixEngine::Texture* source, TavixEngine::RenderTexture* destination,
                                      Material* material, TavixEngine::Camera* camera)
{
    TavixEngine::Graphics::SetRenderTarget(destination);
    VortanNotNull(material)->SetMainTexture(source);
    GL::PushMatrix();
    // With an identity view the vertices are already in camera space, where the camera looks down
    // negative z; hence -distance in the draw below.
    GL::LoadIdentity();
    GL::LoadProjectionMatrix(VortanNotNull(camera)->get_projectionMatrix());
    const float halfAngle = camera->get_fieldOfView() * 0.5f * kDegreesToRadians;
    // One over the tangent of the half angle. At 60 degrees it is 1.732, so at distance 10 and
    // 16:9 the quad reaches 5.77 up and down and 10.26 to either side, filling the view exactly.
    const float cotangent = std::cos(halfAngle) / std::sin(halfAngle);
    const float aspect = camera->get_aspect();
    const Quad quads[] = {{aspect / -cotangent * distance, 1.0f / -cotangent * distance, aspect / cotangent * distance, 1.0f / cotangent * distance}};
    DrawEachPass(material, quads, -distance);
    GL::PopMatrix();
}

void EffectDrawUtility::DrawEdgeFrame(TavixEngine::RenderTexture* destination, Material* material)
{
    TavixEngine::Graphics::SetRenderTarget(destination);
    GL::PushMatrix();
    GL::LoadOrtho();
    // The size of one texel in the 0 to 1 space of LoadOrtho: 1/1920 for a width of 1920. The size
    // is read from the destination, so this draw needs a real texture and not null for the screen.
    const float texelX = 1.0f / static_cast<float>(VortanNotNull(destination)->get_width());
    const float texelY = 1.0f / static_cast<float>(destination->get_height());
    // Four strips one texel wide. They overlap in the corners, so a blending material touches
    // those texels twice in a pass.
    const Quad frame[] = {
        {0.0f, 0.0f, texelX, 1.0f},        // left
        {1.0f - texelX, 0.0f, 1.0f, 1.0f}, // right
        {0.0f, 0.0f, 1.0f, texelY},        // bottom
        {0.0f, 1.0f - texelY, 1.0f, 1.0f}, // top
    };
    // No main texture is set in this method; the material is drawn as the caller prepared it.
    DrawEachPass(material, frame, kScreenDepth);
    GL::PopMatrix();
}

void EffectDrawUtility::DrawRectQuad(float x1, float x2, float y1, float y2, TavixEngine::Texture* source,
                                     TavixEngine::RenderTexture* destination, Material* material)
{
    TavixEngine::Graphics::SetRenderTarget(destination);
    VortanNotNull(material)->SetMainTexture(source);
    GL::PushMatrix();
    GL::LoadOrtho();
    // The parameters come as x1, x2, y1, y2 but Quad wants corner by corner, hence the reordering.
    // The values are fractions of the target: 0, 1, 0, 1 covers it all.
    const Quad quads[] = {{x1, y1, x2, y2}};
    DrawEachPass(material, quads, kScreenDepth);
    GL::PopMatrix();
}
