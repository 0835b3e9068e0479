/*
 * Turns the GL error queue into log messages and attaches debug labels to GL objects.
 * DrainGLErrors is the shared loop: it pulls codes from the getter it is given, has them worded by
 * GetGLErrorText and logged by ReportGLError. CheckGLError feeds it the layer's table entry, while
 * the per-call checks behind TAVIX_GL_CHECK feed it the driver's own function. The label functions
 * choose between the KHR and EXT entry points from the caps.
 */
#include "Runtime/GfxDevice/opengles/GLErrorCheck.h"

#include <string>

#include "Runtime/Foundation/Logging/Console.h"
#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/GfxDevice/opengles/GLEnumTranslator.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

namespace
{
constexpr int kMaxReportedErrors = 10;
}

const char* GetGLErrorText(uint32_t error)
{
    switch (error)
    {
    case 0x500: return "GL_INVALID_ENUM: enum argument out of range";
    case 0x501: return "GL_INVALID_VALUE: Numeric argument out of range";
    case 0x502: return "GL_INVALID_OPERATION: Operation illegal in current state";
    case 0x503: return "GL_STACK_OVERFLOW_KHR: OpenGL stack overflow";
    case 0x504: return "GL_STACK_UNDERFLOW_KHR: OpenGL stack underflow";
    case 0x505: return "GL_OUT_OF_MEMORY: Not enough memory left to execute command";
    case 0x506: return "GL_INVALID_FRAMEBUFFER_OPERATION: Framebuffer is not complete or incompatible with command";
    default: return "Unknown error";
    }
}

// A null prefix leaves the bare error text and a null file is logged as an empty string, so
// callers may pass either.
void ReportGLError(const char* prefix, const char* errorText, const char* file, int line)
{
    std::string message;
    if (prefix != nullptr)
    {
        message = prefix;
        message += ": ";
    }
    message += errorText;
    LogMessage(message.c_str(), 0, file != nullptr ? file : "", line, kLogModeAssert, 0, 0, 0);
}

namespace
{
// Drains the queue through getError, reporting each error; false once anything was reported.
template <class GetError>
bool DrainGLErrors(GetError getError, const char* prefix, const char* file, int line)
{
    int reported = 0;
    for (;;)
    {
        const GLenum error = getError();
        // True only when the first read already finds the queue empty; one earlier error makes the
        // result false even after a full drain.
        if (error == GL_NO_ERROR)
            return reported == 0;
        ReportGLError(prefix, GetGLErrorText(error), file, line);
        // The error is logged before the count is tested: the tenth brings the count to 10 and the
        // loop goes on, the eleventh makes it 11 and ends it. Without a bound, a getter that never
        // returns GL_NO_ERROR would hang the caller.
        if (++reported > kMaxReportedErrors)
        {
            ConsolePrintf("GLES: error count exceeds %i, stop reporting errors\n", kMaxReportedErrors);
            return false;
        }
    }
}
} // namespace

bool CheckGLError(GLESApiLayer& api, const char* prefix, const char* file, int line)
{
    // With no entry point nothing can be read, which counts as no error.
    if (api.glGetError == nullptr)
        return true;
    return DrainGLErrors([&api] { return api.glGetError(); }, prefix, file, line);
}

#if TAVIX_GL_CHECKS
void ReportGLCallErrors(const char* call, const char* file, int line)
{
    // The driver's own entry point: a layer whose table lacks it still gets its calls checked.
    DrainGLErrors([] { return ::glGetError(); }, call, file, line);
}
#endif

void SetObjectLabel(GLESApiLayer& api, int kind, uint32_t name, int length, const char* text)
{
    const GraphicsCapsGLES& g = GetGraphicsCaps().gles;
    if (!g.hasDebugLabelEXT)
        return;
    const GLenum type = api.translator->GetObjectLabelType(kind);
    // The KHR form wins where both exist; if its entry point is null, the EXT one is not tried.
    if (g.hasKHRDebug)
    {
        if (api.glObjectLabel != nullptr)
            TAVIX_GL_CHECK(api.glObjectLabel(type, name, length, text));
    }
    else if (api.glLabelObjectEXT != nullptr)
        TAVIX_GL_CHECK(api.glLabelObjectEXT(type, name, length < 0 ? 0 : length, text)); // the EXT form takes 0 for a terminated text
}

void GetObjectLabel(GLESApiLayer& api, int kind, uint32_t name, int bufferSize, int* length, char* text)
{
    const GraphicsCapsGLES& g = GetGraphicsCaps().gles;
    if (!g.hasDebugLabelEXT)
        return;
    const GLenum type = api.translator->GetObjectLabelType(kind);
    if (g.hasKHRDebug)
    {
        if (api.glGetObjectLabel != nullptr)
            TAVIX_GL_CHECK(api.glGetObjectLabel(type, name, bufferSize, length, text));
    }
    else if (api.glGetObjectLabelEXT != nullptr)
        TAVIX_GL_CHECK(api.glGetObjectLabelEXT(type, name, bufferSize, length, text));
}
