/*
 * Keeps the two contexts of the GLES device, a surfaceless master and a display context that
 * shares its objects, and routes the device's acquire, release and present calls to them.
 * InitGLESPlatformContext has to run first, because the display context is only created once the
 * master has been stored there. The handles are plain statics without a lock.
 */
#include "Platform/GLContext/GLESPlatformContext.h"

namespace
{
GLContextHandle s_ShellMaster = 0;
GLContextHandle s_ShellDisplay = 0;
GLContextHandle s_MasterContext = 0;      // as InitGLESPlatformContext stored it
GLContextHandle s_MainDisplayContext = 0; // looked up on first need and kept
GLESPresentHook s_PresentHook = nullptr;
} // namespace

GLContextHandle ShellGetMasterGLContext()
{
    if (s_ShellMaster == 0)
    {
        // Works on a copy, so the stored defaults keep their surface settings for the display
        // context.
        GLContextDesc desc = GetGLContextDefaults();
        desc.pbufferSurface = false;
        desc.nativeWindow = 0; // the window's surface belongs to the display context
        s_ShellMaster = GLContextCreate(desc, 0);
    }
    return s_ShellMaster;
}

GLContextHandle ShellMainDisplayContextGLES()
{
    // Tests the master stored by InitGLESPlatformContext, not s_ShellMaster, so before Init this
    // answers 0 even if the master already exists. A failed creation leaves 0 and is tried again
    // on the next call.
    if (s_ShellDisplay == 0 && GetGLESMasterContext() != 0)
        s_ShellDisplay = GLContextCreate(GetGLContextDefaults(), GetGLESMasterContext());
    return s_ShellDisplay;
}

bool ShellMakeCurrentContext(GLContextHandle context)
{
    return GLContextMakeCurrent(context);
}

GLContextHandle ShellGetCurrentContext()
{
    return GLContextGetCurrent();
}

void ShellDestroyGLContexts()
{
    // GLContextDestroy ignores 0, so this also works after an Init that got only as far as the
    // master.
    GLContextDestroy(s_ShellDisplay);
    GLContextDestroy(s_ShellMaster);
    s_ShellDisplay = s_ShellMaster = 0;
    // The device's copies are cleared too, or acquire and present would go on using destroyed
    // handles.
    s_MasterContext = s_MainDisplayContext = 0;
}

bool InitGLESPlatformContext()
{
    // The master first: the display's context is created in its share group.
    s_MasterContext = ShellGetMasterGLContext();
    if (s_MasterContext == 0)
        return false;
    s_MainDisplayContext = ShellMainDisplayContextGLES();
    if (s_MainDisplayContext == 0)
        return false;
    return ShellMakeCurrentContext(s_MainDisplayContext);
}

bool IsGLESPlatformStateValid()
{
    return true;
}

bool HandleGLESPlatformInvalidState(bool& recreate)
{
    recreate = false;
    return true;
}

bool AcquireGLESPlatformContext()
{
    if (s_MainDisplayContext == 0)
        s_MainDisplayContext = ShellMainDisplayContextGLES();
    ShellMakeCurrentContext(s_MainDisplayContext);
    return true;
}

void ReleaseGLESPlatformContext()
{
    ShellMakeCurrentContext(0);
}

void PresentGLESPlatformFrame()
{
    // An installed hook replaces the swap entirely, so it has to present by itself.
    if (s_PresentHook != nullptr)
        s_PresentHook();
    else
        GLContextPresent(s_MainDisplayContext);
}

void SetGLESPresentHook(GLESPresentHook hook)
{
    s_PresentHook = hook;
}

GLContextHandle GetGLESPlatformCurrentContext()
{
    return ShellGetCurrentContext();
}

GLContextHandle GetGLESMasterContext()
{
    return s_MasterContext;
}
