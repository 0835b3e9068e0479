#pragma once

#include <map>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/opengles/ApiGLES.h"

// Vertex array objects and framebuffer objects exist only in the context that made them, so the device
// keeps one record per GL context it has rendered from. The render-target state of a record (its
// framebuffer cache) joins with the device core; until then a record knows its default framebuffer.
struct ContextRecordGLES
{
    GLContextID handle = kGLNoContext;
    GLESApiLayer* api = nullptr;
    GLContextObject defaultFramebuffer;
    GLContextObject vertexArray{0, ~0ull};
};

class ContextRegistryGLES
{
public:
    ~ContextRegistryGLES();

    // Makes the context current in the registry (1: the context that was current when the device
    // started, the main record), then resets the layer's GL state for it.
    ContextRecordGLES* MakeCurrent(GLESApiLayer& api, GLContextID handle);
    // The current record's vertex array object, made anew when GL no longer knows it.
    GLContextObject GetCurrentVertexArray();
    GLContextObject GetCurrentDefaultFramebuffer() const;
    // Forgets which record is current; the records stay registered for the next MakeCurrent.
    void ReleaseContextObjects();

    ContextRecordGLES* GetCurrentRecord() const { return m_CurrentRecord; }
    ContextRecordGLES* GetMainRecord() const { return m_MainRecord; }
    size_t GetRecordCount() const { return m_Contexts.size(); }

private:
    std::map<GLContextID, ContextRecordGLES*> m_Contexts;
    GLContextID m_CurrentHandle = kGLNoContext;
    ContextRecordGLES* m_CurrentRecord = nullptr;
    GLContextID m_MainHandle = kGLNoContext;
    ContextRecordGLES* m_MainRecord = nullptr;
};

// The platform's current GL context, or kGLNoContext.
GLContextID GetCurrentGLESContextOrSentinel();

// The context level a renderer asks for (the ES 3 renderer follows the selected rendering API).
GLESContextLevel GetRequestedGLESContextLevel(GfxDeviceRenderer renderer, int selectedAPI);

// The context part of the device's start-up: the platform's contexts, the layer at the requested level
// (lowered to what the context supports), and the main context record with its state reset. False when
// there is no context or it reports no version; the device's creation then fails.
bool InitGLESDeviceContext(GLESApiLayer& api, ContextRegistryGLES& registry, GLESContextLevel& level);
