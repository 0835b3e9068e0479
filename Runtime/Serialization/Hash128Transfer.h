/*
 * Moves a hash through a transfer back-end as a nested record of single-byte fields, with one
 * routine serving both reading and writing.
 */
#pragma once

#include <cstdint>
#include <cstring>

#include "Runtime/Foundation/Hash/Hash128.h"
#include "Runtime/Serialization/RecordTransfers.h"

inline constexpr const char* kHash128ByteNames[16] = {
    "bytes[0]", "bytes[1]", "bytes[2]",  "bytes[3]",  "bytes[4]",  "bytes[5]",  "bytes[6]",  "bytes[7]",
    "bytes[8]", "bytes[9]", "bytes[10]", "bytes[11]", "bytes[12]", "bytes[13]", "bytes[14]", "bytes[15]"};

// "Hash128": sixteen "UInt8" "bytes[0]" .. "bytes[15]", in memory order.
template <class TransferFunction>
void TransferHash128(TransferFunction& transfer, Hash128& hash, const char* name,
                     TransferMetaFlags metaFlags = kNoTransferMetaFlags)
{
    TransferNestedRecord(transfer, name, "Hash128", &hash, metaFlags, [&](auto& t) {
        uint8_t bytes[16];
        // Filled before the loop because a writer needs the values and a reader such as
        // JsonTransferReader leaves a missing member's byte untouched, so that byte keeps the
        // hash's old value.
        std::memcpy(bytes, &hash, sizeof(bytes));
        for (int i = 0; i < 16; ++i)
            t.Transfer(bytes[i], kHash128ByteNames[i]);
        std::memcpy(&hash, bytes, sizeof(bytes));
    });
}
