#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Serialization/MemoryCacheWriter.h"
#include "Runtime/Serialization/MemoryCacherReadBlocks.h"
#include "Runtime/Serialization/StreamWriter.h"

// Bytes cut into separately allocated blocks of one size and served through MemoryCacherReadBlocks.
// Every block is followed by guard bytes of kGuardByte, so a read past the data shows up as
// non-zero values instead of passing unnoticed.
class BlockSplitBytes
{
public:
    static constexpr uint8_t kGuardByte = 0xEE;
    static constexpr size_t kGuardSize = 16;

    BlockSplitBytes(const std::vector<uint8_t>& bytes, size_t blockSize)
    {
        for (size_t start = 0; start < bytes.size(); start += blockSize)
        {
            const size_t end = std::min(bytes.size(), start + blockSize);
            std::vector<uint8_t> block(bytes.begin() + static_cast<ptrdiff_t>(start), bytes.begin() + static_cast<ptrdiff_t>(end));
            block.resize(block.size() + kGuardSize, kGuardByte);
            m_Storage.push_back(std::move(block));
        }
        for (std::vector<uint8_t>& block : m_Storage)
            m_Pointers.push_back(block.data());
        m_Source = std::make_unique<MemoryCacherReadBlocks>(Blocks(), bytes.size(), blockSize);
    }

    MemoryCacherReadBlocks& Source() { return *m_Source; }
    uint8_t** Blocks() { return m_Pointers.empty() ? nullptr : m_Pointers.data(); }

private:
    std::vector<std::vector<uint8_t>> m_Storage;
    std::vector<uint8_t*> m_Pointers;
    std::unique_ptr<MemoryCacherReadBlocks> m_Source;
};

// Runs `write` on a StreamWriter over a MemoryCacheWriter and answers the bytes written.
template <class WriteFunction>
std::vector<uint8_t> WriteStream(WriteFunction&& write)
{
    dynamic_array<uint8_t> bytes(MemoryLabel::Serialization);
    MemoryCacheWriter sink(bytes);
    StreamWriter writer(0);
    writer.GetCachedWriter().InitWrite(sink);
    write(writer);
    EXPECT_TRUE(writer.GetCachedWriter().CompleteWriting());
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// Runs `read` on a reader of type Reader over all of `bytes` in blocks of blockSize; answers the
// position End reports.
template <class Reader, class ReadFunction>
size_t ReadStream(const std::vector<uint8_t>& bytes, size_t blockSize, ReadFunction&& read)
{
    BlockSplitBytes blocks(bytes, blockSize);
    Reader reader(0, MemoryLabel::Serialization);
    reader.GetCachedReader().InitRead(blocks.Source(), 0, bytes.size());
    read(reader);
    return reader.GetCachedReader().End();
}
