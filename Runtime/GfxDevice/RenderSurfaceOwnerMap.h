#pragma once

struct RenderSurfaceBase;
class RenderTexture;

// The process-wide map from a render surface to the render texture that owns it. Lives from device
// creation to device destruction (CreateRenderSurfaceOwnerMap / DestroyRenderSurfaceOwnerMap); the
// main thread only.
void CreateRenderSurfaceOwnerMap();
void DestroyRenderSurfaceOwnerMap();
bool IsRenderSurfaceOwnerMapCreated();

// Records or replaces the owner of a surface; nothing while no map exists.
void SetRenderSurfaceOwner(const RenderSurfaceBase* surface, RenderTexture* owner);
// Forgets the surface; answers whether it was recorded.
bool RemoveRenderSurfaceOwner(const RenderSurfaceBase* surface);
// The owner, or null for a surface no render texture owns (or without a map).
RenderTexture* FindRenderSurfaceOwner(const RenderSurfaceBase* surface);
