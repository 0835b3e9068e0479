#pragma once

#include <string>

#include "Runtime/Serialization/Json/JsonTransferReader.h"
#include "Runtime/Serialization/Json/JsonTransferWriter.h"

// One member "v" read from or written to a small document, for tests of single values.

template <class T>
bool ReadJsonMember(const char* text, T& value, TransferMetaFlags metaFlags = 0, TransferOptions options = 0)
{
    JsonTransferReader reader(text, options);
    reader.Transfer(value, "v", metaFlags);
    return reader.LastMemberFound();
}

template <class T>
std::string WriteJsonMember(T value, TransferMetaFlags metaFlags = 0, TransferOptions options = 0)
{
    JsonTransferWriter writer(options);
    writer.Transfer(value, "v", metaFlags);
    core::string out;
    writer.WriteToString(out);
    return std::string(out.c_str(), out.size());
}

// The text of a document {"v": json}.
inline std::string MemberDocument(const std::string& json)
{
    return "{\"v\":" + json + "}";
}
