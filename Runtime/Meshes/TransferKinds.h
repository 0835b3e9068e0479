#pragma once

#include <type_traits>

#include "Runtime/Serialization/TransferBackends.h"

// Which way a transfer back-end moves data, for the stored forms that read and write differently.
template <class TransferFunction>
constexpr bool kTransferReadsStream = std::is_same_v<TransferFunction, StreamReader> ||
                                      std::is_same_v<TransferFunction, SwappingStreamReader> ||
                                      std::is_same_v<TransferFunction, ConvertingBinaryReader>;
template <class TransferFunction>
constexpr bool kTransferWritesStream = std::is_same_v<TransferFunction, StreamWriter>;
template <class TransferFunction>
constexpr bool kTransferBuildsTree = std::is_same_v<TransferFunction, TypeTreeBuilder>;
template <class TransferFunction>
constexpr bool kTransferRemaps = std::is_same_v<TransferFunction, PPtrRemapper>;
