/*
 * Draws the sky around a camera. RenderSkybox sets a world matrix centred on the camera and a
 * projection without a far limit, publishes the sun's light, then draws either a cube, one
 * material pass per face, or a finely split sphere. Vertex buffers are built on first use and kept
 * in one static record tied to the device that made them; device callbacks clear that record. Each
 * draw applies a material pass first and hands the channels it returns to the draw call.
 */
#include "Runtime/GI/SkyboxRendering.h"

#include "Runtime/Cameras/CameraSkyboxOverride.h"
#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Cameras/Camera.h"
#include "Runtime/Cameras/CameraSkyboxOverride.h"
#include "Runtime/GfxDevice/DeviceMatrixState.h"
#include "Runtime/Cameras/NodeLightingWriters.h"
#include "Runtime/Foundation/Containers/EngineCallbackTable.h"
#include "Runtime/Foundation/Math/SphericalHarmonicsL2.h"
#include "Runtime/Foundation/Plugins/GraphicsPluginInterface.h"
#include "Runtime/Foundation/Startup/InitCleanup.h"
#include "Runtime/GI/ForwardLights.h"
#include "Runtime/GI/ReflectionProbeCapture.h"
#include "Runtime/GI/RenderSettings.h"
#include "Runtime/GI/SharedLightData.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/ParsedShader.h"
#include "Runtime/Materials/ShadeFormPass.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Materials/ShaderPassContext.h"
#include "Runtime/Materials/ShaderTags.h"
#include "Runtime/Meshes/MeshVertexFormat.h"

namespace
{
constexpr uint32_t kQuadChannelMask = 13; // position, colour, first texture coordinate
constexpr uint32_t kWhiteVertexColor = 0xFFFFFFFF;
constexpr int kQuadVertexCount = kSkyboxFaceCount * kSkyboxVerticesPerFace;
constexpr int kDynamicBufferUsage = 1;
constexpr int kStaticBufferUsage = 0;
constexpr float kSkyScaleOfFar = 10.0f;
constexpr float kSkyNearFraction = 0.01f;
// With these, a point at distance d in a perspective view gets depth 0.999999 - 1.999999 x near /
// d: -1 at the near plane and just under 1 at great distance, so geometry beyond the far plane is
// not clipped.
constexpr float kInfiniteDepthScale = -0.999999f;
constexpr float kInfiniteDepthOffset = -1.999999f;
constexpr int kUniformSplits = 3;
constexpr float kHorizonBands[] = {0.5f, 0.25f};

struct QuadVertex
{
    float position[3];
    uint32_t color;
    float uv[2];
};
static_assert(sizeof(QuadVertex) == kSkyboxQuadVertexSize, "quad vertices are 24 bytes");

struct SphereVertex
{
    float position[3];
    uint32_t color;
    float uv[3];
};
static_assert(sizeof(SphereVertex) == kSkyboxSphereVertexSize, "sphere vertices are 28 bytes");

// The row is the face number and also the pass that draws it: +z, -z, +x, -x, +y, -y. Corner i of
// each row takes entry i of kCornerUVs, so both tables must keep the same corner order.
constexpr float kFaceCorners[kSkyboxFaceCount][4][3] = {
    {{-1, 1, 1}, {1, 1, 1}, {1, -1, 1}, {-1, -1, 1}},
    {{1, 1, -1}, {-1, 1, -1}, {-1, -1, -1}, {1, -1, -1}},
    {{1, 1, 1}, {1, 1, -1}, {1, -1, -1}, {1, -1, 1}},
    {{-1, 1, -1}, {-1, 1, 1}, {-1, -1, 1}, {-1, -1, -1}},
    {{-1, 1, -1}, {1, 1, -1}, {1, 1, 1}, {-1, 1, 1}},
    {{-1, -1, 1}, {1, -1, 1}, {1, -1, -1}, {-1, -1, -1}},
};
constexpr float kCornerUVs[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
// Triangles (1, 2, 3) and (1, 3, 4) of each face.
constexpr int kFaceTriangleCorners[kSkyboxVerticesPerFace] = {0, 1, 2, 0, 2, 3};

StaticMeshVertexFormat s_QuadFormat;
const bool s_QuadFormatRegistered = StaticMeshVertexFormat::Register(s_QuadFormat, kQuadChannelMask);

// The pointers are plain: overwriting this record deletes nothing. sphereVertexCount stays 0 until
// the sphere buffer has been filled.
struct SkyboxBuffers
{
    GfxDevice* device = nullptr;
    GfxBuffer* quads = nullptr;
    GfxBuffer* sphere = nullptr;
    uint32_t sphereVertexCount = 0;
    VertexDeclaration* sphereDeclaration = nullptr;
};
SkyboxBuffers s_Buffers;

// The buffers of a device that went away are gone with it; a new device starts without.
void ForgetSkyboxBuffers()
{
    s_Buffers = SkyboxBuffers{};
}

void OnDeviceEvent(int32_t eventType)
{
    if (eventType == kGfxDeviceEventShutdown)
        ReleaseSkyboxBuffers();
}

const InitCleanupRegistrar s_DeviceHooks(
    [](void*) {
        EngineCallbackTable& callbacks = EngineCallbackTable::Instance();
        callbacks.beforeGfxDeviceCreationCallbacks().Register(&ForgetSkyboxBuffers, nullptr, nullptr);
        callbacks.gfxDeviceEventCallbacks().Register(&OnDeviceEvent, nullptr, nullptr);
    },
    [](void*) {
        EngineCallbackTable& callbacks = EngineCallbackTable::Instance();
        callbacks.beforeGfxDeviceCreationCallbacks().Unregister(&ForgetSkyboxBuffers, nullptr);
        callbacks.gfxDeviceEventCallbacks().Unregister(&OnDeviceEvent, nullptr);
        ReleaseSkyboxBuffers();
    },
    0);

// The buffers when they were made by this device; forgotten otherwise.
SkyboxBuffers& BuffersFor(GfxDevice& device)
{
    // The address alone tells devices apart. A new device could land at the old address, which is
    // why the callback before device creation clears the record as well.
    if (s_Buffers.device != &device)
        ForgetSkyboxBuffers();
    s_Buffers.device = &device;
    return s_Buffers;
}

GfxBuffer* QuadBuffer(GfxDevice& device)
{
    SkyboxBuffers& buffers = BuffersFor(device);
    if (buffers.quads != nullptr)
        return buffers.quads;
    QuadVertex vertices[kQuadVertexCount];
    for (int face = 0; face < kSkyboxFaceCount; ++face)
    {
        for (int v = 0; v < kSkyboxVerticesPerFace; ++v)
        {
            const int corner = kFaceTriangleCorners[v];
            QuadVertex& out = vertices[face * kSkyboxVerticesPerFace + v];
            std::memcpy(out.position, kFaceCorners[face][corner], sizeof(out.position));
            out.color = kWhiteVertexColor;
            out.uv[0] = kCornerUVs[corner][0];
            out.uv[1] = kCornerUVs[corner][1];
        }
    }
    // A failed creation leaves the pointer null, so the next draw tries again.
    buffers.quads = device.CreateVertexBuffer();
    if (buffers.quads != nullptr)
        device.UpdateBuffer(buffers.quads, kDynamicBufferUsage, 0, sizeof(vertices), vertices, 0);
    return buffers.quads;
}

GfxBuffer* SphereBuffer(GfxDevice& device)
{
    SkyboxBuffers& buffers = BuffersFor(device);
    if (buffers.sphere != nullptr)
        return buffers.sphere;
    const std::vector<Vector3f> directions = BuildSkyboxSphereVertices();
    std::vector<SphereVertex> vertices(directions.size());
    for (size_t i = 0; i < directions.size(); ++i)
    {
        const Vector3f& d = directions[i];
        // The vertices are unit directions from the centre, so the position serves as the
        // three-component texture coordinate too.
        vertices[i] = SphereVertex{{d.x, d.y, d.z}, kWhiteVertexColor, {d.x, d.y, d.z}};
    }
    buffers.sphere = device.CreateVertexBuffer();
    if (buffers.sphere == nullptr)
        return nullptr;
    device.UpdateBuffer(buffers.sphere, kStaticBufferUsage, 0, vertices.size() * sizeof(SphereVertex), vertices.data(), 0);
    buffers.sphereVertexCount = uint32_t(vertices.size());
    return buffers.sphere;
}

VertexDeclaration* QuadDeclaration()
{
    (void)s_QuadFormatRegistered;
    // The format is resolved on first need. If it is still missing, the null result makes
    // DrawTriangles skip the draw.
    if (s_QuadFormat.format == nullptr)
        StaticMeshVertexFormat::ResolveAll();
    return s_QuadFormat.format != nullptr ? s_QuadFormat.format->GetVertexDeclaration(kQuadChannelMask, nullptr) : nullptr;
}

VertexDeclaration* SphereDeclaration(SkyboxBuffers& buffers)
{
    if (buffers.sphereDeclaration != nullptr)
        return buffers.sphereDeclaration;
    ChannelFormatDimension formats[kVertexChannelCount];
    std::copy(kDefaultChannelFormats, kDefaultChannelFormats + kVertexChannelCount, formats);
    // Makes the layout match SphereVertex: 12 bytes of position, 4 of colour and 12 of texture
    // coordinate make up the 28 byte stride.
    formats[static_cast<int>(VertexChannel::TexCoord0)].dimension = 3;
    ChannelInfo layout[kVertexChannelCount] = {};
    BuildSingleStreamChannelLayout(kQuadChannelMask, formats, layout);
    buffers.sphereDeclaration = GetMeshVertexFormatManager().GetMeshVertexFormat(layout)->GetVertexDeclaration(kQuadChannelMask, nullptr);
    return buffers.sphereDeclaration;
}

void DrawTriangles(GfxDevice& device, GfxBuffer* buffer, uint32_t stride, VertexDeclaration* declaration, const int32_t* channels,
                   uint32_t firstVertex, uint32_t vertexCount)
{
    // A missing piece skips the draw quietly, be it the buffer, the declaration or the channels
    // from SetPass.
    if (buffer == nullptr || declaration == nullptr || channels == nullptr)
        return;
    ChannelAssigns assigns;
    assigns.channelMask = uint32_t(*channels);
    const VertexStreamSource stream{buffer, stride};
    DrawBuffersRange range{};
    range.topology = kPrimitiveTriangles;
    range.firstVertex = firstVertex;
    range.vertexCount = vertexCount;
    device.DrawBuffers(nullptr, &stream, 1, &range, 1, declaration, assigns);
}

ShadeForm::SubShader* ActiveSubShader(const Material& material)
{
    const Shader* shader = material.GetShader();
    const ShadeForm::ParsedShader* form = shader != nullptr ? shader->GetRuntimeForm() : nullptr;
    return form != nullptr ? form->GetActiveSubShader() : nullptr;
}

// Normalising moves the midpoint back onto the unit sphere: between (0, 1, 0) and (1, 0, 0) the
// plain midpoint is 0.707 long, and the result is (0.707, 0.707, 0).
Vector3f Midpoint(const Vector3f& a, const Vector3f& b)
{
    return NormalizeSafe((a + b) * 0.5f);
}

void Emit(std::vector<Vector3f>& out, const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    out.push_back(a);
    out.push_back(b);
    out.push_back(c);
}

// Cuts each triangle at its edge midpoints into three corner triangles and a middle one, all wound
// like the original. Neighbours compute the same midpoint on a shared edge, so no cracks open.
std::vector<Vector3f> SplitUniformly(const std::vector<Vector3f>& in)
{
    std::vector<Vector3f> out;
    out.reserve(in.size() * 4);
    for (size_t i = 0; i + 2 < in.size(); i += 3)
    {
        const Vector3f &a = in[i], &b = in[i + 1], &c = in[i + 2];
        const Vector3f ab = Midpoint(a, b), bc = Midpoint(b, c), ac = Midpoint(a, c);
        Emit(out, a, ab, ac);
        Emit(out, ab, b, bc);
        Emit(out, bc, ac, ab);
        Emit(out, c, ac, bc);
    }
    return out;
}

// Triangles reaching above the band stay; the others lose the corner at their odd height.
std::vector<Vector3f> SplitNearHorizon(const std::vector<Vector3f>& in, float band)
{
    std::vector<Vector3f> out;
    out.reserve(in.size() * 3);
    for (size_t i = 0; i + 2 < in.size(); i += 3)
    {
        const Vector3f v[3] = {in[i], in[i + 1], in[i + 2]};
        // Absolute heights treat both hemispheres alike. A triangle whose highest corner lies
        // exactly on the band is still split.
        if (std::max({std::fabs(v[0].y), std::fabs(v[1].y), std::fabs(v[2].y)}) > band)
        {
            Emit(out, v[0], v[1], v[2]);
            continue;
        }
        // Finds the edge closest to level and takes the corner opposite it as apex; a tie for the
        // smallest difference picks corner 1. Heights 0, 0 and 0.2 give dab 0, dbc 0.2 and dac
        // 0.2, so the apex is corner 2 and the level edge stays whole.
        const float dab = std::fabs(v[1].y - v[0].y), dbc = std::fabs(v[1].y - v[2].y), dac = std::fabs(v[2].y - v[0].y);
        int apex = 1;
        if (dab < dbc && dab < dac)
            apex = 2;
        else if (dab > dbc && dbc < dac)
            apex = 0;
        const Vector3f& top = v[apex];
        const Vector3f& r = v[(apex + 1) % 3];
        const Vector3f& s = v[(apex + 2) % 3];
        const Vector3f m1 = Midpoint(top, r), m2 = Midpoint(top, s);
        Emit(out, top, m1, m2);
        // Cutting off the apex leaves a four-sided piece, which is divided along its shorter
        // diagonal. Either way one triangle becomes three, with the winding kept.
        if (SqrMagnitude(m2 - r) > SqrMagnitude(m1 - s))
        {
            Emit(out, m1, r, s);
            Emit(out, m2, m1, s);
        }
        else
        {
            Emit(out, m2, m1, r);
            Emit(out, m2, r, s);
        }
    }
    return out;
}
} // namespace

// Starts from an octahedron of 8 triangles. Three uniform splits give 8 x 64 = 512 triangles, or
// 1536 vertices; the bands then add more near the horizon. The wider band runs first, so the
// triangles closest to the horizon are split twice.
std::vector<Vector3f> BuildSkyboxSphereVertices()
{
    const Vector3f up(0, 1, 0), down(0, -1, 0), px(1, 0, 0), nx(-1, 0, 0), pz(0, 0, 1), nz(0, 0, -1);
    std::vector<Vector3f> vertices = {up, nz, px, up, px, pz, up, pz, nx, up, nx, nz,
                                      down, px, nz, down, pz, px, down, nx, pz, down, nz, nx};
    for (int i = 0; i < kUniformSplits; ++i)
        vertices = SplitUniformly(vertices);
    for (float band : kHorizonBands)
        vertices = SplitNearHorizon(vertices, band);
    return vertices;
}

void ReleaseSkyboxBuffers()
{
    // GetGfxDevice is called only once a device is known to be present, hence the order of the
    // checks. Buffers of another device are not deleted, just forgotten. A second call finds no
    // recorded device and deletes nothing.
    if (s_Buffers.device != nullptr && IsGfxDevicePresent() && &GetGfxDevice() == s_Buffers.device)
    {
        if (s_Buffers.quads != nullptr)
            s_Buffers.device->DeleteBuffer(s_Buffers.quads);
        if (s_Buffers.sphere != nullptr)
            s_Buffers.device->DeleteBuffer(s_Buffers.sphere);
    }
    ForgetSkyboxBuffers();
}

const GfxDevice* GetSkyboxBuffersDevice()
{
    return s_Buffers.quads != nullptr || s_Buffers.sphere != nullptr ? s_Buffers.device : nullptr;
}

// Sets what sky shaders read as the main light. Without a sun the direction is (0, 0, -1) and the
// colour zero. The colour comes from m_RenderData, so it is only as fresh as the sun's last
// Precalc.
void SetSkyboxLightingProperties(ShaderPassContext& passContext)
{
    GfxDevice& device = GetGfxDevice();
    Vector3f direction(0, 0, -1);
    Vector4f color(0, 0, 0, 0);
    const RenderSettings* settings = GetRenderSettings();
    if (const SharedLightData* sun = settings != nullptr ? settings->GetSun() : nullptr)
    {
        // Points towards the light, against its forward axis; an unrotated sun gives the same (0,
        // 0, -1) as the fallback.
        direction = sun->m_LocalToWorld.MultiplyVector3(Vector3f(0, 0, -1));
        if (!IsRenderingReflectionProbe())
            color = sun->m_RenderData.color;
    }
    int index = -1;
    if (FindBuiltinVector("_WorldSpaceLightPos0", &index))
        device.SetBuiltinVector(index, Vector4f(direction, 0.0f));
    if (FindBuiltinVector("_LightColor0", &index))
        device.SetBuiltinVector(index, color);
    // The sky gets no vertex lights and zero ambient harmonics, so that values left by earlier
    // draws do not tint it.
    SetupVertexLitLights(0, nullptr, passContext);
    DynamicPropertySheet sheet(MemoryLabel::TempAlloc);
    SphericalHarmonicsL2 zero;
    zero.SetZero();
    ApplySHToSheet(sheet, zero);
    sheet.ApplyBuiltinParameters(device);
}

void DrawSkyboxFace(Material& material, int face, ShaderPassContext& passContext)
{
    ShadeForm::SubShader* subShader = ActiveSubShader(material);
    // The face number doubles as pass index, so it must fit both the subshader's passes and the
    // cube's quads. Everything is checked before SetPass changes state.
    if (subShader == nullptr || face < 0 || face >= subShader->GetPassCount() || face >= kSkyboxFaceCount ||
        !material.CheckPassAllowed(face))
        return;
    GfxDevice& device = GetGfxDevice();
    const int32_t* channels = material.SetPass(face, passContext);
    DrawTriangles(device, QuadBuffer(device), kSkyboxQuadVertexSize, QuadDeclaration(), channels,
                  uint32_t(face * kSkyboxVerticesPerFace), kSkyboxVerticesPerFace);
}

void DrawSkyboxSphere(Material& material, ShaderPassContext& passContext)
{
    ShadeForm::SubShader* subShader = ActiveSubShader(material);
    if (subShader == nullptr)
        return;
    GfxDevice& device = GetGfxDevice();
    // Must run before s_Buffers is read below: it ties the record to this device and fills in the
    // vertex count.
    GfxBuffer* sphere = SphereBuffer(device);
    for (int pass = 0; pass < subShader->GetPassCount(); ++pass)
    {
        const int lightMode = ParseLightMode(subShader->GetPass(pass)->m_Tags).lightMode;
        // Passes with other light modes draw no sky. Each accepted pass draws the whole sphere.
        if (lightMode != kShaderLightModeAlways && lightMode != kShaderLightModeVertex && lightMode != kShaderLightModeForwardBase)
            continue;
        if (!material.CheckPassAllowed(pass))
            continue;
        const int32_t* channels = material.SetPass(pass, passContext);
        DrawTriangles(device, sphere, kSkyboxSphereVertexSize, SphereDeclaration(s_Buffers), channels, 0, s_Buffers.sphereVertexCount);
    }
}

void RenderSkybox(Material* material, const Camera& camera, ShaderPassContext& passContext)
{
    if (material == nullptr || !IsGfxDevicePresent())
        return;
    GfxDevice& device = GetGfxDevice();
    DeviceMatrixStateSaver saved(device);
    const Vector3f position = camera.GetPosition();
    // No head-mounted device exists here, so the stereo scaling never applies.
    Matrix4x4f world;
    // The geometry sits well outside the far plane: far 1000 gives a scale of 10000. Centred on
    // the camera, it shows no parallax as the camera moves.
    const float scale = camera.GetFar() * kSkyScaleOfFar;
    world.SetScale(Vector3f(scale, scale, scale));
    world.SetPosition(position);
    Matrix4x4f projection = Matrix4x4f::identity;
    const float nearPlane = camera.GetNear() * kSkyNearFraction;
    if (!camera.GetOrthographic())
        projection.SetPerspective(camera.GetFieldOfView(), camera.GetAspect(), nearPlane, camera.GetFar());
    // These three entries must follow SetPerspective, which would otherwise overwrite them with a
    // depth range ending at the far plane.
    projection.Get(2, 2) = kInfiniteDepthScale;
    projection.Get(2, 3) = kInfiniteDepthOffset * nearPlane;
    projection.Get(3, 2) = -1.0f;
    device.SetProjectionMatrix(projection);
    device.SetWorldMatrix(world);
    SetSkyboxLightingProperties(passContext);
    // Exactly kSkyboxFaceCount passes mean one pass per cube face; a material with another count
    // is drawn as a sphere.
    if (material->GetPassCount() == kSkyboxFaceCount)
    {
        for (int face = 0; face < kSkyboxFaceCount; ++face)
            DrawSkyboxFace(*material, face, passContext);
    }
    else
        DrawSkyboxSphere(*material, passContext);
}

Material* GetCustomSkyboxMaterial(const CameraSkyboxOverride* sky)
{
    // Null is a valid answer: RenderSkybox draws nothing for it.
    return sky != nullptr ? sky->GetMaterial() : nullptr;
}
