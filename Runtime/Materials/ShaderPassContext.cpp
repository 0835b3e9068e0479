/*
 * Manages the lifetime of the shared pass context and copies one context into another field by
 * field, since the type's copy constructor and assignment are deleted.
 */
#include "Runtime/Materials/ShaderPassContext.h"

#include "Runtime/Foundation/Memory/MemoryManager.h"

ShaderPassContext* g_SharedPassContext = nullptr;

// A field added to the struct must be copied here too, or the destination keeps its old value.
void ShaderPassContext::CopyFrom(ShaderPassContext& destination, const ShaderPassContext& source)
{
    destination.flags = source.flags;
    destination.keywords = source.keywords;
    destination.properties.CopyFrom(source.properties);
    destination.setsStencilState = source.setsStencilState;
    destination.jobifiedRendering = source.jobifiedRendering;
}

void CreateSharedPassContext()
{
    if (g_SharedPassContext == nullptr)
        g_SharedPassContext = TAVIX_NEW(ShaderPassContext, MemoryLabel::Shader);
}

void DestroySharedPassContext()
{
    TAVIX_DELETE(g_SharedPassContext, MemoryLabel::Shader);
    g_SharedPassContext = nullptr;
}
