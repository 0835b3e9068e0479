/*
 * Wraps EGL so that the rest of the program handles GL contexts as plain integers. The display is
 * opened once, on first need, and its outcome is kept until GLContextCloseDisplay resets it; a
 * window system must therefore be named before that first use. Creation pairs each context with
 * its surface in s_Surfaces, and the later calls look the handle up there, so a handle not made
 * here is refused or ignored. s_Mutex is held for the lookup only, not for the EGL call that
 * follows it.
 */
#include "Platform/GLContext/GLContext.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "Runtime/Foundation/Logging/LogMessage.h"

namespace
{
EGLDisplay s_Display = EGL_NO_DISPLAY;
// Tells a display not yet tried from one that failed to open: both leave s_Display at
// EGL_NO_DISPLAY, but a failure is neither retried nor logged again.
bool s_DisplayTried = false;
std::mutex s_Mutex; // guards the display and the surface map; contexts themselves are per thread
// A surfaceless context has an entry too, with EGL_NO_SURFACE as its value; a missing entry means
// the handle is unknown.
std::unordered_map<EGLContext, EGLSurface> s_Surfaces;
GLContextDesc s_Defaults;
EGLenum s_WindowPlatform = 0;
void* s_WindowDisplay = nullptr;

// eglGetError returns the calling thread's last error and resets it, so call this right after the
// failing EGL call and before any cleanup call.
void LogEGLError(const char* what)
{
    char text[160];
    std::snprintf(text, sizeof(text), "GLContext: %s failed (EGL error 0x%04x)", what, static_cast<unsigned>(eglGetError()));
    ErrorString(text);
}

// Runs with s_Mutex held by GLContextInitializeDisplay, so nothing in here may lock it again. A
// display is returned only once it is initialized.
EGLDisplay OpenDisplay()
{
    // The surfaceless platform needs no window system: headless machines and tests.
    auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    // With EGL_NO_DISPLAY this asks for the client extensions, which exist before any display; it
    // gives null where EGL lacks that query, hence the null test below.
    const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    EGLDisplay display = EGL_NO_DISPLAY;
    if (s_WindowPlatform != 0)
    {
        if (getPlatformDisplay == nullptr)
            return EGL_NO_DISPLAY;
        display = getPlatformDisplay(s_WindowPlatform, s_WindowDisplay, nullptr);
    }
    else if (getPlatformDisplay != nullptr && clientExtensions != nullptr &&
        std::strstr(clientExtensions, "EGL_MESA_platform_surfaceless") != nullptr)
        display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    // Reached with no display when neither platform branch obtained one.
    if (display == EGL_NO_DISPLAY)
        display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
    if (display == EGL_NO_DISPLAY)
        return EGL_NO_DISPLAY;
    EGLint major = 0, minor = 0;
    if (eglInitialize(display, &major, &minor) != EGL_TRUE)
    {
        LogEGLError("eglInitialize");
        return EGL_NO_DISPLAY;
    }
    // EGL keeps the bound API per thread, with OpenGL ES as the initial value, so threads that
    // never come through here create ES contexts as well.
    if (eglBindAPI(EGL_OPENGL_ES_API) != EGL_TRUE)
    {
        LogEGLError("eglBindAPI");
        eglTerminate(display);
        return EGL_NO_DISPLAY;
    }
    return display;
}
} // namespace

bool GLContextInitializeDisplay()
{
    std::lock_guard<std::mutex> lock(s_Mutex);
    if (!s_DisplayTried)
    {
        s_DisplayTried = true;
        s_Display = OpenDisplay();
        if (s_Display == EGL_NO_DISPLAY)
            ErrorString("GLContext: no EGL display (is libegl-mesa0 with libgl1-mesa-dri installed?)");
    }
    return s_Display != EGL_NO_DISPLAY;
}

bool GLContextUseWindowSystem(int eglPlatform, void* nativeDisplay)
{
    std::lock_guard<std::mutex> lock(s_Mutex);
    // A failed attempt counts as well: the platform can change only before the first try or after
    // GLContextCloseDisplay.
    if (s_DisplayTried)
        return false;
    s_WindowPlatform = static_cast<EGLenum>(eglPlatform);
    s_WindowDisplay = nativeDisplay;
    return true;
}

void GLContextCloseDisplay()
{
    std::lock_guard<std::mutex> lock(s_Mutex);
    if (s_Display != EGL_NO_DISPLAY)
    {
        // Released first because eglTerminate only marks a context that is still current for
        // deletion. This covers the calling thread alone.
        eglMakeCurrent(s_Display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglTerminate(s_Display);
    }
    s_Display = EGL_NO_DISPLAY;
    s_DisplayTried = false;
    // EGL handles die with their display, so stale entries must not be found by a later lookup.
    s_Surfaces.clear();
    s_WindowPlatform = 0;
    s_WindowDisplay = nullptr;
}

GLContextHandle GLContextCreate(const GLContextDesc& desc, GLContextHandle share)
{
    // Must come before the lock further down: this call takes s_Mutex itself, and the mutex is not
    // recursive.
    if (!GLContextInitializeDisplay())
        return 0;
    if (desc.esMajorVersion < 2 || desc.esMajorVersion > 3)
    {
        ErrorString("GLContext: only OpenGL ES 2 and 3 contexts exist");
        return 0;
    }
    // The config is chosen for what the surface needs; a surfaceless context takes any ES config.
    const EGLint renderable = desc.esMajorVersion >= 3 ? EGL_OPENGL_ES3_BIT : EGL_OPENGL_ES2_BIT;
    // The sizes are minimums, not exact values. A surface type of 0 is an empty mask, which every
    // config satisfies.
    const EGLint configAttribs[] = {
        EGL_RENDERABLE_TYPE, renderable,
        EGL_SURFACE_TYPE, desc.nativeWindow != 0 ? EGL_WINDOW_BIT : desc.pbufferSurface ? EGL_PBUFFER_BIT : 0,
        EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8,
        EGL_DEPTH_SIZE, 24, EGL_STENCIL_SIZE, 8,
        EGL_NONE,
    };
    EGLConfig config = nullptr;
    EGLint count = 0;
    // eglChooseConfig can succeed and still match nothing, so the count is tested as well as the
    // result.
    if (eglChooseConfig(s_Display, configAttribs, &config, 1, &count) != EGL_TRUE || count < 1)
    {
        LogEGLError("eglChooseConfig");
        return 0;
    }
    const EGLint contextAttribs[] = {EGL_CONTEXT_MAJOR_VERSION, desc.esMajorVersion, EGL_NONE};
    EGLContext context = eglCreateContext(s_Display, config, reinterpret_cast<EGLContext>(share), contextAttribs);
    if (context == EGL_NO_CONTEXT)
    {
        LogEGLError("eglCreateContext");
        return 0;
    }
    EGLSurface surface = EGL_NO_SURFACE;
    if (desc.nativeWindow != 0)
    {
        auto createWindowSurface = reinterpret_cast<PFNEGLCREATEPLATFORMWINDOWSURFACEEXTPROC>(
            eglGetProcAddress("eglCreatePlatformWindowSurfaceEXT"));
        // The platform call takes a pointer to the window system's window value.
        uint64_t window = desc.nativeWindow;
        // A missing entry point is treated like a failed creation, so both leave through the same
        // cleanup.
        surface = createWindowSurface != nullptr ? createWindowSurface(s_Display, config, &window, nullptr) : EGL_NO_SURFACE;
        if (surface == EGL_NO_SURFACE)
        {
            LogEGLError("eglCreatePlatformWindowSurfaceEXT");
            eglDestroyContext(s_Display, context);
            return 0;
        }
    }
    else if (desc.pbufferSurface)
    {
        const EGLint surfaceAttribs[] = {EGL_WIDTH, desc.width, EGL_HEIGHT, desc.height, EGL_NONE};
        surface = eglCreatePbufferSurface(s_Display, config, surfaceAttribs);
        if (surface == EGL_NO_SURFACE)
        {
            LogEGLError("eglCreatePbufferSurface");
            eglDestroyContext(s_Display, context);
            return 0;
        }
    }
    // The context is recorded last, once its surface exists, so the failure paths above have no
    // map entry to undo.
    std::lock_guard<std::mutex> lock(s_Mutex);
    s_Surfaces[context] = surface;
    return reinterpret_cast<GLContextHandle>(context);
}

void GLContextDestroy(GLContextHandle handle)
{
    if (handle == 0 || s_Display == EGL_NO_DISPLAY)
        return;
    EGLContext context = reinterpret_cast<EGLContext>(handle);
    // EGL puts off destroying a context for as long as it is current, so it is unbound from this
    // thread first.
    if (eglGetCurrentContext() == context)
        eglMakeCurrent(s_Display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    EGLSurface surface = EGL_NO_SURFACE;
    {
        std::lock_guard<std::mutex> lock(s_Mutex);
        // Finding and erasing under one lock lets a handle be destroyed once: a second call finds
        // no entry and returns.
        auto it = s_Surfaces.find(context);
        if (it == s_Surfaces.end())
            return;
        surface = it->second;
        s_Surfaces.erase(it);
    }
    if (surface != EGL_NO_SURFACE)
        eglDestroySurface(s_Display, surface);
    eglDestroyContext(s_Display, context);
}

bool GLContextMakeCurrent(GLContextHandle handle)
{
    // Without a display nothing can be current, so releasing (0) counts as done and any real
    // handle fails.
    if (s_Display == EGL_NO_DISPLAY)
        return handle == 0;
    if (handle == 0)
        return eglMakeCurrent(s_Display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT) == EGL_TRUE;
    EGLContext context = reinterpret_cast<EGLContext>(handle);
    EGLSurface surface = EGL_NO_SURFACE;
    {
        std::lock_guard<std::mutex> lock(s_Mutex);
        auto it = s_Surfaces.find(context);
        if (it == s_Surfaces.end())
            return false;
        surface = it->second;
    }
    // The one surface serves for both drawing and reading. For a surfaceless context both are
    // EGL_NO_SURFACE, which EGL accepts only with surfaceless context support.
    if (eglMakeCurrent(s_Display, surface, surface, context) != EGL_TRUE)
    {
        LogEGLError("eglMakeCurrent");
        return false;
    }
    return true;
}

GLContextHandle GLContextGetCurrent()
{
    return reinterpret_cast<GLContextHandle>(eglGetCurrentContext());
}

void GLContextPresent(GLContextHandle handle)
{
    if (handle == 0 || s_Display == EGL_NO_DISPLAY)
        return;
    EGLSurface surface = EGL_NO_SURFACE;
    {
        std::lock_guard<std::mutex> lock(s_Mutex);
        auto it = s_Surfaces.find(reinterpret_cast<EGLContext>(handle));
        if (it == s_Surfaces.end())
            return;
        surface = it->second;
    }
    // A surfaceless context has nothing to swap, so presenting it does nothing.
    if (surface != EGL_NO_SURFACE)
        eglSwapBuffers(s_Display, surface);
}

bool GLContextHasSurface(GLContextHandle handle)
{
    std::lock_guard<std::mutex> lock(s_Mutex);
    auto it = s_Surfaces.find(reinterpret_cast<EGLContext>(handle));
    return it != s_Surfaces.end() && it->second != EGL_NO_SURFACE;
}

void SetGLContextDefaults(const GLContextDesc& desc)
{
    s_Defaults = desc;
}

// The reference is to the shared value, so a later SetGLContextDefaults shows through it; copy it
// to adjust fields, as ShellGetMasterGLContext does.
const GLContextDesc& GetGLContextDefaults()
{
    return s_Defaults;
}

void* GLContextGetProcAddress(const char* name)
{
    return reinterpret_cast<void*>(eglGetProcAddress(name));
}
