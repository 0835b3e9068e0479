#pragma once

#include <cstdint>

// The six transfer back-ends, in the order of Object's transfer slots. Every engine class's
// Transfer template is instantiated once per back-end that exists in the build.
class StreamWriter;
class StreamReader;
class PPtrRemapper;
class TypeTreeBuilder;
class SwappingStreamReader;
class ConvertingBinaryReader;

// Per-field flags a class hands to the back-ends with a field (type-tree node flags).
using TransferMetaFlags = uint32_t;
constexpr TransferMetaFlags kNoTransferMetaFlags = 0;

// The back-ends a class's Transfer is instantiated for: X(Arg, Backend) for each. Adding a back-end
// is one entry here, plus its header in TransferBackendDefinitions.h.
#define TAVIX_TRANSFER_BACKENDS(X, Arg) \
    X(Arg, StreamWriter)                \
    X(Arg, StreamReader)                \
    X(Arg, SwappingStreamReader)
