#pragma once

#include <cstdint>
#include <cstring>

#include "Runtime/GfxDevice/Threaded/ThreadedRecords.h"

class ProducerConsumerBuffer;
class ThreadedDisplayList;
struct ImageReference;

// The payloads of frames, presents, read-backs, the render context, display lists, the stream
// switches, plug-ins and the active display (Client/Frames.cpp writes them, Worker/Frames.cpp plays
// them).

struct CmdFramesInFlight
{
    int32_t count = 0;
    template <class S>
    void Transfer(S& s) { s.I32(count); }
};

// The header as one 8-byte item at 4-byte alignment, then the display when it has one.
struct CmdPresentFrame
{
    struct Header
    {
        uint8_t signalPresent;
        uint8_t hasValue;
        uint8_t zero[2];
        uint32_t presentNumber;
    } header{};
    uint32_t value = 0;
    static_assert(sizeof(Header) == 8);
    template <class S>
    void Transfer(S& s)
    {
        s.Record(header);
        if (header.hasValue)
            s.U32(value);
    }
};

struct CmdCaptureScreenshot
{
    struct Record
    {
        int32_t left;
        int32_t bottom;
        int32_t width;
        int32_t height;
        uint8_t* destination;
        uint8_t* result;
    } record{};
    static_assert(sizeof(Record) == 32);
    template <class S>
    void Transfer(S& s) { s.Record8(record); }
};

struct CmdReadbackImage
{
    struct Record
    {
        ImageReference* image;
        int32_t left;
        int32_t bottom;
        int32_t width;
        int32_t height;
        int32_t destX;
        int32_t destY;
        uint8_t* result;
    } record{};
    static_assert(sizeof(Record) == 40);
    template <class S>
    void Transfer(S& s) { s.Record8(record); }
};

// The context, then the client's back-buffer records the worker refills.
struct CmdResetRenderContext
{
    uint64_t contextHandle = 0;
    ClientRenderSurface* color = nullptr;
    ClientRenderSurface* depth = nullptr;
    template <class S>
    void Transfer(S& s)
    {
        s.U64(contextHandle);
        s.Ptr(color);
        s.Ptr(depth);
    }
};

// The list to play; the values of its patches follow.
struct CmdDisplayList
{
    static constexpr bool kDataFollows = true;
    ThreadedDisplayList* list = nullptr;
    template <class S>
    void Transfer(S& s) { s.Ptr(list); }
};

// SwitchStream: the stream to read from; ReturnToMainStream carries one too, unused.
struct CmdStream
{
    ProducerConsumerBuffer* stream = nullptr;
    template <class S>
    void Transfer(S& s) { s.Ptr(stream); }
};

struct CmdPluginDeviceEvent
{
    int32_t event = 0;
    template <class S>
    void Transfer(S& s) { s.I32(event); }
};

struct CmdPluginEvent
{
    uint64_t callback = 0;
    int32_t eventId = 0;
    template <class S>
    void Transfer(S& s)
    {
        s.U64(callback);
        s.I32(eventId);
    }
};

// The two arguments in one 8-byte item at 4-byte alignment.
struct CmdForwardToGlobalObject
{
    struct Record
    {
        int32_t first;
        int32_t second;
    } record{};
    static_assert(sizeof(Record) == 8);
    template <class S>
    void Transfer(S& s) { s.Record(record); }
};

struct CmdDisplayIndex
{
    int32_t display = 0;
    template <class S>
    void Transfer(S& s) { s.I32(display); }
};
