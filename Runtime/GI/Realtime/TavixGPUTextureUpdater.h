#pragma once

#include <cstdint>

#include "Platform/GIKit/GIKitTextures.h"

// Tells the kit where a system's output lies in an engine texture's pixel memory (not owned) and
// in which layout. Everything is fixed at creation.
class TavixGPUTextureUpdater : public GIKit::IGpuTextureUpdater
{
public:
    static constexpr int kFixedFive = 5;

    // Through the kit's allocator. data null and rowPitch 0 for a system without an atlas.
    static TavixGPUTextureUpdater* Create(int kind, int rowPitch, int width, int height, uint8_t* data, int colorSpace,
                                          int output);
    TavixGPUTextureUpdater(int kind, int rowPitch, int width, int height, uint8_t* data, int colorSpace, int output)
        : m_Kind(kind), m_RowPitch(rowPitch), m_Width(width), m_Height(height), m_Data(data), m_ColorSpace(colorSpace),
          m_Output(output)
    {
    }
    void Release() override;
    ~TavixGPUTextureUpdater() override {}
    uint8_t* GetData() override { return m_Data; }
    int GetRowPitch() override { return m_RowPitch; }
    uint64_t GetTextureHandle() override { return 0; }
    bool IsCpuWritable() override { return true; }
    void BeginUpdate() override {}
    void EndUpdate() override {}
    void OnOutputResized() override {}
    void OnOutputDiscarded() override {}
    bool IsKind(int kind) override { return kind == m_Kind; }

    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    int GetColorSpace() const { return m_ColorSpace; }
    int GetOutput() const { return m_Output; }
    int GetFixedFive() const { return m_Five; }

private:
    int m_Kind;
    int m_RowPitch;
    int m_Width;
    int m_Height;
    uint8_t* m_Data;
    int m_ColorSpace;
    int m_Five = kFixedFive;
    int m_Output;
};
