#pragma once

#include <string>

#include "Runtime/Serialization/Json/JsonTransferReader.h"
#include "Runtime/Serialization/Json/JsonTransferWriter.h"

// Writes `source` as JSON, reads the text into `copy` and answers the text.
template <class T>
std::string JsonRoundTrip(T& source, T& copy)
{
    JsonTransferWriter writer;
    source.Transfer(writer);
    core::string text;
    writer.WriteToString(text);
    JsonTransferReader reader(text.c_str());
    copy.Transfer(reader);
    return std::string(text.c_str());
}
