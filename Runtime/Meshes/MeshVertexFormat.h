#pragma once

// Vertex formats: one MeshVertexFormat per distinct channel layout used for drawing, each caching the
// device declarations of the channel requests drawn with it. Missing texture coordinates read the
// nearest lower set; a missing normal, colour or tangent reads the device's constant default
// buffers. Formats are never removed while the program runs. Any thread: creation and the caches
// take their own locks.
#include <cstdint>
#include <map>

#include "Runtime/Foundation/Threads/Mutex.h"
#include "Runtime/GfxDevice/VertexDeclarationCache.h"
#include "Runtime/Meshes/VertexData.h"

class VertexDeclaration;

// Channels the devices of this system can feed from their default buffers (normal, colour, tangent).
constexpr uint32_t kDeviceDefaultChannelMask = 0x86;

class MeshVertexFormat
{
public:
    MeshVertexFormat(uint32_t serial, const VertexChannelLayout& layout);

    // The declaration for the requested channels, with the additional format's streams after this
    // format's (null: none). Cached per request.
    VertexDeclaration* GetVertexDeclaration(uint32_t requestedChannels, const MeshVertexFormat* additional);
    // The layout the declaration of a request is made from (stream numbers of the default buffers
    // after the format's own and the additional streams).
    void BuildDeclarationLayout(uint32_t effectiveMask, const MeshVertexFormat* additional, VertexChannelLayout& out) const;
    uint32_t GetEffectiveMask(uint32_t requestedChannels) const;
    int GetStreamCount() const;

    uint32_t GetSerial() const { return m_Serial; }
    uint32_t GetAvailableChannels() const { return m_AvailableChannels; }
    const VertexChannelLayout& GetLayout() const { return m_Layout; }
    size_t GetCachedDeclarationCount() const;
    // The device's declarations go with the device.
    void ClearDeclarations();

private:
    uint32_t m_Serial;
    uint32_t m_AvailableChannels;
    VertexChannelLayout m_Layout;
    std::map<uint64_t, VertexDeclaration*> m_Declarations;
    mutable Mutex m_Mutex;
};

class MeshVertexFormatManager
{
public:
    // The format with exactly this layout, created on first use.
    MeshVertexFormat* GetMeshVertexFormat(const ChannelInfo layout[kVertexChannelCount]);
    size_t GetFormatCount() const;
    // Run before a device is created (the old device's declarations are gone).
    void ClearDeclarationCaches();

    ~MeshVertexFormatManager();

private:
    std::map<VertexChannelLayout, MeshVertexFormat*> m_Formats;
    uint32_t m_Serial = 0;
    mutable Mutex m_Mutex;
};

// The global manager (made by the vertex-format unit's start-up callback, freed at its cleanup).
MeshVertexFormatManager& GetMeshVertexFormatManager();

// A fixed layout a unit draws with, registered by its static initialiser and resolved at engine
// start-up into a format.
struct StaticMeshVertexFormat
{
    uint32_t channelMask = 0;
    MeshVertexFormat* format = nullptr;

    // False (logged) when the list is full.
    static bool Register(StaticMeshVertexFormat& record, uint32_t channelMask);
    static void ResolveAll();
    static constexpr int kCapacity = 20;
};

// The mesh unit's own: Normal only, for the second extra buffer of a draw.
StaticMeshVertexFormat& GetNormalOnlyVertexFormat();
