#pragma once

#include <cstdint>
#include <type_traits>

#include "Runtime/GfxDevice/opengles/ApiGLES.h"

// Drains GL's error queue, logging each error (with prefix: "prefix: text"). True when there was none.
// A driver that keeps returning errors is cut off after eleven reports per call.
bool CheckGLError(GLESApiLayer& api, const char* prefix, const char* file, int line);
void ReportGLError(const char* prefix, const char* errorText, const char* file, int line);
const char* GetGLErrorText(uint32_t error);

// Every GL call of the back-end is written TAVIX_GL_CHECK(call). Debug and sanitizer builds then log
// each error the call left, naming the call, its file and line; release builds call straight through
// (the checks around plug-in calls stay). Code that provokes errors on purpose drains them itself and
// leaves its calls unwrapped.
#if defined(TAVIX_SANITIZE) || !defined(NDEBUG)
#define TAVIX_GL_CHECKS 1
void ReportGLCallErrors(const char* call, const char* file, int line);

template <class Call>
decltype(auto) GLCheckedCall(Call&& call, const char* text, const char* file, int line)
{
    if constexpr (std::is_void_v<decltype(call())>)
    {
        call();
        ReportGLCallErrors(text, file, line);
    }
    else
    {
        decltype(auto) result = call();
        ReportGLCallErrors(text, file, line);
        return result;
    }
}
#define TAVIX_GL_CHECK(call) GLCheckedCall([&]() -> decltype(auto) { return call; }, #call, __FILE__, __LINE__)
#else
#define TAVIX_GL_CHECKS 0
#define TAVIX_GL_CHECK(call) call
#endif

// Label kinds: 0 buffer, 1 shader, 2 program, 3 vertex array, 4 query, 5 transform feedback, 6 sampler,
// 7 texture, 8 renderbuffer, 9 framebuffer. Nothing happens unless the context has labels.
void SetObjectLabel(GLESApiLayer& api, int kind, uint32_t name, int length, const char* text);
void GetObjectLabel(GLESApiLayer& api, int kind, uint32_t name, int bufferSize, int* length, char* text);
