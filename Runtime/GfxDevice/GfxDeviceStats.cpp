/*
 * Keeps a device's per-frame draw counters, its render time and an estimate of screen memory.
 * AddDrawBuffers turns each range into one AddDrawCall, while BeginMeasuring and EndMeasuring
 * bracket a span whose length is added to the render time. ResetCounters clears only the counters,
 * so render time carries on across it.
 */
#include "Runtime/GfxDevice/GfxDeviceStats.h"

#include <algorithm>
#include <cstring>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

void GfxDeviceStats::SetScreenParameters(int width, int height, int backBytesPerPixel, int frontBytesPerPixel,
                                         int depthBytesPerPixel, int samples)
{
    m_Screen.width = width;
    m_Screen.height = height;
    if (backBytesPerPixel >= 0)
        m_Screen.backBytesPerPixel = backBytesPerPixel;
    if (frontBytesPerPixel >= 0)
        m_Screen.frontBytesPerPixel = frontBytesPerPixel;
    if (depthBytesPerPixel >= 0)
        m_Screen.depthBytesPerPixel = depthBytesPerPixel;
    if (samples >= 0)
        m_Screen.samples = samples;
    // At least one sample is counted. The defaults give 64 x 64 x (4 + 1 x (4 + 4)) = 49152 bytes,
    // which is 0xC000.
    const int64_t sampleCount = std::max<int64_t>(m_Screen.samples, 1);
    m_Screen.estimatedBytes = m_Screen.width * m_Screen.height *
                              (m_Screen.frontBytesPerPixel + sampleCount * (m_Screen.backBytesPerPixel + m_Screen.depthBytesPerPixel));
}

void GfxDeviceStats::ResetCounters()
{
    // Clearing raw bytes is valid only while Counters holds plain integers.
    std::memset(&m_Counters, 0, sizeof(m_Counters));
}

void GfxDeviceStats::CopyCountersFrom(const GfxDeviceStats& other)
{
    // The render-texture bytes and a running measurement stay with this object too.
    m_Counters = other.m_Counters;
    m_ExtraValue = other.m_ExtraValue;
    m_RenderTime = other.m_RenderTime;
}

void GfxDeviceStats::AddDrawCall(uint32_t primitives, uint32_t vertices, uint32_t instances)
{
    const uint32_t count = std::max<uint32_t>(instances, 1);
    m_Counters.drawCalls++;
    m_Counters.triangles += primitives * count;
    m_Counters.primitives += primitives * count;
    m_Counters.vertices += vertices * count;
}

void GfxDeviceStats::AddDrawBuffers(const DrawBuffersRange* ranges, int rangeCount, bool indexed)
{
    if (rangeCount <= 0)
        return;
    m_Counters.batches++;
    for (int i = 0; i < rangeCount; ++i)
    {
        const DrawBuffersRange& range = ranges[i];
        // An indexed cube of 36 indices and 24 vertices, drawn as triangles with 2 instances, adds
        // 24 primitives and 48 vertices.
        const uint32_t elements = indexed ? range.indexCount : range.vertexCount;
        AddDrawCall(GetPrimitiveCount(elements, static_cast<GfxPrimitiveType>(range.topology)), range.vertexCount,
                    range.instanceCount);
    }
}

void GfxDeviceStats::BeginMeasuring(double now)
{
    m_Measuring = 1;
    m_MeasureStart = now;
}

void GfxDeviceStats::EndMeasuring(double now)
{
    m_Measuring = 0;
    // Subtracting as doubles before narrowing keeps short spans exact when the clock value is
    // large.
    m_RenderTime += static_cast<float>(now - m_MeasureStart);
}
