/*
 * Reads and writes program blobs: an entry count, a table of offset and length pairs, then the
 * entries, each holding one serialized program. For reading, ProgramBlobView checks the table and
 * gives out an entry's byte range, which ParseBinaryProgramEntry turns into a SerializedSubProgram
 * through an EntryReader. For writing, WriteBinaryProgramEntry appends one program through an
 * EntryWriter, and WriteProgramBlob packs finished entries behind a table. The two directions
 * share no layout description, so a change to the order or width of a field must be made in both.
 */
#include "Runtime/Materials/ShaderProgramBlob.h"

#include <cstring>
#include <vector>

#include "Runtime/Materials/ShaderKeywords.h"

namespace
{
// Copies the bytes instead of casting the pointer, because an offset stored in a blob can be any
// number and the address may not be aligned to 4. The value is taken in the machine's own byte
// order.
uint32_t LoadU32(const uint8_t* at)
{
    uint32_t value;
    std::memcpy(&value, at, sizeof(value));
    return value;
}

// Reads an entry front to back; the first read past the end marks it failed and every later read
// gives zeros, so a parser checks Failed() once per element.
class EntryReader
{
public:
    EntryReader(const uint8_t* begin, const uint8_t* end) : m_Cursor(begin), m_End(end) {}

    bool Failed() const { return m_Failed; }
    size_t Left() const { return static_cast<size_t>(m_End - m_Cursor); }

    uint32_t ReadU32()
    {
        // The failed mark has to stick: a refused read leaves the cursor where it was, so a later,
        // shorter read would otherwise succeed on bytes that belong to another field.
        if (m_Failed || Left() < 4)
        {
            m_Failed = true;
            return 0;
        }
        const uint32_t value = LoadU32(m_Cursor);
        m_Cursor += 4;
        return value;
    }
    // Bytes padded to 4; the padded length must fit.
    const uint8_t* ReadPadded(uint32_t length)
    {
        // Length 5 takes 8 bytes and length 8 takes 8. The length is widened before 3 is added, so
        // with a 64-bit size_t a length near 0xFFFFFFFF cannot wrap to a tiny padded size.
        const size_t padded = (static_cast<size_t>(length) + 3u) & ~size_t(3);
        if (m_Failed || padded > Left())
        {
            m_Failed = true;
            return nullptr;
        }
        const uint8_t* bytes = m_Cursor;
        m_Cursor += padded;
        return bytes;
    }
    core::string ReadString()
    {
        // If this read fails the length is 0, but ReadPadded still sees the mark and returns null.
        // An empty result can thus mean either a stored empty string or a failure; only Failed()
        // tells them apart.
        const uint32_t length = ReadU32();
        const uint8_t* bytes = ReadPadded(length);
        if (bytes == nullptr)
            return core::string();
        return core::string(reinterpret_cast<const char*>(bytes), length);
    }

private:
    const uint8_t* m_Cursor;
    const uint8_t* m_End;
    bool m_Failed = false;
};

// Reads the seven fields of one parameter and adds it only if all of them were there. It reports
// nothing itself; the caller checks the reader after the group.
void ReadParameter(EntryReader& reader, SerializedSubProgram& program)
{
    const core::string name = reader.ReadString();
    const int32_t type = static_cast<int32_t>(reader.ReadU32());
    const int32_t rows = static_cast<int32_t>(reader.ReadU32());
    const int32_t columns = static_cast<int32_t>(reader.ReadU32());
    const uint32_t isMatrix = reader.ReadU32();
    const int32_t arraySize = static_cast<int32_t>(reader.ReadU32());
    const int32_t index = static_cast<int32_t>(reader.ReadU32());
    if (reader.Failed())
        return;
    // Inside the last constant buffer appended so far, else at the top level.
    ConstantBuffer* buffer = program.m_ConstantBuffers.empty() ? nullptr : &program.m_ConstantBuffers.back();
    // Only one of the two sizes is kept: the columns of a vector or the rows of a matrix. The
    // writer fills in the other as 1 row for a vector and 4 columns for a matrix.
    if (isMatrix == 0)
    {
        VectorParameter parameter{name, -1, index, arraySize, type, static_cast<int8_t>(columns)};
        if (buffer != nullptr)
            buffer->m_VectorParams.push_back(std::move(parameter));
        else
            program.m_VectorParams.push_back(std::move(parameter));
    }
    else
    {
        MatrixParameter parameter{name, -1, index, arraySize, type, static_cast<int8_t>(rows)};
        if (buffer != nullptr)
            buffer->m_MatrixParams.push_back(std::move(parameter));
        else
            program.m_MatrixParams.push_back(std::move(parameter));
    }
}

// Returns false only when the entry ends too early.
bool ReadResource(EntryReader& reader, SerializedSubProgram& program)
{
    const core::string name = reader.ReadString();
    const uint32_t kind = reader.ReadU32();
    const int32_t index = static_cast<int32_t>(reader.ReadU32());
    const uint32_t extra = reader.ReadU32();
    if (reader.Failed())
        return false;
    switch (kind)
    {
    case kBinaryProgramTexture:
    {
        // The upper 24 bits hold the sampler and the low 8 the dimension: 0x302 is sampler 3,
        // dimension 2. A sampler field of all ones stands for no sampler and becomes -1.
        const uint32_t sampler = extra >> 8;
        program.AddTextureParam(name, index, sampler == 0xFFFFFFu ? -1 : static_cast<int32_t>(sampler),
                                static_cast<int32_t>(extra & 0xFFu));
        break;
    }
    case kBinaryProgramConstantBufferBinding:
        program.AddConstantBufferBinding(name, index);
        break;
    case kBinaryProgramBuffer:
        program.AddBufferParam(name, index);
        break;
    case kBinaryProgramUAV:
        program.AddUAVParam(name, index, static_cast<int32_t>(extra));
        break;
    // An unknown kind is skipped without failing. Its four fields have already been read, so the
    // reader stands at the next resource.
    default:
        break;
    }
    return true;
}

// Appends to the caller's array, which it holds by reference, and mirrors the reads of
// EntryReader.
class EntryWriter
{
public:
    explicit EntryWriter(dynamic_array<uint8_t>& out) : m_Out(out) {}
    void WriteU32(uint32_t value) { WriteBytes(&value, sizeof(value)); }
    void WriteBytes(const void* bytes, size_t size)
    {
        // Kept as an index, since growing the array can move its storage.
        const size_t at = m_Out.size();
        m_Out.resize_uninitialized(at + size);
        // An empty source may have a null data pointer, which memcpy must not be given even for
        // zero bytes.
        if (size != 0)
            std::memcpy(m_Out.data() + at, bytes, size);
    }
    void WritePadded(const void* bytes, size_t size)
    {
        WriteBytes(bytes, size);
        static const uint8_t kZeros[3] = {0, 0, 0};
        // Five bytes get 3 zeros. The outer mask turns the 4 that a multiple of four would give
        // into 0.
        WriteBytes(kZeros, (4u - (size & 3u)) & 3u);
    }
    void WriteString(const core::string& text)
    {
        WriteU32(static_cast<uint32_t>(text.size()));
        WritePadded(text.data(), text.size());
    }

private:
    dynamic_array<uint8_t>& m_Out;
};

// Field order must match ReadParameter: name, type, rows, columns, matrix flag, array size, index.
void WriteVectorParameter(EntryWriter& writer, const VectorParameter& p)
{
    writer.WriteString(p.m_Name);
    writer.WriteU32(static_cast<uint32_t>(p.m_Type));
    writer.WriteU32(1);
    writer.WriteU32(static_cast<uint32_t>(p.m_Dim));
    writer.WriteU32(0);
    writer.WriteU32(static_cast<uint32_t>(p.m_ArraySize));
    writer.WriteU32(static_cast<uint32_t>(p.m_Index));
}

void WriteMatrixParameter(EntryWriter& writer, const MatrixParameter& p)
{
    writer.WriteString(p.m_Name);
    writer.WriteU32(static_cast<uint32_t>(p.m_Type));
    writer.WriteU32(static_cast<uint32_t>(p.m_RowCount));
    writer.WriteU32(4);
    writer.WriteU32(1);
    writer.WriteU32(static_cast<uint32_t>(p.m_ArraySize));
    writer.WriteU32(static_cast<uint32_t>(p.m_Index));
}

void WriteResource(EntryWriter& writer, const core::string& name, uint32_t kind, int32_t index, uint32_t extra)
{
    writer.WriteString(name);
    writer.WriteU32(kind);
    writer.WriteU32(static_cast<uint32_t>(index));
    writer.WriteU32(extra);
}
} // namespace

ProgramBlobView::ProgramBlobView(const uint8_t* data, size_t size) : m_Data(data), m_Size(size)
{
    if (data == nullptr || size < 4)
        return;
    // Held in 64 bits so the size test cannot wrap: a count of 0x20000000 times 8 would be 0 in 32
    // bits and pass.
    const uint64_t count = LoadU32(data);
    if (4 + 8 * count > size)
        return; // the header leaves the blob: no entry can be trusted
    m_Count = static_cast<uint32_t>(count);
}

// Leaves begin and end untouched when it returns false. The range points into the blob's own
// bytes, so it is valid only as long as they are.
bool ProgramBlobView::GetEntry(uint32_t index, const uint8_t*& begin, const uint8_t*& end) const
{
    if (index >= m_Count)
        return false;
    // Entry i has its offset at byte 4 + 8i and its length at 8 + 8i, so entry 2 uses bytes 20 and
    // 24. The constructor has checked that the whole table lies inside the blob.
    const uint64_t offset = LoadU32(m_Data + 4 + 8 * static_cast<size_t>(index));
    const uint64_t length = LoadU32(m_Data + 8 + 8 * static_cast<size_t>(index));
    // Written as a subtraction after the offset test, so no sum can overflow. A zero-length entry
    // at the very end is accepted.
    if (offset > m_Size || length > m_Size - offset)
        return false;
    begin = m_Data + offset;
    end = begin + length;
    return true;
}

// Reads just the first two words, so the type can be learned without parsing the entry or
// registering its keywords. The result is 0 when the range is too short or does not start with the
// magic number.
uint32_t GetBinaryProgramType(const uint8_t* begin, const uint8_t* end)
{
    if (begin == nullptr || end - begin < 8 || LoadU32(begin) != kBinaryProgramMagic)
        return 0;
    return LoadU32(begin + 4);
}

// Reads the sections in their fixed order: header, keywords, code, channels, parameter groups,
// resources. A section that does not fit gives null and the partly built program is freed, but
// keywords registered by then stay in the registry. Bytes after the last resource are ignored.
std::unique_ptr<SerializedSubProgram> ParseBinaryProgramEntry(const uint8_t* begin, const uint8_t* end)
{
    if (begin == nullptr || end < begin)
        return nullptr;
    EntryReader reader(begin, end);
    if (reader.ReadU32() != kBinaryProgramMagic)
        return nullptr;
    auto program = std::make_unique<SerializedSubProgram>();
    program->m_GpuProgramType = static_cast<int32_t>(reader.ReadU32());
    // Four words are stepped over to reach the keyword count; the writer stores zeros there.
    for (int unused = 0; unused < 4; ++unused)
        reader.ReadU32();

    // Counts are checked against the bytes left before anything is made for them: every keyword
    // takes 4 bytes at least, every channel 8, every group 12, every parameter 28, every resource 16.
    const uint32_t keywordCount = reader.ReadU32();
    // Dividing the bytes left, instead of multiplying the count, keeps a huge count from wrapping
    // past the test.
    if (reader.Failed() || keywordCount > reader.Left() / 4)
        return nullptr;
    // A failure in this loop is not returned at once. It sticks in the reader and is caught by the
    // check after the code length.
    for (uint32_t i = 0; i < keywordCount && !reader.Failed(); ++i)
    {
        const core::string keyword = reader.ReadString();
        // A keyword refused by the registry comes back as -1, which Enable ignores, so the program
        // still loads without that bit.
        if (!reader.Failed())
            program->m_KeywordSet.Enable(ShaderKeywordRegistry::GetOrAddKeyword(keyword.c_str()));
    }

    const uint32_t codeLength = reader.ReadU32();
    if (reader.Failed() || codeLength > reader.Left())
        return nullptr;
    const uint8_t* code = reader.ReadPadded(codeLength);
    if (code == nullptr)
        return nullptr;
    // Copies the stated length, leaving out the padding that ReadPadded stepped over.
    program->m_Code.assign(code, code + codeLength);

    program->m_Channels.m_SourceMap |= reader.ReadU32();
    const uint32_t channelCount = reader.ReadU32();
    if (reader.Failed() || channelCount > reader.Left() / 8)
        return nullptr;
    // Each channel is exactly 8 bytes and the count was checked against the bytes left, so these
    // reads cannot fail.
    for (uint32_t i = 0; i < channelCount; ++i)
    {
        const int32_t source = static_cast<int32_t>(reader.ReadU32());
        const int32_t target = static_cast<int32_t>(reader.ReadU32());
        program->m_Channels.Bind(source, target);
    }

    const uint32_t groupCount = reader.ReadU32();
    if (reader.Failed() || groupCount > reader.Left() / 12)
        return nullptr;
    for (uint32_t group = 0; group < groupCount; ++group)
    {
        const core::string name = reader.ReadString();
        const int32_t size = static_cast<int32_t>(reader.ReadU32());
        const uint32_t parameterCount = reader.ReadU32();
        if (reader.Failed() || parameterCount > reader.Left() / 28)
            return nullptr;
        // Group 0 carries the top-level parameters: its name and size are read but dropped, and
        // with no buffer added yet ReadParameter stores them on the program itself. Each later
        // group adds its buffer first, so its parameters land there. A group count of 3 therefore
        // means two constant buffers.
        if (group != 0)
            program->AddConstantBuffer(name, size);
        for (uint32_t i = 0; i < parameterCount; ++i)
            ReadParameter(reader, *program);
        if (reader.Failed())
            return nullptr;
    }

    const uint32_t resourceCount = reader.ReadU32();
    if (reader.Failed() || resourceCount > reader.Left() / 16)
        return nullptr;
    for (uint32_t i = 0; i < resourceCount; ++i)
    {
        if (!ReadResource(reader, *program))
            return nullptr;
    }
    return program;
}

// Appends to out without clearing it, so the caller must pass an empty array to get a lone entry.
void WriteBinaryProgramEntry(const SerializedSubProgram& program, dynamic_array<uint8_t>& out)
{
    EntryWriter writer(out);
    writer.WriteU32(kBinaryProgramMagic);
    writer.WriteU32(static_cast<uint32_t>(program.m_GpuProgramType));
    for (int unused = 0; unused < 4; ++unused)
        writer.WriteU32(0);

    std::vector<core::string> keywords;
    // The names come back sorted, so the bytes do not depend on the order in which this run
    // registered its keywords.
    KeywordSetToNames(program.m_KeywordSet, keywords);
    writer.WriteU32(static_cast<uint32_t>(keywords.size()));
    for (const core::string& keyword : keywords)
        writer.WriteString(keyword);

    writer.WriteU32(static_cast<uint32_t>(program.m_Code.size()));
    writer.WritePadded(program.m_Code.data(), program.m_Code.size());

    writer.WriteU32(program.m_Channels.m_SourceMap);
    writer.WriteU32(static_cast<uint32_t>(program.m_Channels.m_Channels.size()));
    for (const ShaderBindChannel& channel : program.m_Channels.m_Channels)
    {
        writer.WriteU32(static_cast<uint32_t>(channel.source));
        writer.WriteU32(static_cast<uint32_t>(channel.target));
    }

    // The extra one is group 0, written with an empty name and size 0 even when there are no
    // top-level parameters; without it the parser would take the first constant buffer for the top
    // level.
    writer.WriteU32(static_cast<uint32_t>(1 + program.m_ConstantBuffers.size()));
    writer.WriteString(core::string());
    writer.WriteU32(0);
    writer.WriteU32(static_cast<uint32_t>(program.m_VectorParams.size() + program.m_MatrixParams.size()));
    for (const VectorParameter& p : program.m_VectorParams)
        WriteVectorParameter(writer, p);
    for (const MatrixParameter& p : program.m_MatrixParams)
        WriteMatrixParameter(writer, p);
    for (const ConstantBuffer& buffer : program.m_ConstantBuffers)
    {
        writer.WriteString(buffer.m_Name);
        writer.WriteU32(static_cast<uint32_t>(buffer.m_Size));
        // This count must equal what the two loops below write. Vectors go before matrices, so a
        // mixed order in a parsed entry is not kept.
        writer.WriteU32(static_cast<uint32_t>(buffer.m_VectorParams.size() + buffer.m_MatrixParams.size()));
        for (const VectorParameter& p : buffer.m_VectorParams)
            WriteVectorParameter(writer, p);
        for (const MatrixParameter& p : buffer.m_MatrixParams)
            WriteMatrixParameter(writer, p);
    }

    // The parser reads one list and sorts resources by kind, so this total has to cover all four
    // loops below.
    writer.WriteU32(static_cast<uint32_t>(program.m_TextureParams.size() + program.m_ConstantBufferBindings.size() +
                                          program.m_BufferParams.size() + program.m_UAVParams.size()));
    for (const TextureParameter& p : program.m_TextureParams)
    {
        // A negative sampler is stored as 0xFFFFFF, which reads back as -1: no sampler with
        // dimension 2 packs to 0xFFFFFF02.
        const uint32_t sampler = p.m_SamplerIndex < 0 ? 0xFFFFFFu : static_cast<uint32_t>(p.m_SamplerIndex) & 0xFFFFFFu;
        WriteResource(writer, p.m_Name, kBinaryProgramTexture, p.m_Index, (sampler << 8) | (static_cast<uint32_t>(p.m_Dim) & 0xFFu));
    }
    for (const BufferBinding& p : program.m_ConstantBufferBindings)
        WriteResource(writer, p.m_Name, kBinaryProgramConstantBufferBinding, p.m_Index, 0);
    for (const BufferBinding& p : program.m_BufferParams)
        WriteResource(writer, p.m_Name, kBinaryProgramBuffer, p.m_Index, 0);
    for (const UAVParameter& p : program.m_UAVParams)
        WriteResource(writer, p.m_Name, kBinaryProgramUAV, p.m_Index, static_cast<uint32_t>(p.m_OriginalIndex));
}

// Clears out first, so out must not be one of the entries.
void WriteProgramBlob(const dynamic_array<uint8_t>* entries, size_t entryCount, dynamic_array<uint8_t>& out)
{
    out.clear();
    EntryWriter writer(out);
    writer.WriteU32(static_cast<uint32_t>(entryCount));
    // Offsets count from the start of the blob, so the first entry follows the table. Two entries
    // of 40 and 60 bytes get offsets 20 and 60 in a blob of 120 bytes.
    uint32_t offset = static_cast<uint32_t>(4 + 8 * entryCount);
    for (size_t i = 0; i < entryCount; ++i)
    {
        writer.WriteU32(offset);
        writer.WriteU32(static_cast<uint32_t>(entries[i].size()));
        offset += static_cast<uint32_t>(entries[i].size());
    }
    // Must keep the table's order and add no gaps, or the offsets written above would point at the
    // wrong bytes.
    for (size_t i = 0; i < entryCount; ++i)
        writer.WriteBytes(entries[i].data(), entries[i].size());
}
