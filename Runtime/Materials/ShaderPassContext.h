#pragma once

#include <cstdint>

#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Materials/ShaderKeywords.h"

// What every pass application starts from: the active keywords, the global shader properties and
// two flags. The process-wide one is g_SharedPassContext, which the camera walk hands each render;
// a camera's render loops reach it through their RenderLoopContext. Renderers copy it before adding
// their own keywords and properties.
struct ShaderPassContext
{
    ShaderPassContext() : properties(MemoryLabel::Shader) {}
    ShaderPassContext(const ShaderPassContext&) = delete;
    ShaderPassContext& operator=(const ShaderPassContext&) = delete;

    static void CopyFrom(ShaderPassContext& destination, const ShaderPassContext& source);

    uint32_t flags = 0;
    ShaderKeywordSet keywords;
    ShaderPropertySheet properties;
    uint8_t setsStencilState = 1; // pass application sets the stencil state, not only its reference
    uint8_t jobifiedRendering = 0; // other threads may apply passes now: variants are never removed
};

// Created at engine graphics start-up and destroyed at its shutdown (main thread); null outside.
extern ShaderPassContext* g_SharedPassContext;
void CreateSharedPassContext();
void DestroySharedPassContext();
