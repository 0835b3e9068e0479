#pragma once

#include <string>

#include "Classes/DisplaySurface.h"

class GfxDeviceGLES;
class GLESApiLayer;

// The GLES display surface: the screen's colour renderbuffer (the layer's storage) in the system
// framebuffer, an optional off-screen target at the rendering resolution, an optional multisampled
// colour buffer, a shared depth(-stencil) renderbuffer, and the engine surfaces over them. Built and
// torn down piece by piece on request of the display connection; resolved, copied and discarded at the
// end of a frame; presented to the GL context's surface on the main screen. Every function runs on the
// thread that owns the GLES device and switches contexts only inside a ContextScopeGLES.

// Makes a context current for its lifetime and restores the previous one afterwards.
class ContextScopeGLES
{
public:
    explicit ContextScopeGLES(GLContextHandle context);
    // Nothing at all for a Metal surface.
    explicit ContextScopeGLES(const TavixDisplaySurfaceBase* surface);
    ~ContextScopeGLES();
    ContextScopeGLES(const ContextScopeGLES&) = delete;
    ContextScopeGLES& operator=(const ContextScopeGLES&) = delete;

private:
    void Open(GLContextHandle context);
    GLContextHandle m_Previous = 0;
    GLContextHandle m_Current = 0;
};

void ShellMakeCurrentContextGLES(GLContextHandle context);
GLContextHandle ShellGetCurrentContextGLES();
// With a parent: a context in the parent's share group at its level; without: one of fallbackAPI's level.
GLContextHandle ShellCreateContextGLES(GLContextHandle parent, int fallbackAPI);

// The shell-wide flags, set once graphics is initialised (from the extensions under ES 2, all set under
// ES 3). Asserts that the selected API is a GLES one.
void InitRenderingGLES();

// The GLES device the shell's GL objects are made on; null without one (another back-end, or none).
GfxDeviceGLES* ShellDeviceGLES();
// The bound 2D texture samples linearly and clamps to its edges in both directions.
void SetLinearClampSamplingGLES(GLESApiLayer& api);
struct ShellRenderingFlagsGLES
{
    bool supportsDiscard = false;
    bool supportsMSAA = false;
    bool supportsPackedDepthStencil = false;
};
const ShellRenderingFlagsGLES& GetShellRenderingFlagsGLES();
// Tests and teardown: back to "not initialised".
void ResetShellRenderingFlagsGLES();

void CreateSystemSurfaceGLES(TavixDisplaySurfaceGLES* surface);
void DestroySystemSurfaceGLES(TavixDisplaySurfaceGLES* surface);
void CreateRenderingSurfaceGLES(TavixDisplaySurfaceGLES* surface);
void DestroyRenderingSurfaceGLES(TavixDisplaySurfaceGLES* surface);
void CreateDepthBufferGLES(TavixDisplaySurfaceGLES* surface);
void DestroyDepthBufferGLES(TavixDisplaySurfaceGLES* surface);
void CreateRenderBuffersGLES(TavixDisplaySurfaceGLES* surface);
void DestroyRenderBuffersGLES(TavixDisplaySurfaceGLES* surface);

// The largest surface side and sample count the current device can make (0 and 0 without a device).
struct SurfaceLimitsGLES
{
    uint32_t maxSize = 0;
    int maxSamples = 0;
};
SurfaceLimitsGLES GetSurfaceLimitsGLES(int api);
// The rendering size and sample count the device can make: larger ones are clamped, with an error in
// the log; answers whether anything was clamped.
bool ClampSurfaceToDeviceGLES(TavixDisplaySurfaceGLES* surface);
// Whether every framebuffer of the surface is complete; the first incomplete one is described in what.
bool IsSurfaceCompleteGLES(TavixDisplaySurfaceGLES* surface, std::string& what);

void StartFrameRenderingGLES(TavixDisplaySurfaceGLES* surface);
void EndFrameRenderingGLES(TavixDisplaySurfaceGLES* surface);
// Resolve, capture, the frame-resolved event (frameResolved, may be null), the final copy and discards.
void PreparePresentGLES(TavixDisplaySurfaceGLES* surface, void (*frameResolved)(void* user), void* user);
void PresentGLES(TavixDisplaySurfaceGLES* surface);
