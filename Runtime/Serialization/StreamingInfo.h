#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/String.h"

// Where data kept outside the serialized file lies (textures keep their image data there): a byte
// range of the file at path. Stored as offset, size, the path string, then padding to 4; the type
// tree names it "StreamingInfo" (TypeTreeBuilder::TransferStreamingInfo).
struct StreamingInfo
{
    uint32_t offset = 0;
    uint32_t size = 0;
    core::string path;

    static const char* GetTypeString() { return "StreamingInfo"; }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(offset, "offset");
        transfer.Transfer(size, "size");
        transfer.Transfer(path, "path");
        transfer.Align();
    }
};
