#pragma once

#include <cstdint>

#include "Runtime/GfxDevice/DrawBuffersRange.h"

// What a device counted during the frame (or the span between ResetFrameStats calls), and the
// estimate of the screen's memory. Owned by the device; touched only on the device's thread.
class GfxDeviceStats
{
public:
    // The counters that ResetFrameStats zeroes and Save/RestoreFrameStats copy.
    struct Counters
    {
        uint32_t renderTargetChanges;
        uint64_t backEndCounters0[2];
        // DrawBuffers: one batch per call, one draw call per range; triangles and primitives both
        // count primitives x instances, vertices count vertices x instances.
        uint32_t batches;
        uint32_t drawCalls;
        uint32_t triangles;
        uint32_t primitives;
        uint32_t vertices;
        uint32_t dynamicBatches;
        uint32_t dynamicBatchedMeshes;
        uint32_t dynamicBatchedTriangles;
        uint32_t dynamicBatchedVertices;
        uint32_t setPassCalls;
        int64_t dynamicBatchingTicks;
        uint64_t backEndCounters1[4];
        uint32_t framebufferCopies; // frame-buffer copies into render textures
    };

    struct ScreenMemory
    {
        int64_t width = 64;
        int64_t height = 64;
        int32_t frontBytesPerPixel = 4;
        int32_t backBytesPerPixel = 4;
        int32_t depthBytesPerPixel = 4;
        int32_t samples = 0;
        int64_t estimatedBytes = 0xC000;
    };

    GfxDeviceStats() { ResetCounters(); }

    // Stores width and height, each of the other values only when >= 0, then estimates
    // width x height x (front + max(samples, 1) x (back + depth)) bytes.
    virtual void SetScreenParameters(int width, int height, int backBytesPerPixel, int frontBytesPerPixel,
                                     int depthBytesPerPixel, int samples);
    virtual void ReservedNoOp() {}

    void ResetCounters();
    // Counters, the extra value and the render time; the screen estimate stays.
    void CopyCountersFrom(const GfxDeviceStats& other);

    // Adds one draw: primitives x instances, vertices x instances (instances 0 counts as 1).
    void AddDrawCall(uint32_t primitives, uint32_t vertices, uint32_t instances);
    // What a back-end counts for one DrawBuffers call: one batch, and one draw per range with its
    // primitives taken from the index count (or the vertex count when not indexed).
    void AddDrawBuffers(const DrawBuffersRange* ranges, int rangeCount, bool indexed);

    Counters& GetCounters() { return m_Counters; }
    const Counters& GetCounters() const { return m_Counters; }
    const ScreenMemory& GetScreenMemory() const { return m_Screen; }

    // Bytes of the render textures that exist now (not a frame counter: never reset).
    void AddRenderTextureBytes(int64_t delta) { m_RenderTextureBytes += delta; }
    int64_t GetRenderTextureBytes() const { return m_RenderTextureBytes; }

    // Time measurement of BeginFrameStats / EndFrameStats.
    void BeginMeasuring(double now);
    void EndMeasuring(double now);
    bool IsMeasuring() const { return m_Measuring != 0; }
    float GetRenderTime() const { return m_RenderTime; }
    // Takes out time that was spent waiting rather than rendering (the threaded device's stream waits).
    void SubtractRenderTime(double seconds) { m_RenderTime -= static_cast<float>(seconds); }

private:
    Counters m_Counters;
    ScreenMemory m_Screen;
    double m_MeasureStart = 0.0;
    float m_RenderTime = 0.0f;
    uint32_t m_ExtraValue = 0;
    int64_t m_RenderTextureBytes = 0;
    uint8_t m_Measuring = 0;
};
