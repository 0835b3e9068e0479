#include "Runtime/Cameras/HaloRendering.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "Runtime/Cameras/Camera.h"
#include "Runtime/Cameras/CameraCulling.h"
#include "Runtime/Cameras/LightEffectMaterials.h"
#include "Runtime/Foundation/Curves/ActiveColorSpace.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Cameras/CameraRegistry.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GeometryJobs.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/ShaderPassContext.h"
#include "Runtime/Meshes/LineVertexFormat.h"
#include "Runtime/Meshes/MeshVertexFormat.h"

namespace
{
// The centre sits a third of the radius towards the camera, so the disc pokes out of what it lights.
constexpr float kCentreLift = 0.333f;
// A halo closer than twice its radius fades out towards its near side.
constexpr float kFadeStartRadii = 2.0f;

struct HaloVertex
{
    Vector3f position;
    ColorRGBA32 color;
    float u, v;
};
static_assert(sizeof(HaloVertex) == kLineVertexStride, "halos draw with the line vertex layout");

// The ring around the centre in strip order, as (x, y) offsets in radii and texture coordinates.
constexpr float kRing[9][4] = {
    {-1, 0, 0, 0.5f}, {-1, -1, 0, 0}, {0, -1, 0.5f, 0}, {1, -1, 1, 0}, {1, 0, 1, 0.5f},
    {1, 1, 1, 1},     {0, 1, 0.5f, 1}, {-1, 1, 0, 1},   {-1, 0, 0, 0.5f},
};

uint8_t ScaleByte(uint8_t value, int factor)
{
    return static_cast<uint8_t>((int(value) * factor) / 256);
}

uint8_t GammaByteToLinear(uint8_t value)
{
    return static_cast<uint8_t>(std::lround(GammaToLinearSpace(float(value) / 255.0f) * 255.0f));
}

ColorRGBA32 HaloVertexColor(const HaloEntry& halo, bool linearSpace)
{
    ColorRGBA32 color = halo.color;
    const float z = halo.viewPosition.z, a = halo.radius;
    if (z > -kFadeStartRadii * a)
    {
        // f = floor(-255 z / a - 255 + 0.5) + 1, so depth -2a keeps the colour and -a is almost black.
        const float raw = std::floor(-255.0f * z / a - 255.0f + 0.5f) + 1.0f;
        const int f = raw >= 0.0f ? int(std::min(raw, 256.0f)) : 0; // NaN and negatives give black
        color = ColorRGBA32(ScaleByte(color.r, f), ScaleByte(color.g, f), ScaleByte(color.b, f), ScaleByte(color.a, f));
    }
    if (linearSpace)
        color = ColorRGBA32(GammaByteToLinear(color.r), GammaByteToLinear(color.g), GammaByteToLinear(color.b), color.a);
    return color;
}

// The basis facing the camera of a world-space halo: forward towards the camera, right and up from
// the look rotation with up (0, 1, 0), or (1, 0, 0) when forward is vertical.
void FacingBasis(const Vector3f& position, const Vector3f& cameraPosition, Vector3f& forward, Vector3f& right, Vector3f& up)
{
    forward = Normalize(cameraPosition - position);
    if (SqrMagnitude(forward) == 0.0f)
        forward = Vector3f(0, 0, 1);
    right = Cross(Vector3f(0, 1, 0), forward);
    if (SqrMagnitude(right) < 1e-10f)
        right = Cross(Vector3f(1, 0, 0), forward);
    right = Normalize(right);
    up = Cross(forward, right);
}

void FreeHaloChunks(void* header)
{
    TAVIX_FREE(MemoryLabel::TempJobAlloc, header);
}
} // namespace

uint8_t* WriteHaloVertices(const HaloChunk& chunk, const HaloEntry& halo, uint8_t* out)
{
    const ColorRGBA32 color = HaloVertexColor(halo, chunk.linearSpace);
    const float a = halo.radius;
    Vector3f centre, right(1, 0, 0), up(0, 1, 0), origin;
    if (chunk.stereo)
    {
        Vector3f forward;
        FacingBasis(halo.position, chunk.cameraPosition, forward, right, up);
        origin = halo.position;
        // Towards the camera, as the view-space centre is.
        centre = halo.position + forward * (kCentreLift * a);
    }
    else
    {
        origin = halo.viewPosition;
        centre = Vector3f(origin.x, origin.y, origin.z + kCentreLift * a);
    }
    HaloVertex* vertex = reinterpret_cast<HaloVertex*>(out);
    const HaloVertex middle{centre, color, 0.5f, 0.5f};
    *vertex++ = middle;
    for (const float* ring : kRing)
    {
        *vertex++ = middle;
        *vertex++ = HaloVertex{origin + right * (ring[0] * a) + up * (ring[1] * a), color, ring[2], ring[3]};
    }
    *vertex++ = middle;
    *vertex++ = middle;
    return reinterpret_cast<uint8_t*>(vertex);
}

void HaloGeometryJob(void* jobData)
{
    DynamicVBOGeometryJob* job = static_cast<DynamicVBOGeometryJob*>(jobData);
    const DynamicVBOGeometryJobsHeader* header = DynamicVBOGeometryJobsHeader::FromJobs(job - job->reserved);
    const HaloChunk& chunk = static_cast<const HaloChunk*>(header->userData)[job->reserved];
    if (job->vertexData == nullptr)
        return;
    uint8_t* out = static_cast<uint8_t*>(job->vertexData);
    for (uint32_t i = 0; i < chunk.count; ++i)
        out = WriteHaloVertices(chunk, chunk.halos[i], out);
}

void RenderHalos(const CameraCullOutput* cullResults, ShaderPassContext& passContext, const Matrix4x4f& worldToCamera)
{
    HaloList* list = GetHaloList();
    if (list == nullptr || list->GetEntries().empty() || (cullResults != nullptr && cullResults->replacementShader != nullptr))
        return;
    const CameraRegistry* registry = GetCameraRegistry();
    const Camera* camera = registry != nullptr ? registry->GetCurrentCamera() : nullptr;
    Material* material = GetHaloMaterial();
    MeshVertexFormat* format = GetLineVertexFormat().format;
    if (camera == nullptr || material == nullptr || format == nullptr || !IsGfxDevicePresent())
        return;
    const uint32_t cullingMask = camera->GetCullingMask();
    Matrix4x4f cameraToWorld;
    Matrix4x4f::InvertAffine(worldToCamera, cameraToWorld);
    const Vector3f cameraPosition = cameraToWorld.GetPosition();
    const bool stereo = camera->GetStereoEnabled();
    const bool linearSpace = GetActiveColorSpace() == kLinearColorSpace;

    // 1. The visible halos, with their view positions written back into the list.
    dynamic_array<HaloEntry>& entries = list->GetEntries();
    uint32_t visible = 0;
    for (HaloEntry& halo : entries)
    {
        halo.viewPosition = worldToCamera.MultiplyPoint3(halo.position);
        if (halo.viewPosition.z <= -halo.radius && (cullingMask & halo.layerMask) != 0)
            ++visible;
    }
    if (visible == 0)
        return;

    // 2. Chunks of 64 in job memory, behind the job set's header and jobs.
    const int chunkCount = int((visible + kHaloChunkSize - 1) / kHaloChunkSize);
    const size_t bytes = sizeof(DynamicVBOGeometryJobsHeader) + sizeof(DynamicVBOGeometryJob) * size_t(chunkCount) +
                         sizeof(HaloChunk) * size_t(chunkCount);
    uint8_t* block = static_cast<uint8_t*>(TAVIX_MALLOC(MemoryLabel::TempJobAlloc, bytes));
    if (block == nullptr)
        return;
    DynamicVBOGeometryJobsHeader* header = new (block) DynamicVBOGeometryJobsHeader{};
    DynamicVBOGeometryJob* jobs = header->GetJobs();
    HaloChunk* chunks = reinterpret_cast<HaloChunk*>(jobs + chunkCount);
    header->userData = chunks;
    for (int c = 0; c < chunkCount; ++c)
    {
        new (&chunks[c]) HaloChunk{cameraPosition, stereo, linearSpace, 0, {}};
        jobs[c] = DynamicVBOGeometryJob{nullptr, nullptr, 0, 0, kLineVertexStride, uint32_t(c)};
    }
    uint32_t index = 0;
    for (const HaloEntry& halo : entries)
    {
        if (halo.viewPosition.z > -halo.radius || (cullingMask & halo.layerMask) == 0)
            continue;
        HaloChunk& chunk = chunks[index / kHaloChunkSize];
        chunk.halos[chunk.count++] = halo;
        jobs[index / kHaloChunkSize].vertexCount += kHaloVertexCount;
        ++index;
    }
    // 3. One geometry job per chunk; the finish function frees the block.
    GfxDevice& device = GetGfxDevice();
    header->fence = device.GetGeometryJobFences().Allocate();
    const uint32_t fence = header->fence;
    DynamicVBOChunkHandle chunkHandle;
    device.ScheduleDynamicVBOGeometryJobs(&HaloGeometryJob, &FreeHaloChunks, jobs, chunkCount, kPrimitiveTriangleStrip, &chunkHandle);
    device.EndGeometryJob(fence);

    // 4. In view space (world space for stereo) with the halo material.
    const Matrix4x4f savedView = device.GetViewMatrix();
    const Matrix4x4f savedWorld = device.GetWorldMatrix();
    if (!stereo)
        device.SetViewMatrix(Matrix4x4f::identity);
    device.SetWorldMatrix(Matrix4x4f::identity);
    if (const int32_t* channelMask = material->SetPass(0, passContext))
    {
        ChannelAssigns channels;
        channels.channelMask = uint32_t(*channelMask);
        // The chunks lie one after another: one strip, the halos joined by their doubled centres.
        const DynamicVBOChunkRange range{kLineVertexStride, 0, visible * uint32_t(kHaloVertexCount), 0, 0};
        device.GetDynamicVBO().DrawChunk(chunkHandle, channels, format->GetAvailableChannels(),
                                         format->GetVertexDeclaration(channels.channelMask, nullptr), &range, 1);
    }
    device.SetViewMatrix(savedView);
    device.SetWorldMatrix(savedWorld);
}
