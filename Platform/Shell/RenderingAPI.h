#pragma once

// The rendering API the shell selected for the device: 0 none, 2 OpenGL ES 2, 3 OpenGL ES 3, 4 Metal.
// The shell selects it before the engine's graphics start; main thread.
enum RenderingAPI : int
{
    kRenderingAPINone = 0,
    kRenderingAPIOpenGLES2 = 2,
    kRenderingAPIOpenGLES3 = 3,
    kRenderingAPIMetal = 4,
};

int GetSelectedRenderingAPI();
void SetSelectedRenderingAPI(int api);
