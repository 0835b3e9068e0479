#pragma once

#include <string>

#include "Runtime/GfxDevice/opengles/ApiGLES.h"

struct GraphicsCaps;

// What a GL version text says: "OpenGL ES 3.2 Mesa 22.3.6" gives ES version 3 and driver "Mesa 22.3.6".
struct GLVersionInfo
{
    int glesVersionNumber = 0;
    std::string driverVersion = "n/a";
    std::string fullVersion;
};
GLVersionInfo ParseGLVersionText(const char* text);

// True when name is one of the blank-separated words of list (a longer word that merely begins with
// name does not count). A null list or name holds nothing.
bool ExtensionListHasName(const char* list, const char* name);

// The level in use: the requested level lowered to what the reported version supports.
int ClampGLESContextLevel(int requested, int major, int minor);

// Fills the caps from the current context; lowers level to what the context supports. False (the
// device cannot start) when the context reports no version text.
bool DetectGLESCaps(GLESApiLayer& api, GraphicsCaps& caps, GLESContextLevel& level);
// Which render-texture formats a framebuffer can be complete with; after the translator is built.
void ProbeRenderTextureFormats(GLESApiLayer& api, GraphicsCaps& caps);
// The sample-count masks of the render-texture and depth formats, from the driver's renderbuffer
// sample lists (the probes' results first).
void FillSampleCountMasks(GLESApiLayer& api, GraphicsCaps& caps);
