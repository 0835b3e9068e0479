#pragma once

#include "Runtime/Serialization/MemoryCacheReader.h"
#include "Runtime/Serialization/MemoryCacheWriter.h"
#include "Runtime/Serialization/StreamReader.h"
#include "Runtime/Serialization/StreamWriter.h"
#include "Runtime/Serialization/SwappingStreamReader.h"

// One record through the stream writer and back through a stream reader.
template <class Record>
dynamic_array<uint8_t> WriteRecord(Record& record)
{
    dynamic_array<uint8_t> bytes(MemoryLabel::Test);
    MemoryCacheWriter sink(bytes);
    StreamWriter writer(0);
    writer.GetCachedWriter().InitWrite(sink);
    record.Transfer(writer);
    writer.GetCachedWriter().CompleteWriting();
    return bytes;
}

// Reads the record; answers whether the reader stayed inside the bytes.
template <class Reader = StreamReader, class Record>
bool ReadRecord(Record& record, const dynamic_array<uint8_t>& bytes)
{
    MemoryCacheReader source(bytes);
    Reader reader(0, MemoryLabel::Test);
    reader.GetCachedReader().InitRead(source, 0, bytes.size());
    record.Transfer(reader);
    const bool inside = !reader.GetCachedReader().IsOutOfBounds();
    reader.GetCachedReader().End();
    return inside;
}
