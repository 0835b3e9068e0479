#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/String.h"

struct AsyncReadCommand;

// A byte range of another file that holds an asset's payload (audio data, texture pixels): the
// serialized record "m_Source", "m_Offset", "m_Size". An empty source means no file data.
struct ResourceFileRange
{
    core::string m_Source;
    uint64_t m_Offset = 0;
    uint64_t m_Size = 0;

    // Audio clips store it under this type name.
    static const char* GetTypeString() { return "StreamedResource"; }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    bool operator==(const ResourceFileRange& other) const
    {
        return m_Source == other.m_Source && m_Offset == other.m_Offset && m_Size == other.m_Size;
    }
    bool operator!=(const ResourceFileRange& other) const { return !(*this == other); }
};

// The file-system path of a streamed resource's source. Sources come from data files, so they may
// only name files inside the player data folder (relative paths start there) or inside a mounted
// archive: a source with a ".." component, or a local absolute path outside the data folder, is
// refused with an error. An empty source answers false without a message.
bool ResolveResourceFileRangePath(const core::string& source, core::string& resolved);

// Fills a read command for the whole range into buffer (which must hold m_Size bytes); false, with
// the command untouched, when the source does not resolve.
bool PrepareResourceFileRangeRead(const ResourceFileRange& range, void* buffer, AsyncReadCommand& command);
