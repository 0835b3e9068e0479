#pragma once

#include <cstdint>

// Our stand-in for the platform's GL contexts: EGL on Mesa. Headless runs use the surfaceless platform;
// a context made with a pbuffer surface has a complete framebuffer 0, one without a surface has none.
// A context's handle is its EGLContext value; 0 is no context.

using GLContextHandle = uint64_t;

struct GLContextDesc
{
    int esMajorVersion = 3;      // 2 or 3; the driver gives its highest compatible minor version
    bool pbufferSurface = true;  // false: surfaceless, no default framebuffer
    int width = 64;
    int height = 64;
    // A window of the window system named by GLContextUseWindowSystem: the context draws into its
    // surface (pbufferSurface is then ignored). 0: none.
    uint64_t nativeWindow = 0;
};

// Makes EGL open the display of a window system (an EGL platform code and its native display) in place
// of the surfaceless one, so that window surfaces can be made. Only before the display is opened;
// false afterwards.
bool GLContextUseWindowSystem(int eglPlatform, void* nativeDisplay);
// Terminates the display (every context of it must be gone) and forgets the window system: the next
// use opens the surfaceless display again. Called before the window system's display is closed.
void GLContextCloseDisplay();

// Opens the EGL display once (the window system's, else the surfaceless platform, else the default display). False when EGL has
// no usable display or driver; the reason is logged once.
bool GLContextInitializeDisplay();

// A new context (and its surface) sharing objects with share (0: none). 0 on failure, with the EGL error
// in the log.
GLContextHandle GLContextCreate(const GLContextDesc& desc, GLContextHandle share);
// Destroys the context and its surface; it is released from the calling thread first when current.
void GLContextDestroy(GLContextHandle context);
// Binds the context (with its surface) to the calling thread; 0 releases the current one.
bool GLContextMakeCurrent(GLContextHandle context);
// The context current on the calling thread, whoever made it current; 0 when none.
GLContextHandle GLContextGetCurrent();
// Hands a finished frame over (swaps the surface of the current context; a pbuffer only flushes).
void GLContextPresent(GLContextHandle context);
// Whether the context was made with a surface (a window's or a pbuffer): without one it has no
// framebuffer 0 to present into.
bool GLContextHasSurface(GLContextHandle context);

// What the shell creates its master context with (the selected rendering API sets the ES version).
void SetGLContextDefaults(const GLContextDesc& desc);
const GLContextDesc& GetGLContextDefaults();

// The driver's entry point for an extension name. The answer is non-null for any name, made-up ones
// too: ask only for names of extensions the context advertises.
void* GLContextGetProcAddress(const char* name);
