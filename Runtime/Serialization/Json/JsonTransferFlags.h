#pragma once

#include "Runtime/Serialization/TransferBackends.h"
#include "Runtime/Serialization/TransferOptions.h"

// Transfer option bit the JSON back-ends test (besides kTransferFileRelativeReferences, PPtr.h):
// members marked kTransferMetaFlagSkippableInJson are neither read nor written.
constexpr TransferOptions kTransferSkipMarkedJsonMembers = 0x2;

// Member meta flags the JSON back-ends honour. A member's effective flags are its own OR-ed with
// those of every enclosing member.
constexpr TransferMetaFlags kTransferMetaFlagSkippableInJson = 0x80000;
// An 8-bit unsigned member holds a boolean: JSON true/false.
constexpr TransferMetaFlags kTransferMetaFlagByteIsBoolean = 0x100;
// A 64-bit integer member is 16 hexadecimal digits, two per byte in memory order.
constexpr TransferMetaFlags kTransferMetaFlagHexadecimal64 = 0x1000000;
