#pragma once

#include <cstdint>
#include <cstring>

#include "Runtime/GfxDevice/ComputeTypes.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

// What the client hands the engine in place of back-end objects that the worker makes later. The
// command that creates the back-end object carries the record's address; the worker stores the
// back-end object in it and reads it from every later command that names the record. In threaded
// mode only the worker touches the back-end fields (the surface fall-backs of the client excepted).

// Render-state records: the description first (what the engine reads), then the back-end's state.
// One per distinct description, kept until the client goes.
struct ClientBlendState : DeviceBlendState
{
    const DeviceBlendState* real = nullptr;
};
struct ClientDepthState : DeviceDepthState
{
    const DeviceDepthState* real = nullptr;
};
struct ClientStencilState : DeviceStencilState
{
    const DeviceStencilState* real = nullptr;
};
struct ClientRasterState : DeviceRasterState
{
    const DeviceRasterState* real = nullptr;
};
static_assert(sizeof(ClientBlendState) == 80 && sizeof(ClientDepthState) == 16 && sizeof(ClientStencilState) == 24 &&
                  sizeof(ClientRasterState) == 24,
              "description padded to 8 bytes, then the back-end state");

// Usage states of a client surface (kept for the frame statistics; back-ends never read them).
enum ClientSurfaceUsage : uint32_t
{
    kSurfaceUsageNone = 0,
    kSurfaceUsageCleared = 1,
    kSurfaceUsageDrawn = 2,
    kSurfaceUsageLeft = 3, // cleared or drawn, then unbound
};

// The client's render surface: the shared fields, then the back-end surface behind it.
struct ClientRenderSurface : RenderSurfaceBase
{
    RenderSurfaceBase* real;
    uint32_t reserved;
    uint32_t usage;
};
static_assert(sizeof(ClientRenderSurface) == 48, "the client's RenderSurfaceStructSize");

inline ClientRenderSurface* AsClientSurface(RenderSurfaceHandle surface)
{
    return static_cast<ClientRenderSurface*>(surface);
}
inline RenderSurfaceBase* RealSurfaceOf(RenderSurfaceHandle surface)
{
    return surface != nullptr ? AsClientSurface(surface)->real : nullptr;
}

// The back-end creates and retargets from the shared fields, so the client's copy goes first.
inline void CopyDescriptionToReal(RenderSurfaceHandle surface)
{
    if (surface != nullptr && AsClientSurface(surface)->real != nullptr)
        std::memcpy(static_cast<void*>(AsClientSurface(surface)->real), static_cast<const void*>(surface), sizeof(RenderSurfaceBase));
}

// A compute program as the engine holds it behind the client: a cell with the back-end's program.
struct alignas(16) ComputeProgramCell
{
    ComputeProgram* real;
};
// A compute constant buffer behind the client: the back-end's id for it (0 until made) and its size.
// The engine holds the client's own id, which names the record on the client.
struct alignas(16) ComputeConstantBufferRecord
{
    ComputeBufferID real;
    uint32_t size;
};
static_assert(sizeof(ComputeConstantBufferRecord) == 16, "handle and size");
// The constant buffers one call creates, destroys or updates at most.
constexpr uint32_t kMaxComputeConstantBuffers = 16;
