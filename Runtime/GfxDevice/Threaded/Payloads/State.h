#pragma once

#include <cstdint>

#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/Threaded/ThreadedRecords.h"

// The payloads of render state, matrices, viewport and scissor, texture bindings and stereo
// (Client/State.cpp writes them, Worker/State.cpp plays them).

// SetUserFrontFaceInverted, SetProjectionFlipY, SetSRGBWrite, SetWireframe: 1 or 0.
struct CmdFlag
{
    uint32_t enabled = 0;
    template <class S>
    void Transfer(S& s) { s.U32(enabled); }
};

struct CmdCullMode
{
    int32_t cullMode = 0;
    template <class S>
    void Transfer(S& s) { s.I32(cullMode); }
};

// One byte in a 4-byte item.
struct CmdObjectFrontFace
{
    uint8_t inverted = 0;
    template <class S>
    void Transfer(S& s) { s.U8(inverted); }
};

// The Create*State commands name the record to fill, the Set*State ones the record to set.
template <class Record>
struct CmdState
{
    Record* record = nullptr;
    template <class S>
    void Transfer(S& s) { s.Ptr(record); }
};

struct CmdSetStencilState
{
    ClientStencilState* record = nullptr;
    uint32_t stencilRef = 0;
    template <class S>
    void Transfer(S& s)
    {
        s.Ptr(record);
        s.U32(stencilRef);
    }
};

// World, view and projection matrices.
struct CmdMatrix
{
    Matrix4x4f matrix;
    template <class S>
    void Transfer(S& s) { s.Record(matrix); }
};

// The viewport and the scissor rectangle.
struct CmdRect
{
    RectInt rect{};
    template <class S>
    void Transfer(S& s) { s.Record(rect); }
};

struct CmdClear
{
    struct Record
    {
        uint32_t flags;
        float color[4];
        float depth;
        int32_t stencil;
    } record{};
    static_assert(sizeof(Record) == 28);
    template <class S>
    void Transfer(S& s) { s.Record(record); }
};

// Stage and count in one 8-byte item at 4-byte alignment, then the bindings as one item.
struct CmdSetTextures
{
    struct Header
    {
        uint32_t stage;
        int32_t count;
    } header{};
    const TextureBinding* bindings = nullptr;
    static_assert(sizeof(Header) == 8);
    uint32_t BindingCount() const { return header.count > 0 ? static_cast<uint32_t>(header.count) : 0u; }
    uint64_t LargestInlineItem() const { return sizeof(TextureBinding) * static_cast<uint64_t>(BindingCount()); }
    template <class S>
    void Transfer(S& s)
    {
        s.Record(header);
        if (header.count > 0)
            s.Array(bindings, BindingCount());
    }
};

struct CmdDepthBias
{
    float bias = 0.0f;
    float slopeBias = 0.0f;
    template <class S>
    void Transfer(S& s)
    {
        s.F32(bias);
        s.F32(slopeBias);
    }
};

struct CmdStereoEye
{
    int32_t eye = 0;
    template <class S>
    void Transfer(S& s) { s.I32(eye); }
};

struct CmdStereoMode
{
    int32_t mode = 0;
    template <class S>
    void Transfer(S& s) { s.I32(mode); }
};
