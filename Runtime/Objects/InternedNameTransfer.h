#pragma once

#include "Runtime/Foundation/Containers/String.h"
#include "Runtime/Objects/InternedName.h"
#include "Runtime/Serialization/PPtrRemapper.h"
#include "Runtime/Serialization/RecordTransfers.h"
#include "Runtime/Serialization/StreamWriter.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"

// An interned name is stored as a plain string field, aligned to 4 after it.
inline void TransferInternedName(InternedName& name, StreamWriter& transfer, const char* fieldName)
{
    core::string text(name.c_str());
    transfer.Transfer(text, fieldName);
    transfer.Align();
}

inline void TransferInternedName(InternedName& name, JsonTransferWriter& transfer, const char* fieldName)
{
    core::string text(name.c_str());
    transfer.Transfer(text, fieldName);
}

template <class Reader>
void TransferInternedName(InternedName& name, Reader& transfer, const char* fieldName)
{
    core::string text;
    transfer.Transfer(text, fieldName);
    TransferAlign(transfer);
    // The JSON reader leaves a missing member's field as it was.
    if constexpr (std::is_same_v<Reader, JsonTransferReader>)
    {
        if (!transfer.LastMemberFound())
            return;
    }
    name.assign(text.c_str(), MemoryLabel::String);
}

inline void TransferInternedName(InternedName&, TypeTreeBuilder& transfer, const char* fieldName)
{
    core::string text;
    transfer.Transfer(text, fieldName);
    transfer.Align();
}

// A name holds no references.
inline void TransferInternedName(InternedName&, PPtrRemapper&, const char*) {}
