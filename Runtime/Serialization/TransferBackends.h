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
// References that own what they point at: collecting the objects reachable from an object follows them.
constexpr TransferMetaFlags kTransferMetaFlagStrongReference = 0x40;
// With the builder option kTransferOmitFlaggedFieldIndices the node gets no field index.
constexpr TransferMetaFlags kTransferMetaFlagNoFieldIndex = 0x1000;
// The field's stored data is followed by padding to a multiple of 4.
constexpr TransferMetaFlags kTransferMetaFlagAlignBytes = 0x4000;
// Some descendant carries kTransferMetaFlagAlignBytes; never inherited from the parent.
constexpr TransferMetaFlags kTransferMetaFlagAnyChildUsesAlignBytes = 0x8000;

// The back-ends a class's Transfer is instantiated for: X(Arg, Backend) for each. Adding a back-end
// is one entry here, plus its header in TransferBackendDefinitions.h.
#define TAVIX_TRANSFER_BACKENDS(X, Arg) \
    X(Arg, StreamWriter)                \
    X(Arg, StreamReader)                \
    X(Arg, PPtrRemapper)                \
    X(Arg, TypeTreeBuilder)             \
    X(Arg, SwappingStreamReader)        \
    X(Arg, ConvertingBinaryReader)
