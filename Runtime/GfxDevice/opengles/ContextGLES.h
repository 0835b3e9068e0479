#pragma once

#include <map>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/opengles/ApiGLES.h"

class FramebufferStateGLES;
class FramebufferDeviceHooksGLES;
struct RenderSurfaceGLES;

// Vertex array objects and framebuffer objects exist only in the context that made them, so the device
// keeps one record per GL context it has rendered from, with its render-target state (the framebuffer
// cache) and its vertex array object.
struct ContextRecordGLES
{
    ContextRecordGLES(GLContextID handle, GLESApiLayer& api, FramebufferDeviceHooksGLES* hooks);
    ~ContextRecordGLES();
    ContextRecordGLES(const ContextRecordGLES&) = delete;
    ContextRecordGLES& operator=(const ContextRecordGLES&) = delete;

    GLContextID handle = kGLNoContext;
    GLESApiLayer* api = nullptr;
    FramebufferStateGLES* framebufferState = nullptr; // owned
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
    FramebufferStateGLES* GetCurrentFramebufferState() const;
    // Every record but the current one learns that the surface is gone.
    void NotifyOtherContexts(const RenderSurfaceGLES* surface);
    // Empties every record's framebuffer cache (the objects go with their contexts) and forgets which
    // record is current; the records stay registered for the next MakeCurrent.
    void ReleaseContextObjects();
    // What the records' framebuffer states call back into (the device); before the first MakeCurrent.
    void SetFramebufferHooks(FramebufferDeviceHooksGLES* hooks) { m_Hooks = hooks; }

    ContextRecordGLES* GetCurrentRecord() const { return m_CurrentRecord; }
    ContextRecordGLES* GetMainRecord() const { return m_MainRecord; }
    size_t GetRecordCount() const { return m_Contexts.size(); }

private:
    std::map<GLContextID, ContextRecordGLES*> m_Contexts;
    GLContextID m_CurrentHandle = kGLNoContext;
    ContextRecordGLES* m_CurrentRecord = nullptr;
    GLContextID m_MainHandle = kGLNoContext;
    ContextRecordGLES* m_MainRecord = nullptr;
    FramebufferDeviceHooksGLES* m_Hooks = nullptr;
};

// The platform's current GL context, or kGLNoContext.
GLContextID GetCurrentGLESContextOrSentinel();

// The context level a renderer asks for (the ES 3 renderer follows the selected rendering API).
GLESContextLevel GetRequestedGLESContextLevel(GfxDeviceRenderer renderer, int selectedAPI);

// The context part of the device's start-up: the platform's contexts, the layer at the requested level
// (lowered to what the context supports), and the main context record with its state reset. False when
// there is no context or it reports no version; the device's creation then fails.
bool InitGLESDeviceContext(GLESApiLayer& api, ContextRegistryGLES& registry, GLESContextLevel& level);
