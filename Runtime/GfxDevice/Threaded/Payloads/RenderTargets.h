/*
 * Each struct holds the arguments of one or more commands, and its Transfer template names the
 * fields in stream order. The same Transfer serves a writing and a reading S, so the order and
 * width of the calls inside it are the stream format for both ends. Surfaces travel as pointers,
 * not as contents, so a surface record must outlive the playing of the commands that name it.
 */
#pragma once

#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/Threaded/ThreadedRecords.h"

// The payloads of client render surfaces, the bound targets, resolves and framebuffer copies
// (Client/RenderTargets.cpp writes them, Worker/RenderTargets.cpp plays them).

// DestroyRenderSurfacePlatform, DiscardContents, GenerateMips, DeallocRenderSurface.
struct CmdSurface
{
    ClientRenderSurface* surface = nullptr;
    template <class S>
    void Transfer(S& s) { s.Ptr(surface); }
};

struct CmdAllocSurface
{
    ClientRenderSurface* surface = nullptr;
    uint8_t color = 0;
    template <class S>
    void Transfer(S& s)
    {
        s.Ptr(surface);
        // The single byte still takes a 4-byte item in the stream.
        s.U8(color);
    }
};

// CreateColorSurfacePlatform, CreateDepthSurfacePlatform.
struct CmdCreateSurface
{
    ClientRenderSurface* surface = nullptr;
    int32_t format = 0;
    template <class S>
    void Transfer(S& s)
    {
        s.Ptr(surface);
        s.I32(format);
    }
};

struct CmdRetargetSurface
{
    ClientRenderSurface* surface = nullptr;
    TextureID previous = 0;
    template <class S>
    void Transfer(S& s)
    {
        s.Ptr(surface);
        s.U32(previous);
    }
};

// Two surfaces as two items.
struct CmdResolveColor
{
    ClientRenderSurface* source = nullptr;
    ClientRenderSurface* destination = nullptr;
    template <class S>
    void Transfer(S& s)
    {
        s.Ptr(source);
        s.Ptr(destination);
    }
};

struct CmdBackBufferSurfaces
{
    ClientRenderSurface* color = nullptr;
    ClientRenderSurface* depth = nullptr;
    template <class S>
    void Transfer(S& s)
    {
        s.Ptr(color);
        s.Ptr(depth);
    }
};

struct CmdAliasSurface
{
    ClientRenderSurface* destination = nullptr;
    ClientRenderSurface* source = nullptr;
    template <class S>
    void Transfer(S& s)
    {
        // The destination goes first here, unlike in the resolves; both pointers have one type, so
        // a swap would compile unnoticed.
        s.Ptr(destination);
        s.Ptr(source);
    }
};

// The two surfaces as one 16-byte record.
struct CmdResolveDepth
{
    // Same fields as CmdResolveColor, but sent as one item instead of two, so the two payloads are
    // not interchangeable.
    struct Record
    {
        ClientRenderSurface* source;
        ClientRenderSurface* destination;
    } record{};
    template <class S>
    void Transfer(S& s) { s.Record8(record); }
};

// The setup with the client's surfaces; the worker puts in the real ones.
struct CmdSetRenderTargets
{
    GfxRenderTargetSetup setup{};
    template <class S>
    void Transfer(S& s) { s.Record8(setup); }
};

struct CmdSetSurfaceFlags
{
    struct Record
    {
        ClientRenderSurface* surface;
        uint32_t setBits;
        uint32_t keepMask;
    } record{};
    template <class S>
    void Transfer(S& s) { s.Record8(record); }
};

struct CmdCopyFramebuffer
{
    struct Record
    {
        ClientRenderSurface* color;
        ClientRenderSurface* depth;
        int32_t x;
        int32_t y;
        int32_t width;
        int32_t height;
    } record{};
    // Two 8-byte pointers and four 4-byte integers make 16 + 16 = 32 bytes with no padding; a
    // field that changes the size stops the build here.
    static_assert(sizeof(Record) == 32);
    template <class S>
    void Transfer(S& s) { s.Record8(record); }
};
