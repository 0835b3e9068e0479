#pragma once

#include <map>
#include <type_traits>
#include <utility>
#include <vector>

#include "Runtime/Foundation/Containers/String.h"
#include "Runtime/Serialization/ConvertingBinaryReader.h"
#include "Runtime/Serialization/RecordTransfers.h"
#include "Runtime/Serialization/TransferBackendDefinitions.h"

// "m_TOS": the texts of the ids (CRC-32 of names and paths) an animation asset keeps, as the
// controller and the avatar store them.
namespace id_text_table
{
constexpr TransferMetaFlags kHiddenMetaFlag = 0x1;

// One text of the id table as stored: key, then the string padded to 4.
struct StoredText
{
    uint32_t first = 0;
    core::string second;

    static const char* GetTypeString() { return "pair"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(first, "first");
        if constexpr (std::is_same_v<TransferFunction, TypeTreeBuilder>)
        {
            // The text's characters are declared hidden, the text itself not.
            transfer.BeginTransfer("second", "string", &second, kNoTransferMetaFlags);
            transfer.BeginArrayTransfer("Array", "Array", nullptr, kHiddenMetaFlag);
            char character = 0;
            transfer.Transfer(character, "data");
            transfer.EndArrayTransfer();
            transfer.EndTransfer();
        }
        else
        {
            transfer.Transfer(second, "second");
        }
        TransferAlign(transfer);
    }
};
} // namespace id_text_table

// The id table is a map in memory and an array of pairs in the stream; a key stored twice keeps its
// first text.
template <class TransferFunction>
inline void TransferIdTextTable(TransferFunction& transfer, std::map<uint32_t, core::string>& table)
{
    std::vector<id_text_table::StoredText> entries;
    if constexpr (std::is_same_v<TransferFunction, StreamWriter>)
    {
        for (const auto& [key, text] : table)
            entries.push_back(id_text_table::StoredText{key, text});
    }
    TransferArrayOf(transfer, entries, "m_TOS", "map", [](auto& t, id_text_table::StoredText& entry) { t.Transfer(entry, "data"); });
    if constexpr (kIsReadTransfer<TransferFunction>)
    {
        if constexpr (std::is_same_v<TransferFunction, ConvertingBinaryReader>)
        {
            if (!transfer.DidReadLastField())
                return;
        }
        table.clear();
        for (id_text_table::StoredText& entry : entries)
            table.emplace(entry.first, std::move(entry.second));
    }
}

