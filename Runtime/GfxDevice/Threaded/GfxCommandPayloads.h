#pragma once

#include <cstdint>
#include <type_traits>

#include "Runtime/GfxDevice/Threaded/GfxCommandId.h"
#include "Runtime/GfxDevice/Threaded/GfxCommandStream.h"
#include "Runtime/GfxDevice/Threaded/Payloads/Buffers.h"
#include "Runtime/GfxDevice/Threaded/Payloads/Compute.h"
#include "Runtime/GfxDevice/Threaded/Payloads/Draws.h"
#include "Runtime/GfxDevice/Threaded/Payloads/Frames.h"
#include "Runtime/GfxDevice/Threaded/Payloads/Programs.h"
#include "Runtime/GfxDevice/Threaded/Payloads/RenderTargets.h"
#include "Runtime/GfxDevice/Threaded/Payloads/State.h"
#include "Runtime/GfxDevice/Threaded/Payloads/Textures.h"

// The payload of each command after its id: one Transfer that the client's writer and the worker's
// reader both run (GfxCommandStream.h), so the two cannot disagree on sizes, alignment or order. The
// command table names each command's payload type; Write<id> and Read<id> take that type and no
// other. A payload whose command carries bulk data after it says so with kDataFollows.

// The id alone.
struct CmdNone
{
    template <class S>
    void Transfer(S&)
    {
    }
};

// A command listed as written that no operation writes yet and the worker does not play: Write<id>
// does not compile for it, and the worker reports it.
struct CmdUnplayed
{
    template <class S>
    void Transfer(S&)
    {
    }
};

// SetRenderSurfaceName, SetBufferName, SetShaderProgramName: the client object and the name length
// (the zero included), then the name.
struct CmdObjectName
{
    struct Record
    {
        void* object;
        uint32_t length;
        uint32_t unwritten;
    } record{};
    const void* name = nullptr;
    uint64_t LargestInlineItem() const { return record.length; }
    template <class S>
    void Transfer(S& s)
    {
        s.Record8(record);
        s.Bytes(name, record.length);
    }
};

#define TAVIX_GFX_COMMAND_PAYLOAD(id, name, use, then, payload) \
    template <>                                                 \
    struct GfxCommandPayloadOf<kGfxCmd##name>                   \
    {                                                           \
        using Type = payload;                                   \
    };
TAVIX_GFX_COMMANDS(TAVIX_GFX_COMMAND_PAYLOAD)
#undef TAVIX_GFX_COMMAND_PAYLOAD

// Bulk data after the payload: the writer must not put another command between the two.
template <class Payload>
constexpr bool GfxPayloadHasDataAfter()
{
    if constexpr (requires { Payload::kDataFollows; })
        return Payload::kDataFollows;
    else
        return false;
}

// The largest item of the payload that must lie in one lap of the ring.
template <class Payload>
uint64_t GfxPayloadLargestInlineItem(const Payload& payload)
{
    if constexpr (requires { payload.LargestInlineItem(); })
        return payload.LargestInlineItem();
    else
        return 0;
}

// Reads the payload of the command whose id was just read: the type is the table's for that id.
template <GfxCommandId Id>
GfxCommandPayload<Id> ReadGfxCommand(GfxCommandReader& reader)
{
    GfxCommandPayload<Id> payload;
    reader.Read<Id>(payload);
    return payload;
}
