#pragma once

#include <cstdint>

#include "Runtime/GfxDevice/opengles/ApiGLES.h"

// Drains GL's error queue, logging each error (with prefix: "prefix: text"). True when there was none.
// A driver that keeps returning errors is cut off after eleven reports per call.
bool CheckGLError(GLESApiLayer& api, const char* prefix, const char* file, int line);
void ReportGLError(const char* prefix, const char* errorText, const char* file, int line);
const char* GetGLErrorText(uint32_t error);

// Label kinds: 0 buffer, 1 shader, 2 program, 3 vertex array, 4 query, 5 transform feedback, 6 sampler,
// 7 texture, 8 renderbuffer, 9 framebuffer. Nothing happens unless the context has labels.
void SetObjectLabel(GLESApiLayer& api, int kind, uint32_t name, int length, const char* text);
void GetObjectLabel(GLESApiLayer& api, int kind, uint32_t name, int bufferSize, int* length, char* text);
