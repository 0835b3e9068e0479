#pragma once

#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/DrawBuffersRange.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class Material;
class ShaderPropertySheet;
struct ShaderPassContext;
class VertexDeclaration;

namespace UI
{
// Sees the passes the overlay canvases set and the draws they issue under them, in order: for tools
// that replay a frame's draws on the raw device. Called on the main thread while the overlays draw;
// what it is handed lives until the canvas next builds its batches.
class CanvasOverlayDrawObserver
{
public:
    virtual ~CanvasOverlayDrawObserver() = default;
    // After material.SetPass(passIndex, context, 0) applied, with the context it applied under.
    virtual void OverlayPassSet(Material& material, int passIndex, const ShaderPassContext& context) = 0;
    // A draw entry's own properties, applied on the device before its draw (also for an entry that
    // draws nothing).
    virtual void OverlayPropertiesApplied(const ShaderPropertySheet& sheet) = 0;
    virtual void OverlayDrawn(GfxBuffer* indexBuffer, const VertexStreamSource& stream, const DrawBuffersRange& range,
                              VertexDeclaration* declaration, const ChannelAssigns& channels) = 0;
};
// Null removes it.
void SetCanvasOverlayDrawObserver(CanvasOverlayDrawObserver* observer);
} // namespace UI
