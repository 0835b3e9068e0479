#pragma once

#include <cstdint>

// The output textures the kit writes a system's lighting into: it only ever sees them through
// these two interfaces, and writes straight into the memory the updater names.
namespace GIKit
{
// Output kind of a system's lighting: 8-bit RGBM texels.
constexpr int kOutputKindSystem = 3;

class IGpuTextureUpdater
{
public:
    virtual void Release() = 0;
    virtual ~IGpuTextureUpdater() = default;
    virtual uint8_t* GetData() = 0;
    virtual int GetRowPitch() = 0;
    // A device texture handle for kits that upload themselves; 0 when the owner uploads.
    virtual uint64_t GetTextureHandle() = 0;
    // Whether the kit may write the texels from its worker threads.
    virtual bool IsCpuWritable() = 0;
    virtual void BeginUpdate() = 0;
    virtual void EndUpdate() = 0;
    virtual void OnOutputResized() = 0;
    virtual void OnOutputDiscarded() = 0;
    virtual bool IsKind(int kind) = 0;
};

class IGpuTexture
{
public:
    virtual void Release() = 0;
    virtual ~IGpuTexture() = default;
    virtual IGpuTextureUpdater* GetUpdater() = 0;
};
} // namespace GIKit
