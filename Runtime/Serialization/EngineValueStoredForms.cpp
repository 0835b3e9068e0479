#include "Runtime/Serialization/EngineValueStoredForms.h"

#include "Runtime/Serialization/Json/JsonTransferReader.h"
#include "Runtime/Serialization/Json/JsonTransferWriter.h"
#include "Runtime/Serialization/TransferBackendDefinitions.h"

template <class TransferFunction>
void StoredColorRGBA::Transfer(TransferFunction& transfer)
{
    if constexpr (std::is_same_v<TransferFunction, TypeTreeBuilder>)
        transfer.SetVersion(2);
    uint32_t packed = color.GetUInt32();
    transfer.Transfer(packed, "rgba", 0x1);
    if constexpr (kStoredFormReadsStream<TransferFunction>)
    {
        // The bytes are r, g, b, a in every file: undo the reader's reversal of the word.
        if (TransferSwapsBytes(transfer))
            packed = __builtin_bswap32(packed);
        color = ColorRGBA32::FromUInt32(packed);
    }
    else if constexpr (std::is_same_v<TransferFunction, JsonTransferReader>)
        color = ColorRGBA32::FromUInt32(packed);
}

#define TAVIX_INSTANTIATE_STORED_COLOR(Arg, Backend) template void StoredColorRGBA::Transfer(Backend& transfer);
TAVIX_TRANSFER_BACKENDS(TAVIX_INSTANTIATE_STORED_COLOR, 0)
// Gradients in JSON (line and trail parameters) hold their keys in this form too.
template void StoredColorRGBA::Transfer(JsonTransferReader& transfer);
template void StoredColorRGBA::Transfer(JsonTransferWriter& transfer);
