/*
 * Builds the gradient quad and its camera at start, then recolours it through its vertex colours.
 * BuildBackground splits the layers between two cameras and keeps the quad's mesh in quadMesh;
 * FadeTo restarts a fade that FadeStep carries on frame by frame. The GradientQuad helpers work on
 * the same mesh for the goals, so BuildBackground has to succeed before the mesh is asked for.
 * HexToColour uses none of this state and turns text into a colour.
 */
#include "Scripts/Game/Goals/GradientBackground.h"

#include <cctype>

#include "Scripts/EngineApi/Logging.h"
#include "Scripts/EngineApi/Mathf.h"
#include "Scripts/EngineApi/Rendering/Camera.h"
#include "Scripts/EngineApi/Rendering/Renderer.h"
#include "Scripts/EngineApi/Vector3.h"
#include "Scripts/Game/Core/ScriptImage.h"
#include "Scripts/Game/Core/GameManaged.h"
#include "Scripts/Game/Core/GameTexts.h"

using Game::CameraSetup;
using namespace TavixEngine;
namespace Texts = Game::Texts;
namespace GradientQuad = Game::GradientQuad;

namespace
{
// Both triangles wind toward the background camera, which looks down +z from the origin.
constexpr int32_t kQuadIndices[] = {0, 1, 2, 2, 1, 3};
constexpr int32_t kIndexCount = static_cast<int32_t>(sizeof(kQuadIndices) / sizeof(kQuadIndices[0]));
constexpr int32_t kHexBase = 16;

int HexDigit(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    // No digit has the value -1, so HexChannel can tell a bad character by its sign.
    return -1;
}

bool IsSpace(char16_t c)
{
    // std::isspace is defined only for unsigned char values and EOF, so wider UTF-16 units are
    // ruled out first and count as no space.
    return c < 128 && std::isspace(static_cast<int>(c)) != 0;
}

// One channel: two characters, a byte in hexadecimal, white space around it allowed.
float HexChannel(const char16_t* chars)
{
    int32_t begin = 0;
    int32_t end = CameraSetup::kHexDigitsPerChannel;
    // Trimming may leave a single digit, so a space followed by A counts as 10; two spaces leave
    // nothing and raise the FormatException below.
    while (begin < end && IsSpace(chars[begin]))
        ++begin;
    while (end > begin && IsSpace(chars[end - 1]))
        --end;
    if (begin == end)
        VortanThrow<System::FormatException>("Input string was not in a correct format.");
    int value = 0;
    for (int32_t i = begin; i < end; ++i)
    {
        const int digit = HexDigit(chars[i]);
        if (digit < 0)
            VortanThrow<System::FormatException>("Input string was not in a correct format.");
        // For 7F this gives 7 * 16 + 15 = 127, which is returned as about 0.498.
        value = value * kHexBase + digit;
    }
    return static_cast<float>(value) / CameraSetup::kByteScale;
}
} // namespace

VORTAN_CLASS_BEGIN(Game::CameraSetup, Game::kImage, Game::kNamespace, "CameraSetup", kVortanTypeAttrPublic)
    VORTAN_FIELD(topColour, kVortanFieldAttrPublic);
    VORTAN_FIELD(bottomColour, kVortanFieldAttrPublic);
    VORTAN_FIELD(backgroundLayer, kVortanFieldAttrPublic);
    VORTAN_FIELD(quadShader, kVortanFieldAttrPublic);
    VORTAN_FIELD(fadeProgress, kVortanFieldAttrPublic);
    VORTAN_FIELD(fadeTarget, kVortanFieldAttrPublic);
    VORTAN_FIELD(quadMesh, kVortanFieldAttrPublic);
    VORTAN_FIELD(quadObject, kVortanFieldAttrPublic);
    VORTAN_METHOD_NAMED(BuildBackground, "Start", kVortanMethodAttrPrivate);
    VORTAN_METHOD(FadeTo, kVortanMethodAttrPublic);
    VORTAN_METHOD_NAMED(FadeStep, "Update", kVortanMethodAttrPrivate);
    VORTAN_METHOD(HexToColour, kVortanMethodAttrPublic);
VORTAN_CLASS_END()

System::ArrayOf<Color>* GradientQuad::LerpTowards(System::ArrayOf<Color>* from, Color top, Color bottom, float t)
{
    auto* colours = System::ArrayOf<Color>::New(kVertexCount);
    for (int32_t i = 0; i < kVertexCount; ++i)
        (*colours)[i] = Color::Lerp((*Checked(from))[i], Target(i, top, bottom), t);
    return colours;
}

void GradientQuad::EaseMeshTowards(Mesh* mesh, Color top, Color bottom, float t)
{
    // Reads the mesh afresh on each call, so repeated calls compound: two calls with t = 0.5 cover
    // three quarters of the way.
    Checked(mesh)->SetColors(LerpTowards(mesh->GetColors(), top, bottom, t));
}

Mesh* GradientQuad::MeshOf(GameObject* setupOwner)
{
    CameraSetup* setup = ComponentOf<CameraSetup>(setupOwner);
    return ComponentOf<MeshFilter>(setup->quadObject)->get_mesh();
}

void CameraSetup::BuildBackground()
{
    // A 32-bit mask has bits 0 to 31, so a layer of 40 becomes 31 and -1 becomes 0 before the
    // shift below.
    backgroundLayer = Mathf::ClampInt(backgroundLayer, 0, kLastLayer);
    Camera* sceneCamera = GetComponentOfType<Camera>();
    // Without a camera on this object no quad is made, and quadMesh and quadObject keep their null
    // defaults.
    if (!Object::IsAlive(sceneCamera))
    {
        Debug::LogError(Texts::Managed(Texts::kMissingCameraText));
        return;
    }
    const int32_t layerBit = 1 << backgroundLayer;
    // Clearing depth alone keeps the gradient that the other camera has already drawn. For layer 7
    // the bit is 128: this camera loses it and the background camera gets only it, so neither
    // draws the other's objects.
    sceneCamera->set_clearFlags(CameraClearFlags::Depth);
    sceneCamera->set_cullingMask(sceneCamera->get_cullingMask() & ~layerBit);

    auto* cameraTypes = System::ArrayOf<System::Type*>::New(1);
    (*cameraTypes)[0] = TypeArgument<Camera>();
    auto* cameraObject = VortanNew<GameObject>(Texts::Managed(Texts::kBackgroundCameraName), cameraTypes);
    Camera* backgroundCamera = Checked(cameraObject->GetComponentOfType<Camera>());
    // Cameras with a lower depth draw first, which puts the gradient down before the scene.
    backgroundCamera->set_depth(sceneCamera->get_depth() - 1.0f);
    backgroundCamera->set_cullingMask(layerBit);

    Mesh* mesh = VortanNew<Mesh>();
    // The order is upper left, upper right, lower left, lower right. Target gives the top colour
    // to indices below 2 and kQuadIndices builds its triangles on the same order, so all three
    // must change together.
    auto* vertices = System::ArrayOf<Vector3>::New(GradientQuad::kVertexCount);
    (*vertices)[0] = Vector3(-kQuadHalfWidth, kQuadHalfHeight, kQuadDistance);
    (*vertices)[1] = Vector3(kQuadHalfWidth, kQuadHalfHeight, kQuadDistance);
    (*vertices)[2] = Vector3(-kQuadHalfWidth, -kQuadHalfHeight, kQuadDistance);
    (*vertices)[3] = Vector3(kQuadHalfWidth, -kQuadHalfHeight, kQuadDistance);
    mesh->SetVertices(vertices);
    auto* colours = System::ArrayOf<Color>::New(GradientQuad::kVertexCount);
    for (int32_t i = 0; i < GradientQuad::kVertexCount; ++i)
        (*colours)[i] = GradientQuad::Target(i, topColour, bottomColour);
    mesh->SetColors(colours);
    auto* indices = System::ArrayOf<int32_t>::New(kIndexCount);
    for (int32_t i = 0; i < kIndexCount; ++i)
        (*indices)[i] = kQuadIndices[i];
    mesh->SetTriangles(indices, 0);

    Material* material = VortanNew<Material>(quadShader);

    auto* quadTypes = System::ArrayOf<System::Type*>::New(2);
    (*quadTypes)[0] = TypeArgument<MeshFilter>();
    (*quadTypes)[1] = TypeArgument<MeshRenderer>();
    quadObject = VortanNew<GameObject>(Texts::Managed(Texts::kGradientQuadName), quadTypes);
    MeshFilter* filter = Checked(quadObject->GetComponentOfType<MeshFilter>());
    filter->set_mesh(mesh);
    // The filter's first read makes the mesh its own instance and draws that from then on; keeping
    // what it gives back leaves one mesh that this fade and the goals (who read it too) all recolour.
    quadMesh = filter->get_mesh();
    Checked(quadObject->GetComponentOfType<MeshRenderer>())->set_material(material);
    quadObject->set_layer(backgroundLayer);
}

void CameraSetup::FadeTo(Color target)
{
    // Vertex 0 is an upper one, so the fade starts from the top colour now on the mesh, even if it
    // interrupts another fade or follows a goal's recolour.
    topColour = (*Checked(Checked(quadMesh)->GetColors()))[0];
    fadeTarget = target;
    fadeProgress = 0.0f;
}

void CameraSetup::FadeStep()
{
    // While idle or finished this writes nothing, so recolours made by the goals stay on the mesh.
    if (fadeProgress >= 1.0f)
        return;
    fadeProgress += kFadeStepPerFrame;
    // topColour stays the fixed start of the whole fade, so progress 0.25 is a quarter of the way,
    // unlike the compounding ease of EaseMeshTowards.
    const Color top = Color::Lerp(topColour, fadeTarget, fadeProgress);
    auto* colours = System::ArrayOf<Color>::New(GradientQuad::kVertexCount);
    for (int32_t i = 0; i < GradientQuad::kVertexCount; ++i)
        (*colours)[i] = GradientQuad::Target(i, top, Color::Lerp(bottomColour, bottomColour, fadeProgress));
    Checked(quadMesh)->SetColors(colours);
}

Color CameraSetup::HexToColour(System::String* hex)
{
    // Six characters are required and further ones are ignored. FF8000 gives 1, 128 / 255 (about
    // 0.502) and 0, with alpha 1; a leading # fails in HexChannel because it is no digit.
    if (Checked(hex)->Length() < kHexTextLength)
        VortanRaiseArgumentOutOfRange("length", "Index and length must refer to a location within the string.");
    const char16_t* chars = hex->Chars();
    return Color(HexChannel(chars), HexChannel(chars + kHexDigitsPerChannel), HexChannel(chars + 2 * kHexDigitsPerChannel), 1.0f);
}
