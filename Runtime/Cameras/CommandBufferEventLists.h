#pragma once

// The command buffers a camera (23 events) or a light (4 events) runs at the points of its frame:
// one list per event, each entry holding one reference on its buffer. Copying a set copies every
// buffer (the copy holds new buffers, the source keeps its own). Main thread.
#include <cstdint>

#include "Runtime/Foundation/Containers/dynamic_array.h"

class RenderingCommandBuffer;
class RenderNodeQueue;
struct ShaderPassContext;

// Camera events, as the camera render runs them.
enum CameraCommandBufferEvent : int
{
    kCameraEventBeforeDepthTexture = 0,
    kCameraEventAfterDepthTexture = 1,
    kCameraEventBeforeDepthNormalsTexture = 2,
    kCameraEventAfterDepthNormalsTexture = 3,
    kCameraEventBeforeGBuffer = 4,
    kCameraEventAfterGBuffer = 5,
    kCameraEventBeforeLighting = 6,
    kCameraEventAfterLighting = 7,
    kCameraEventBeforeFinalPass = 8,
    kCameraEventAfterFinalPass = 9,
    kCameraEventBeforeForwardOpaque = 10,
    kCameraEventAfterForwardOpaque = 11,
    kCameraEventBeforeImageEffectsOpaque = 12,
    kCameraEventAfterImageEffectsOpaque = 13,
    kCameraEventBeforeSkybox = 14,
    kCameraEventAfterSkybox = 15,
    kCameraEventBeforeForwardAlpha = 16,
    kCameraEventAfterForwardAlpha = 17,
    kCameraEventBeforeImageEffects = 18,
    kCameraEventAfterImageEffects = 19,
    kCameraEventAfterEverything = 20,
    kCameraEventBeforeReflections = 21,
    kCameraEventAfterReflections = 22,
    kCameraEventCount = 23,
};

// Light events around the shadow map and the screen-space shadow mask.
enum LightCommandBufferEvent : int
{
    kLightEventBeforeShadowMap = 0,
    kLightEventAfterShadowMap = 1,
    kLightEventBeforeScreenspaceMask = 2,
    kLightEventAfterScreenspaceMask = 3,
    kLightEventCount = 4,
};

class CommandBufferEventLists
{
public:
    explicit CommandBufferEventLists(int eventCount);
    CommandBufferEventLists(const CommandBufferEventLists& other);
    // Releases this set's buffers and holds copies of the other's.
    CommandBufferEventLists& operator=(const CommandBufferEventLists& other);
    ~CommandBufferEventLists();

    int GetEventCount() const { return static_cast<int>(m_EventCount); }
    int GetCommandBufferCount(int event) const;
    RenderingCommandBuffer* GetCommandBuffer(int event, int index) const;
    // The list takes a reference; an event outside the set does nothing.
    void Add(int event, RenderingCommandBuffer* buffer);
    // Every entry of that buffer at the event, each releasing its reference.
    void Remove(int event, RenderingCommandBuffer* buffer);
    void ClearAll();
    // Holds the other set's buffers themselves (one more reference each), for a light's parameters
    // copied before a change: the buffers stay the ones attached.
    void ShareBuffersOf(const CommandBufferEventLists& other);

    // The preparation pass of every buffer of the event, in list order.
    void ExecuteAsync(int event, ShaderPassContext& context, RenderNodeQueue& nodes);
    void Execute(int event, ShaderPassContext& context, RenderNodeQueue& nodes);
    void ApplyGlobalProperties(int event, ShaderPassContext& context);
    // Every buffer of every event.
    void ReleaseTemporaries();
    // A fresh node list, preparation and execution of the event, the list destroyed: what a camera
    // or light does at one event point. Nothing for an event without buffers.
    void Run(int event, ShaderPassContext& context);

private:
    using List = dynamic_array<RenderingCommandBuffer*>;
    bool IsEvent(int event) const { return event >= 0 && event < static_cast<int>(m_EventCount); }
    void CopyBuffersFrom(const CommandBufferEventLists& other);

    List* m_Lists = nullptr;
    uint32_t m_EventCount = 0;
};
