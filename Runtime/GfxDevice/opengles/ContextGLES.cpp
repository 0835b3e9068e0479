/*
 * Tracks which GL context the device renders from and switches the per-context state along with
 * it. InitGLESDeviceContext brings up the platform context, then the API layer, then the first
 * record through MakeCurrent. From then on MakeCurrent finds or creates the record of a context,
 * and the getters answer from the current record, with fallback values while there is none. The
 * first record made becomes the main one, which later requests for kGLMainContext return to.
 */
#include "Runtime/GfxDevice/opengles/ContextGLES.h"

#include "Platform/GLContext/GLESPlatformContext.h"
#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/opengles/FramebufferStateGLES.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

ContextRecordGLES::ContextRecordGLES(GLContextID h, GLESApiLayer& layer, FramebufferDeviceHooksGLES* hooks)
    : handle(h), api(&layer)
{
    framebufferState = TAVIX_NEW(FramebufferStateGLES, MemoryLabel::GfxDevice, layer, hooks);
    framebufferState->SetDefaultFramebuffer(GLContextObject{0, layer.context});
}

ContextRecordGLES::~ContextRecordGLES()
{
    TAVIX_DELETE(framebufferState, MemoryLabel::GfxDevice);
}

ContextRegistryGLES::~ContextRegistryGLES()
{
    // The GL objects of the records belong to their contexts, which may be gone by now.
    for (auto& entry : m_Contexts)
        delete entry.second;
}

ContextRecordGLES* ContextRegistryGLES::MakeCurrent(GLESApiLayer& api, GLContextID handle)
{
    bool lookUp = true;
    // The main context is stored under the handle of the first call, so once a record exists it is
    // reached through m_MainRecord and not by a map lookup.
    if (handle == kGLMainContext)
    {
        api.SetContext(GetCurrentGLESContextOrSentinel());
        if (!m_Contexts.empty())
        {
            m_CurrentHandle = m_MainHandle;
            m_CurrentRecord = m_MainRecord;
            lookUp = false;
        }
    }
    else
        api.SetContext(handle);

    if (lookUp && handle != m_CurrentHandle)
    {
        auto it = m_Contexts.find(handle);
        if (it != m_Contexts.end())
        {
            m_CurrentHandle = handle;
            m_CurrentRecord = it->second;
        }
        else
        {
            // The record's constructor reads the layer's context for its default framebuffer, so
            // SetContext has to come before this.
            auto* record = new ContextRecordGLES(handle, api, m_Hooks);
            if (GetGraphicsCaps().gles.hasVertexArrayObjects)
                record->vertexArray = api.GenVertexArray();
            const bool first = m_Contexts.empty();
            m_Contexts.emplace(handle, record);
            m_CurrentHandle = handle;
            m_CurrentRecord = record;
            if (first)
            {
                m_MainHandle = handle;
                m_MainRecord = record;
            }
        }
    }
    // The reset comes last because the layer is handed this registry, which by now must point at
    // the new record.
    api.ResetState(this);
    return m_CurrentRecord;
}

GLContextObject ContextRegistryGLES::GetCurrentVertexArray()
{
    if (m_CurrentRecord == nullptr)
        return GLContextObject{0, ~0ull};
    // Taken by reference, so a regenerated vertex array is stored in the record and the next call
    // finds it.
    GLContextObject& vertexArray = m_CurrentRecord->vertexArray;
    if (GetGraphicsCaps().gles.hasVertexArrayObjects && gGLESApi != nullptr && !gGLESApi->IsVertexArray(vertexArray))
        vertexArray = gGLESApi->GenVertexArray();
    return vertexArray;
}

GLContextObject ContextRegistryGLES::GetCurrentDefaultFramebuffer() const
{
    return m_CurrentRecord != nullptr ? m_CurrentRecord->framebufferState->GetDefaultFramebuffer()
                                      : GLContextObject{0, kGLNoContext};
}

FramebufferStateGLES* ContextRegistryGLES::GetCurrentFramebufferState() const
{
    return m_CurrentRecord != nullptr ? m_CurrentRecord->framebufferState : nullptr;
}

void ContextRegistryGLES::NotifyOtherContexts(const RenderSurfaceGLES* surface)
{
    for (auto& entry : m_Contexts)
    {
        if (entry.first != m_CurrentHandle)
            entry.second->framebufferState->NoteSurfaceDestroyed(surface);
    }
}

void ContextRegistryGLES::ReleaseContextObjects()
{
    for (auto& entry : m_Contexts)
        entry.second->framebufferState->ForgetCache();
    // Without clearing the handle, MakeCurrent for the same context would skip its lookup and
    // return the null record.
    m_CurrentHandle = 0;
    m_CurrentRecord = nullptr;
}

GLContextID GetCurrentGLESContextOrSentinel()
{
    const GLContextHandle current = GetGLESPlatformCurrentContext();
    return current != 0 ? static_cast<GLContextID>(current) : kGLNoContext;
}

GLESContextLevel GetRequestedGLESContextLevel(GfxDeviceRenderer renderer, int selectedAPI)
{
    switch (renderer)
    {
    case kGfxRendererOpenGLES20: return kGLESContextES20;
    case kGfxRendererOpenGLES3x:
        // Selected API 3 gives the level with value 2; a selection outside 2 to 5 asks for the
        // highest ES level named here.
        return selectedAPI >= 2 && selectedAPI <= 5 ? static_cast<GLESContextLevel>(selectedAPI - 1) : kGLESContextES31AEP;
    case kGfxRendererOpenGLCore: return kGLESContextGL45;
    default: return kGLESContextNone;
    }
}

bool InitGLESDeviceContext(GLESApiLayer& api, ContextRegistryGLES& registry, GLESContextLevel& level)
{
    if (!InitGLESPlatformContext())
    {
        ErrorString("GLES: no GL context could be created or made current");
        return false;
    }
    if (!api.Init(level))
        return false;
    // Needs the initialised layer, as making the first record may generate a vertex array.
    registry.MakeCurrent(api, kGLMainContext);
    return true;
}
