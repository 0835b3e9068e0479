#pragma once

// The complete back-ends named by TAVIX_TRANSFER_BACKENDS, for the sources that instantiate
// transfers (TAVIX_IMPLEMENT_TRANSFER).
#include "Runtime/Serialization/ConvertingBinaryReader.h"
#include "Runtime/Serialization/PPtrRemapper.h"
#include "Runtime/Serialization/StreamReader.h"
#include "Runtime/Serialization/StreamWriter.h"
#include "Runtime/Serialization/SwappingStreamReader.h"
#include "Runtime/Serialization/TransferBackends.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"

#include <type_traits>

// Whether the back-end reverses the byte order of what it reads (the swapping reader always, the
// converting reader for data of the other byte order).
template <class TransferFunction>
bool TransferSwapsBytes(TransferFunction& transfer)
{
    if constexpr (std::is_same_v<TransferFunction, SwappingStreamReader>)
        return true;
    else if constexpr (std::is_same_v<TransferFunction, ConvertingBinaryReader>)
        return transfer.IsSwapping();
    else
        return false;
}
