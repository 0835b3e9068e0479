#pragma once

#include "Platform/GLContext/GLContext.h"

// The shell's side of the OpenGL ES device: its master context, the main display's context (made in the
// master's share group, with the display surface; a pbuffer when headless), and the hooks the device
// calls to make them current and present. Everything runs on the thread that owns the device.

// The shell's contexts, created on first need from GetGLContextDefaults (the master has no surface).
GLContextHandle ShellGetMasterGLContext();
GLContextHandle ShellMainDisplayContextGLES();
bool ShellMakeCurrentContext(GLContextHandle context);
GLContextHandle ShellGetCurrentContext();
// Destroys the display context and the master (device teardown, tests). The next Init makes new ones.
void ShellDestroyGLContexts();

// First step of the device's Init: master context, main display context, made current. False when a
// context could not be created or made current; the device's start-up then fails.
bool InitGLESPlatformContext();
bool IsGLESPlatformStateValid();
// Contexts are never lost here: recreate is false, and the answer true.
bool HandleGLESPlatformInvalidState(bool& recreate);
bool AcquireGLESPlatformContext();
void ReleaseGLESPlatformContext();
// Presents a finished frame: the installed present hook (the shell's displays), else a swap of the main
// display context's surface.
void PresentGLESPlatformFrame();
using GLESPresentHook = void (*)();
// Null restores the plain swap.
void SetGLESPresentHook(GLESPresentHook hook);
GLContextHandle GetGLESPlatformCurrentContext();
GLContextHandle GetGLESMasterContext();
