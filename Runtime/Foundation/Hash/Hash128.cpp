/*
 * Formats a hash by passing its 16 raw bytes to HexStringFromBytes.
 */
#include "Runtime/Foundation/Hash/Hash128.h"

#include "Runtime/Foundation/Text/HexEncoding.h"

core::string Hash128ToHex(const Hash128& hash)
{
    return HexStringFromBytes(hash.u64, sizeof(hash.u64));
}
