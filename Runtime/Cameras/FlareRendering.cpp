// Lens flares drawn after a camera's scene: one geometry job per visible flare writes a quad per
// element along the line from the light through the screen centre, drawn in view space with the
// lens-flare material, one texture at a time.
#include <algorithm>
#include <cmath>
#include <new>

#include "Runtime/Cameras/Camera.h"
#include "Runtime/Cameras/CameraCulling.h"
#include "Runtime/Cameras/FlareManager.h"
#include "Runtime/Cameras/LightEffectMaterials.h"
#include "Runtime/Foundation/Curves/ActiveColorSpace.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Cameras/CameraRegistry.h"
#include "Runtime/GI/RenderSettings.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GeometryJobs.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/ShaderPassContext.h"
#include "Runtime/Meshes/LineVertexFormat.h"
#include "Runtime/Meshes/MeshVertexFormat.h"
#include "Runtime/Textures/Texture.h"

namespace
{
constexpr int kVerticesPerElement = 4;
// Turns an element's size into half the quad's width per unit of depth: size 50 at depth 10 gives
// 50 * 0.01 * 10 = 5 units to each side of the centre.
constexpr float kElementSizeScale = 0.01f;
constexpr float kRotatedAxisScale = 1.4f;
// Below this length the flare sits at the screen centre and has no usable direction; dividing by
// it would give huge or undefined axes.
constexpr float kShortestScreenDirection = 1e-5f;
constexpr int kLayoutMixed = 1;
constexpr int kMixedLargeImages = 3; // layout 1's images without a left inset

// Written straight into the dynamic vertex buffer, so the order of the fields matters as well as
// the size: two swapped fields would pass the size check and still draw wrongly.
struct FlareVertex
{
    Vector3f position;
    ColorRGBA32 color;
    float u, v;
};
static_assert(sizeof(FlareVertex) == kLineVertexStride, "flares draw with the line vertex layout");

// What one flare's geometry job reads (in TempJobAlloc memory with its elements behind the array).
struct FlareGeometryData
{
    Matrix4x4f worldToCamera;
    Matrix4x4f cameraToWorld;
    float brightness; // the flare's own times the camera's
    ColorRGBAf color;
    int32_t textureLayout;
    float fogDensity; // 0 without fog
    // How far out a directional flare is placed, against the light's direction, so that it has a
    // depth like any other flare.
    float twiceFarClip;
    bool directional;
    bool useFog;
    bool worldSpace;
    bool linearSpace;
    Vector3f position; // or direction
    // Pulls the sampled rectangle in from the cell's edges, so that filtering does not mix in the
    // neighbouring images.
    float halfTexelWidth, halfTexelHeight;
    int32_t elementCount;
    const FlareElement* elements;
};

uint8_t PackUnit(float value)
{
    return static_cast<uint8_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
}

// Rounds to eight bits first and converts the rounded values, so linear colours come from the same
// 256 steps as gamma ones. Alpha is coverage, not colour, and stays unconverted.
ColorRGBA32 PackElementColor(const ColorRGBAf& color, bool linearSpace)
{
    ColorRGBA32 packed(PackUnit(color.r), PackUnit(color.g), PackUnit(color.b), PackUnit(color.a));
    if (linearSpace)
    {
        packed = ColorRGBA32(PackUnit(GammaToLinearSpace(packed.r / 255.0f)), PackUnit(GammaToLinearSpace(packed.g / 255.0f)),
                             PackUnit(GammaToLinearSpace(packed.b / 255.0f)), packed.a);
    }
    return packed;
}

ColorRGBAf Multiply(const ColorRGBAf& a, const ColorRGBAf& b)
{
    return ColorRGBAf(a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a);
}

ColorRGBAf Scale(const ColorRGBAf& a, float s)
{
    return ColorRGBAf(a.r * s, a.g * s, a.b * s, a.a * s);
}

// Writes elementCount * 4 vertices on both paths, since the chunk is requested with that size and
// drawn whole; a vertex left out would hold whatever the buffer had before.
void WriteFlareGeometry(const FlareGeometryData& data, FlareVertex* out)
{
    // 1. The flare in view space; its depth and its direction on the screen plane.
    const Vector3f p = data.directional ? data.worldToCamera.MultiplyVector3(data.position * -data.twiceFarClip)
                                        : data.worldToCamera.MultiplyPoint3(data.position);
    // View space looks down negative z, so the depth in front of the camera is -z.
    const float d = -p.z;
    const int vertexCount = data.elementCount * kVerticesPerElement;
    // This check also guards the divisions by d that follow.
    if (d <= 0.0f)
    {
        // Behind the camera: nothing to place, the quads collapse.
        std::fill(out, out + vertexCount, FlareVertex{Vector3f::zero, ColorRGBA32(0, 0, 0, 0), 0.0f, 0.0f});
        return;
    }
    // Offsets per unit of depth: a flare at (2, 0, -10) gives px = 0.2. The unit direction (sx,
    // sy) points from the screen centre to the light and falls back to the x axis at the centre
    // itself.
    const float px = p.x / d, py = p.y / d;
    const float length = std::sqrt(px * px + py * py);
    const float sx = length < kShortestScreenDirection ? 1.0f : px / length;
    const float sy = length < kShortestScreenDirection ? 0.0f : py / length;

    // 2. Fog thins the flare with the distance.
    float brightness = data.brightness;
    // Exponential fog: density 0.01 at depth 100 leaves exp(-1), about 0.37 of the brightness. A
    // directional flare is fogged by its placed depth, which can reach twice the far plane.
    if (data.fogDensity > 0.0f && data.useFog)
        brightness *= std::exp(-data.fogDensity * d);
    // Element colours are scaled as gamma values, so the brightness is brought to gamma too; the
    // zoom size below uses the unconverted brightness.
    const float g = LinearToGammaSpace(brightness);

    // 3. One quad per element.
    for (int e = 0; e < data.elementCount; ++e)
    {
        const FlareElement& element = data.elements[e];
        const Rectf cell = GetFlareImageRect(data.textureLayout, element.imageIndex);
        // Images 0 to 2 of layout 1 start at the texture's left edge, with no neighbour on that
        // side to bleed in; the small images to their right do have one.
        const bool leftInset = !(data.textureLayout == kLayoutMixed && element.imageIndex < kMixedLargeImages);
        const float left = cell.x + (leftInset ? data.halfTexelWidth : 0.0f);
        const float right = cell.x + cell.width - data.halfTexelWidth;
        const float top = cell.y + data.halfTexelHeight;
        const float bottom = cell.y + cell.height - data.halfTexelHeight;
        // Cells are measured from the top and v from the bottom, so the rows flip: a cell from 0.5
        // to 0.75 spans v 0.25 to 0.5 before the inset.
        const float u0 = left, u1 = right, v0 = 1.0f - bottom, v1 = 1.0f - top;

        // The factor d cancels the perspective divide, which keeps an element equally large on
        // screen at any light distance. A zooming element also shrinks as the flare fades.
        const float size = d * element.size * (element.zoom != 0 ? brightness * kElementSizeScale : kElementSizeScale);
        Vector3f ax(size, 0.0f, 0.0f), ay(0.0f, size, 0.0f);
        if (element.rotate != 0)
        {
            // The quad's x axis turns to follow the line from the screen centre to the light, and
            // its y axis is that direction turned by a quarter.
            const float r = kRotatedAxisScale * size;
            ax = Vector3f(sx * r, sy * r, 0.0f);
            ay = Vector3f(-sy * r, sx * r, 0.0f);
        }
        // An element that uses the light's colour without the fade flag keeps its full colour
        // while the flare dims; the other combinations scale with g, alpha included.
        const ColorRGBAf color = element.useLightColor != 0 ? Scale(Multiply(element.color, data.color), element.fade != 0 ? g : 1.0f)
                                                            : Scale(element.color, g);
        const ColorRGBA32 packed = PackElementColor(color, data.linearSpace);
        // Position 0 at the light, 1 at the screen centre.
        const float along = 1.0f - element.position;
        // With the light 4 units right of the centre, position 0 gives x = 4, position 1 gives 0
        // and position 2 gives -4, mirrored across the centre. The whole flare lies in one plane
        // at depth d.
        const Vector3f centre(px * d * along, py * d * along, -d);
        // The corner order has to match the us and vs arrays: lower left, upper left, upper right,
        // lower right.
        const Vector3f corners[kVerticesPerElement] = {centre - ax - ay, centre - ax + ay, centre + ax + ay, centre + ax - ay};
        const float us[kVerticesPerElement] = {u0, u0, u1, u1};
        const float vs[kVerticesPerElement] = {v0, v1, v1, v0};
        for (int k = 0; k < kVerticesPerElement; ++k)
        {
            // With a stereo camera the device keeps its own view matrix, so the corners go back to
            // world space here.
            const Vector3f position = data.worldSpace ? data.cameraToWorld.MultiplyPoint3(corners[k]) : corners[k];
            *out++ = FlareVertex{position, packed, us[k], vs[k]};
        }
    }
}

void FlareGeometryJob(void* jobData)
{
    DynamicVBOGeometryJob* job = static_cast<DynamicVBOGeometryJob*>(jobData);
    // job->reserved is the job's index in its set, so stepping back by it reaches the first job
    // and, from there, the header. RenderFlares schedules sets of one job, with index 0.
    const DynamicVBOGeometryJobsHeader* header = DynamicVBOGeometryJobsHeader::FromJobs(job - job->reserved);
    const FlareGeometryData& data = static_cast<const FlareGeometryData*>(header->userData)[job->reserved];
    if (job->vertexData != nullptr)
        WriteFlareGeometry(data, static_cast<FlareVertex*>(job->vertexData));
}

void FreeFlareJobs(void* header)
{
    // Header, job, data and copied elements are one allocation, so this single call releases them
    // all.
    TAVIX_FREE(MemoryLabel::TempJobAlloc, header);
}

struct CollectedFlare
{
    size_t slot;
    float brightness;
    FlareAssetData asset;
};
} // namespace

void FlareManager::RenderFlares(const Matrix4x4f& worldToCamera, ShaderPassContext& passContext)
{
    const CameraRegistry* registry = GetCameraRegistry();
    Camera* camera = registry != nullptr ? registry->GetCurrentCamera() : nullptr;
    Material* material = GetLensFlareMaterial();
    MeshVertexFormat* format = GetLineVertexFormat().format;
    if (camera == nullptr || material == nullptr || format == nullptr || !IsGfxDevicePresent())
        return;
    // Comes before the brightness is read, because it both advances the fade and fits the camera's
    // array to the current slot count.
    UpdateBrightness();
    const auto found = m_Cameras.find(camera->GetInstanceID());
    const FlareAssetResolver resolve = GetFlareAssetResolver();
    if (found == m_Cameras.end() || resolve == nullptr)
        return;
    const dynamic_array<float>& cameraBrightness = found->second;

    // The visible flares whose asset and texture resolve.
    dynamic_array<CollectedFlare> collected(MemoryLabel::TempAlloc);
    for (size_t i = 0; i < m_Slots.size() && i < cameraBrightness.size(); ++i)
    {
        const FlareSlot& slot = m_Slots[i];
        // A flare that has left the view is still collected until its brightness has faded down to
        // 0.
        if (!slot.active || cameraBrightness[i] <= 0.0f)
            continue;
        FlareAssetData asset;
        if (!resolve(slot.flare, asset) || asset.texture == nullptr || asset.elementCount <= 0 || asset.elements == nullptr)
            continue;
        collected.push_back(CollectedFlare{i, cameraBrightness[i], asset});
    }
    if (collected.empty())
        return;

    // One geometry job per flare (a job set of its own, so each flare's chunk is drawn whole), the
    // elements copied behind the job data.
    Matrix4x4f cameraToWorld;
    Matrix4x4f::InvertAffine(worldToCamera, cameraToWorld);
    const RenderSettings* settings = GetRenderSettings();
    const float fogDensity = settings != nullptr && settings->m_Fog ? settings->m_FogDensity : 0.0f;
    const bool worldSpace = camera->GetStereoEnabled();
    const bool linearSpace = GetActiveColorSpace() == kLinearColorSpace;
    GfxDevice& device = GetGfxDevice();
    dynamic_array<DynamicVBOChunkHandle> chunks(MemoryLabel::TempAlloc);
    // Sized once before the loop: the scheduling call gets a pointer to each handle, and growing
    // the array would move them.
    chunks.resize_initialized(collected.size(), DynamicVBOChunkHandle{});
    for (size_t i = 0; i < collected.size(); ++i)
    {
        const CollectedFlare& flare = collected[i];
        const FlareSlot& slot = m_Slots[flare.slot];
        // One block laid out as header, job, data, elements; the casts below step through it in
        // this order.
        const size_t bytes = sizeof(DynamicVBOGeometryJobsHeader) + sizeof(DynamicVBOGeometryJob) + sizeof(FlareGeometryData) +
                             sizeof(FlareElement) * size_t(flare.asset.elementCount);
        uint8_t* block = static_cast<uint8_t*>(TAVIX_MALLOC(MemoryLabel::TempJobAlloc, bytes));
        if (block == nullptr)
            continue;
        DynamicVBOGeometryJobsHeader* header = new (block) DynamicVBOGeometryJobsHeader{};
        DynamicVBOGeometryJob* job = header->GetJobs();
        FlareGeometryData* data = reinterpret_cast<FlareGeometryData*>(job + 1);
        FlareElement* elements = reinterpret_cast<FlareElement*>(data + 1);
        // The asset owns its elements, so the job reads a copy that does not depend on the asset
        // any more.
        std::copy(flare.asset.elements, flare.asset.elements + flare.asset.elementCount, elements);
        const Vector2f texel = flare.asset.texture->GetTexelSize();
        new (data) FlareGeometryData{worldToCamera, cameraToWorld, slot.brightness * flare.brightness, slot.color,
                                     flare.asset.textureLayout, fogDensity, 2.0f * camera->GetFar(), slot.directional,
                                     flare.asset.useFog, worldSpace, linearSpace, slot.position, 0.5f * std::fabs(texel.x),
                                     0.5f * std::fabs(texel.y), flare.asset.elementCount, elements};
        *job = DynamicVBOGeometryJob{nullptr, nullptr, uint32_t(flare.asset.elementCount * kVerticesPerElement), 0, kLineVertexStride, 0};
        // Set before scheduling, since the job finds its data through the header.
        header->userData = data;
        header->fence = device.GetGeometryJobFences().Allocate();
        // Kept in a local because the block may already be freed by FreeFlareJobs once the job is
        // scheduled; the header must not be read after that.
        const uint32_t fence = header->fence;
        device.ScheduleDynamicVBOGeometryJobs(&FlareGeometryJob, &FreeFlareJobs, job, 1, kPrimitiveQuads, &chunks[i]);
        device.EndGeometryJob(fence);
    }

    // 4. View space, one texture at a time.
    const Matrix4x4f savedView = device.GetViewMatrix();
    const Matrix4x4f savedWorld = device.GetWorldMatrix();
    // The vertices are already in view space unless stereo is on, so a view matrix would move them
    // twice.
    if (!worldSpace)
        device.SetViewMatrix(Matrix4x4f::identity);
    device.SetWorldMatrix(Matrix4x4f::identity);
    static const FastPropertyName flareTexture = ShaderPropertyID("_FlareTexture");
    for (size_t i = 0; i < collected.size(); ++i)
    {
        // All flares share one material, so the texture has to be set before SetPass applies it
        // for this draw.
        material->SetTexture(flareTexture, collected[i].asset.texture);
        if (const int32_t* channelMask = material->SetPass(0, passContext))
        {
            ChannelAssigns channels;
            channels.channelMask = uint32_t(*channelMask);
            device.GetDynamicVBO().DrawChunk(chunks[i], channels, format->GetAvailableChannels(),
                                             format->GetVertexDeclaration(channels.channelMask, nullptr), nullptr, 0);
        }
    }
    // The shared material outlives this render and should not keep pointing at a texture that may
    // be destroyed.
    material->SetTexture(flareTexture, nullptr);
    device.SetViewMatrix(savedView);
    device.SetWorldMatrix(savedWorld);
}
