#pragma once

#include <cstdint>

// The options word every transfer back-end carries first; each bit belongs to the code that tests it.
// The object model defines the bits its references and components test (PPtr.h, Component.h).
using TransferOptions = uint32_t;

// Type-tree builder: nodes flagged kTransferMetaFlagNoFieldIndex get no field index.
constexpr TransferOptions kTransferOmitFlaggedFieldIndices = 0x20;
// Set for every object of a serialized file.
constexpr TransferOptions kTransferSerializedFileObject = 0x100;
// The data is in the other byte order.
constexpr TransferOptions kTransferSwapEndianess = 0x200;
// The tree is built only to be compared with another.
constexpr TransferOptions kTransferBuildTreeForComparison = 0x2000;
// The file is a built-in resources file.
constexpr TransferOptions kTransferBuiltinResourcesFile = 0x1000000;
