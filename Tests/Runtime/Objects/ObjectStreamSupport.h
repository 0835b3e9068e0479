#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Serialization/MemoryCacheWriter.h"
#include "Runtime/Serialization/TransferBackendDefinitions.h"
#include "Tests/Runtime/Serialization/SerializationTestSupport.h"

// Runs `write` on a StreamWriter with the given options and answers the bytes.
template <class WriteFunction>
std::vector<uint8_t> WriteWithOptions(TransferOptions options, WriteFunction&& write)
{
    dynamic_array<uint8_t> bytes(MemoryLabel::Test);
    MemoryCacheWriter sink(bytes);
    StreamWriter writer(options);
    writer.GetCachedWriter().InitWrite(sink);
    write(writer);
    EXPECT_TRUE(writer.GetCachedWriter().CompleteWriting());
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// Runs `read` on a reader of type Reader with the given options over all of `bytes`; answers the
// position reached.
template <class Reader, class ReadFunction>
size_t ReadWithOptions(const std::vector<uint8_t>& bytes, TransferOptions options, ReadFunction&& read)
{
    BlockSplitBytes blocks(bytes, 256);
    Reader reader(options, MemoryLabel::Test);
    reader.GetCachedReader().InitRead(blocks.Source(), 0, bytes.size());
    read(reader);
    return reader.GetCachedReader().End();
}

template <class T>
void AppendBytes(std::vector<uint8_t>& bytes, T value)
{
    const uint8_t* raw = reinterpret_cast<const uint8_t*>(&value);
    bytes.insert(bytes.end(), raw, raw + sizeof(T));
}

// The other byte order of one value.
template <class T>
void AppendReversedBytes(std::vector<uint8_t>& bytes, T value)
{
    const uint8_t* raw = reinterpret_cast<const uint8_t*>(&value);
    for (size_t i = sizeof(T); i > 0; --i)
        bytes.push_back(raw[i - 1]);
}
