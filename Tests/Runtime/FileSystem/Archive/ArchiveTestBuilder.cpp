/*
 * Assembles archive images in memory, field by field, for tests to feed to the reader. Node data
 * is joined into one address space and cut into blocks that EncodeBlock compresses; the tables and
 * the header are then written around them through ArchiveBytes. BuildArchive prepares blocks and
 * records and hands them to BuildArchiveFromBlocks, which tests can also call directly with tables
 * of their own. The older layouts have separate builders. Sizes and offsets are computed before
 * the bytes they describe are written, so a field added or removed must be changed in the size
 * sums too.
 */
#include "Tests/Runtime/FileSystem/Archive/ArchiveTestBuilder.h"

#include <algorithm>

#include "Tests/Runtime/FileSystem/Compression/CodecTestData.h"

// High byte first, as in the wider integers: 0x1234 becomes 12 34.
void ArchiveBytes::U16(uint16_t value)
{
    U8(uint8_t(value >> 8));
    U8(uint8_t(value));
}

void ArchiveBytes::U32(uint32_t value)
{
    // The shift must be signed: the loop ends when it drops from 0 to -8.
    for (int shift = 24; shift >= 0; shift -= 8)
        U8(uint8_t(value >> shift));
}

void ArchiveBytes::U64(uint64_t value)
{
    U32(uint32_t(value >> 32));
    U32(uint32_t(value));
}

// Writes no length, just the characters and a closing zero, so a string takes size() + 1 bytes in
// every size sum here.
void ArchiveBytes::String(const std::string& text)
{
    bytes.insert(bytes.end(), text.begin(), text.end());
    U8(0);
}

// The low flag bits hold the compression id and 0x40 marks a streamed block, so streamed LZ4 gives
// 2 | 0x40 = 0x42. Ids 2 and 3 share one encoder and differ only in the flags. Any other id
// returns the chunk unchanged, with the id still in the flags.
std::vector<uint8_t> EncodeBlock(const std::vector<uint8_t>& chunk, int compression, bool streamed, uint16_t* flags)
{
    *flags = uint16_t(compression | (streamed ? 0x40 : 0));
    std::vector<uint8_t> stored;
    if (compression == 1)
        stored = CodecTestData::EncodeLzma(chunk);
    else if (compression == 2 || compression == 3)
        stored = CodecTestData::EncodeLz4(chunk);
    else
        return chunk;
    // Stored raw when compression did not help (sizes equal mark it), as the writer does.
    if (!streamed && stored.size() >= chunk.size())
    {
        *flags = 0;
        return chunk;
    }
    // A streamed block gets here even when encoding made it larger, so its flags keep naming the
    // compression.
    return stored;
}

// Appends one offset per node, so the caller's vector must start empty to be indexed by node.
// Sizes 3000, 5000, 0 and 700 give offsets 0, 3000, 8000 and 8000: an empty node shares its offset
// with the next one.
std::vector<uint8_t> BuildAddressSpace(std::vector<TestArchiveNode>& nodes, std::vector<uint64_t>* offsets)
{
    std::vector<uint8_t> space;
    for (const TestArchiveNode& node : nodes)
    {
        offsets->push_back(space.size());
        space.insert(space.end(), node.data.begin(), node.data.end());
    }
    return space;
}

// Takes 20 bytes plus 10 per block; the directory adds 4 bytes plus 21 and the path length per
// node. A null nodes pointer leaves out the node count too, which differs from an empty list,
// where a count of 0 is written.
static std::vector<uint8_t> BlocksInfoBytes(const std::vector<StoredBlock>& blocks, const std::vector<RawNodeRecord>* nodes)
{
    ArchiveBytes info;
    for (int i = 0; i < 16; ++i)
        info.U8(0);
    info.U32(uint32_t(blocks.size()));
    for (const StoredBlock& block : blocks)
    {
        info.U32(block.uncompressedSize);
        // The stored size comes from the real bytes, while the uncompressed size is copied from
        // the struct, so a test can make the two disagree.
        info.U32(uint32_t(block.stored.size()));
        info.U16(block.flags);
    }
    if (nodes != nullptr)
    {
        info.U32(uint32_t(nodes->size()));
        for (const RawNodeRecord& node : *nodes)
        {
            info.U64(node.offset);
            info.U64(node.size);
            info.U32(node.flags);
            info.String(node.path);
        }
    }
    return info.bytes;
}

// The size delta changes just the header field, not the section itself. It is added modulo 2^32,
// so uint32_t(-1) makes the field one too small.
std::vector<uint8_t> BuildArchiveFromBlocks(const std::vector<StoredBlock>& blocks, const std::vector<RawNodeRecord>& nodes,
                                            const TestArchiveOptions& options, uint32_t uncompressedInfoSizeDelta)
{
    const std::vector<uint8_t> info = BlocksInfoBytes(blocks, options.hasDirectory ? &nodes : nullptr);
    std::vector<uint8_t> storedInfo = info;
    if (options.infoCompression != 0)
    {
        uint16_t ignored = 0;
        // Encoded as streamed to bypass the raw fallback: the header's flags name the compression
        // from the options, so the section must really be encoded, even if it grew. The block
        // flags have no place in the header and are dropped.
        storedInfo = EncodeBlock(info, options.infoCompression, true, &ignored);
    }
    uint64_t dataSize = 0;
    for (const StoredBlock& block : blocks)
        dataSize += block.stored.size();

    ArchiveBytes out;
    out.Append(options.prefix);
    out.String(options.webSignature ? "TavixWeb" : "TavixFS");
    out.U32(6);
    out.String(options.playerVersion);
    out.String(options.engineRevision);
    // The web variant's header size counts its signature as 9 characters: one byte more than the
    // fields take, so one padding byte follows them.
    const uint64_t versions = options.playerVersion.size() + options.engineRevision.size();
    // Counts from the signature and leaves the prefix out. With the default versions (5 + 4
    // characters) it is 43 for the main signature and 45 for the web one, whose fields take 44.
    const uint64_t headerSize = options.webSignature ? versions + 36 : versions + 7 + 27;
    const uint64_t total = headerSize + storedInfo.size() + dataSize;
    out.U64(options.zeroTotalSize ? 0 : total);
    out.U32(uint32_t(storedInfo.size()));
    out.U32(uint32_t(info.size()) + uncompressedInfoSizeDelta);
    // The compression id sits in the low bits. LZ4 information with a directory, stored at the
    // end, gives 2 | 0x40 | 0x80 = 0xC2.
    uint32_t flags = uint32_t(options.infoCompression);
    if (options.hasDirectory)
        flags |= 0x40;
    if (options.infoAtEnd)
        flags |= 0x80;
    if (options.webSignature)
        flags |= 0x100;
    out.U32(flags);
    // The buffer already holds the prefix, so it is added to the target. The loop runs once for
    // the web signature and not at all for the main one.
    while (out.bytes.size() < options.prefix.size() + headerSize)
        out.U8(0);
    if (!options.infoAtEnd)
        out.Append(storedInfo);
    for (const StoredBlock& block : blocks)
        out.Append(block.stored);
    if (options.infoAtEnd)
        out.Append(storedInfo);
    return out.bytes;
}

std::vector<uint8_t> BuildArchive(std::vector<TestArchiveNode> nodes, const TestArchiveOptions& options)
{
    std::vector<uint64_t> offsets;
    const std::vector<uint8_t> space = BuildAddressSpace(nodes, &offsets);
    std::vector<StoredBlock> blocks;
    // Blocks are cut without regard to nodes: 8700 bytes at 1024 give eight full blocks and one of
    // 508. The block size must not be zero, or start would never advance. Nodes without any data
    // give no blocks.
    for (size_t start = 0; start < space.size(); start += options.blockSize)
    {
        const size_t end = std::min<size_t>(space.size(), start + options.blockSize);
        const std::vector<uint8_t> chunk(space.begin() + long(start), space.begin() + long(end));
        StoredBlock block;
        block.stored = EncodeBlock(chunk, options.blockCompression, options.streamed, &block.flags);
        block.uncompressedSize = uint32_t(chunk.size());
        blocks.push_back(std::move(block));
    }
    std::vector<RawNodeRecord> records;
    for (size_t i = 0; i < nodes.size(); ++i)
        records.push_back(RawNodeRecord{offsets[i], nodes[i].data.size(), nodes[i].flags, nodes[i].path});
    return BuildArchiveFromBlocks(blocks, records, options);
}

static std::vector<uint8_t> AssetListStream(const std::vector<TestArchiveNode>& nodes)
{
    // Asset list first, then the files; offsets count from the stream's start.
    uint32_t listSize = 4;
    // Per node: the path, its closing zero and two 32-bit fields. One node "a" of 3 bytes makes a
    // list of 4 + 2 + 8 = 14 bytes, so its data starts at offset 14.
    for (const TestArchiveNode& node : nodes)
        listSize += uint32_t(node.path.size() + 1 + 8);
    ArchiveBytes stream;
    stream.U32(uint32_t(nodes.size()));
    uint32_t offset = listSize;
    for (const TestArchiveNode& node : nodes)
    {
        stream.String(node.path);
        stream.U32(offset);
        stream.U32(uint32_t(node.data.size()));
        offset += uint32_t(node.data.size());
    }
    for (const TestArchiveNode& node : nodes)
        stream.Append(node.data);
    return stream.bytes;
}

// Higher versions add header fields: version 2 and version 3 one 32-bit field each, version 4
// another 20 bytes. Each version test appears twice, once for the size and once for the writing,
// and the two must stay in step.
std::vector<uint8_t> BuildLegacyStream(const std::vector<TestArchiveNode>& nodes, bool web, uint32_t version)
{
    const std::vector<uint8_t> stream = AssetListStream(nodes);
    std::vector<uint8_t> stored = stream;
    if (web)
    {
        // Properties, an 8-byte little-endian size field, then the compressed data.
        const std::vector<uint8_t> lzma = CodecTestData::EncodeLzma(stream);
        // The encoder puts 5 property bytes directly before the data, so its output is split there
        // to let the size field in.
        stored.assign(lzma.begin(), lzma.begin() + 5);
        for (int i = 0; i < 8; ++i)
            stored.push_back(uint8_t(uint64_t(stream.size()) >> (8 * i)));
        stored.insert(stored.end(), lzma.begin() + 5, lzma.end());
    }

    const std::string playerVersion = "5.x.x";
    const std::string engineRevision = "legacy";
    const uint32_t signatureSize = 9;
    // Worked out up front because the header stores its own size. The fixed part is 9 + 4 + 13 =
    // 26 bytes; version 1 comes to 50 and version 4 to 26 + 20 + 24 + 4 + 4 = 78.
    uint32_t headerSize = signatureSize + 4 + uint32_t(playerVersion.size() + 1 + engineRevision.size() + 1);
    if (version >= 4)
        headerSize += 20;
    headerSize += 4 + 4 + 4 + 4 + 8;
    if (version >= 2)
        headerSize += 4;
    if (version >= 3)
        headerSize += 4;

    ArchiveBytes out;
    out.String(web ? "TavixWeb" : "TavixRaw");
    out.U32(version);
    out.String(playerVersion);
    out.String(engineRevision);
    if (version >= 4)
    {
        for (int i = 0; i < 16; ++i)
            out.U8(0xEE);
        out.U32(0xDEADBEEF);
    }
    out.U32(0);
    out.U32(headerSize);
    out.U32(1); // first count
    out.U32(1); // level count
    out.U32(uint32_t(stored.size()));
    out.U32(uint32_t(stream.size()));
    // The size of the whole file, header and stored stream together.
    if (version >= 2)
        out.U32(headerSize + uint32_t(stored.size()));
    if (version >= 3)
        out.U32(0);
    out.Append(stored);
    return out.bytes;
}

std::vector<uint8_t> BuildLegacyArchive(std::vector<TestArchiveNode> nodes, int compression, uint32_t blockSize)
{
    std::vector<uint64_t> offsets;
    const std::vector<uint8_t> space = BuildAddressSpace(nodes, &offsets);
    std::vector<StoredBlock> blocks;
    for (size_t start = 0; start < space.size(); start += blockSize)
    {
        const size_t end = std::min<size_t>(space.size(), start + blockSize);
        const std::vector<uint8_t> chunk(space.begin() + long(start), space.begin() + long(end));
        StoredBlock block;
        block.stored = EncodeBlock(chunk, compression, false, &block.flags);
        block.uncompressedSize = uint32_t(chunk.size());
        blocks.push_back(std::move(block));
    }

    // Layout: signature, header position; header; directory; block data.
    const uint64_t headerPosition = 13 + 8;
    ArchiveBytes header;
    header.U32(5);
    header.String("5.x.x");
    header.String("legacy");
    for (int i = 0; i < 16; ++i)
        header.U8(0);
    header.U32(0);
    header.U32(0);
    // Counts from the header's start, not the file's; the 4 is for this field itself. The fields
    // before it take 41 bytes, which gives 45.
    const uint32_t directoryOffset = uint32_t(header.bytes.size() + 4);
    header.U32(directoryOffset);

    ArchiveBytes directory;
    uint64_t directorySize = 4 + 4;
    for (const TestArchiveNode& node : nodes)
        directorySize += 21 + node.path.size();
    // Without blocks only the count is written. Otherwise both tables have one entry more than
    // there are blocks: 8-byte boundaries and 16-byte records.
    directorySize += 4 + (blocks.empty() ? 0 : (blocks.size() + 1) * 8 + (blocks.size() + 1) * 16);
    // Counts from the start of the file, unlike the directory offset. It must be computed after
    // the header is complete, since it uses the header's size. One block and one node "a" give 21
    // + 45 + 82 = 148.
    const uint32_t dataOffset = uint32_t(headerPosition + header.bytes.size() + directorySize);
    directory.U32(dataOffset);
    directory.U32(uint32_t(nodes.size()));
    for (size_t i = 0; i < nodes.size(); ++i)
    {
        directory.U64(offsets[i]);
        directory.U64(nodes[i].data.size());
        directory.U32(nodes[i].flags);
        directory.String(nodes[i].path);
    }
    directory.U32(uint32_t(blocks.size()));
    if (!blocks.empty())
    {
        uint64_t boundary = 0;
        directory.U64(0);
        // Running ends in uncompressed bytes: 8700 bytes in blocks of 4096 are listed as 0, 4096,
        // 8192, 8700.
        for (const StoredBlock& block : blocks)
            directory.U64(boundary += block.uncompressedSize);
        boundary = 0;
        // Now the same for stored bytes, counted from the start of the block data. The extra last
        // record holds the end, so a block's stored size is the difference between its record and
        // the next.
        for (size_t i = 0; i <= blocks.size(); ++i)
        {
            directory.U64(boundary);
            directory.U32(i < blocks.size() ? (blocks[i].flags & 0x3Fu) : 0u);
            directory.U32(0);
            if (i < blocks.size())
                boundary += blocks[i].stored.size();
        }
    }

    ArchiveBytes out;
    out.String("TavixArchive");
    out.U64(headerPosition);
    out.Append(header.bytes);
    out.Append(directory.bytes);
    for (const StoredBlock& block : blocks)
        out.Append(block.stored);
    return out.bytes;
}
