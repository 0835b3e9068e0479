#pragma once

// Field helpers shared by the serialized-shader record transfers (SerializedShader*.cpp only).

#include <cstdint>

#include "Runtime/Materials/SerializedShader.h"
#include "Runtime/Serialization/RecordTransfers.h"
#include "Runtime/Serialization/TransferBackendDefinitions.h"

// One instance of Record::Transfer per binary back-end.
#define TAVIX_SHADER_RECORD_INSTANTIATE_ONE(Record, Backend) template void Record::Transfer(Backend& transfer);
#define TAVIX_IMPLEMENT_SHADER_RECORD(Record) TAVIX_TRANSFER_BACKENDS(TAVIX_SHADER_RECORD_INSTANTIATE_ONE, Record)

// A string field followed by padding to 4.
template <class TransferFunction>
void TransferAlignedString(TransferFunction& transfer, core::string& text, const char* name)
{
    transfer.Transfer(text, name);
    transfer.Align();
}

// A field held in 32 bits and stored as one signed byte: truncated when written, sign-extended when read.
template <class TransferFunction>
void TransferSInt8Field(TransferFunction& transfer, int32_t& value, const char* name)
{
    int8_t stored = static_cast<int8_t>(value);
    transfer.Transfer(stored, name);
    if constexpr (kIsReadTransfer<TransferFunction>)
        value = stored;
}

// A property id stored as its name: node "FastPropertyName" with the string "name". Reading interns
// the name; "<noninit>" reads back as no property.
template <class TransferFunction>
void TransferPropertyName(TransferFunction& transfer, FastPropertyName& id, const char* name)
{
    TransferNestedRecord(transfer, name, "FastPropertyName", &id, kNoTransferMetaFlags, [&](TransferFunction& t) {
        core::string text;
        if constexpr (std::is_same_v<TransferFunction, StreamWriter>)
            text = id.GetName();
        TransferAlignedString(t, text, "name");
        if constexpr (kIsReadTransfer<TransferFunction>)
        {
            bool stored = true;
            if constexpr (std::is_same_v<TransferFunction, ConvertingBinaryReader>)
                stored = t.DidReadLastField();
            if (stored)
                id.Init(text.c_str());
        }
    });
}

// A "vector" of records that transfer themselves (std::vector or InlineArray).
template <class TransferFunction, class Records>
void TransferRecordVector(TransferFunction& transfer, Records& records, const char* name)
{
    TransferRecordArray(transfer, records, name);
}
