/*
 * Transfers programs, sub-programs and their parameters, offers the calls that fill a sub-program,
 * and converts between names and indices for a whole pass. Parameters are added with a name and
 * the index -1. Before writing, BuildNameIndicesBeforeWrite numbers names and keywords into the
 * pass's m_NameIndices; after reading, RestoreNamesAfterRead turns the numbers back into names and
 * keyword sets. Both walk the sub-programs through the same two visitors, so they cover the same
 * stages and the same parameters.
 */
#include <algorithm>

#include "Runtime/Materials/SerializedShader.h"
#include "Runtime/Materials/SerializedShaderTransfer.h"

template <class TransferFunction>
void ShaderBindChannel::Transfer(TransferFunction& transfer)
{
    // Each number travels as one signed byte, so the stored form can hold only -128 to 127; the
    // default -1 fits.
    TransferSInt8Field(transfer, source, "source");
    TransferSInt8Field(transfer, target, "target");
}

template <class TransferFunction>
void ParserBindChannels::Transfer(TransferFunction& transfer)
{
    TransferRecordVector(transfer, m_Channels, "m_Channels");
    // A channel is two one-byte fields, so three channels take 6 bytes; the padding realigns the
    // stream before the 32-bit map.
    transfer.Align();
    transfer.Transfer(m_SourceMap, "m_SourceMap");
}

// Keeps one pair per target, as a search precedes each append. Bits of m_SourceMap only
// accumulate: on an empty record, Bind(0, 3) and then Bind(2, 3) leave the single pair 2 to 3 and
// a map of binary 101, which is 5, with bit 0 still set.
void ParserBindChannels::Bind(int32_t source, int32_t target)
{
    if (target != -1)
    {
        auto found = std::find_if(m_Channels.begin(), m_Channels.end(),
                                  [target](const ShaderBindChannel& channel) { return channel.target == target; });
        if (found != m_Channels.end())
            found->source = source;
        else
            m_Channels.push_back(ShaderBindChannel{source, target});
    }
    // A shift past the word would be undefined; such sources name no channel.
    if (source >= 0 && source < 32)
        m_SourceMap |= 1u << source;
}

template <class TransferFunction>
void VectorParameter::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_NameIndex, "m_NameIndex");
    transfer.Transfer(m_Index, "m_Index");
    transfer.Transfer(m_ArraySize, "m_ArraySize");
    TransferSInt8Field(transfer, m_Type, "m_Type");
    transfer.Transfer(m_Dim, "m_Dim");
    // m_Type and m_Dim take one byte each; the padding lets the next record of the array begin
    // aligned.
    transfer.Align();
}

template <class TransferFunction>
void MatrixParameter::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_NameIndex, "m_NameIndex");
    transfer.Transfer(m_Index, "m_Index");
    transfer.Transfer(m_ArraySize, "m_ArraySize");
    TransferSInt8Field(transfer, m_Type, "m_Type");
    transfer.Transfer(m_RowCount, "m_RowCount");
    transfer.Align();
}

template <class TransferFunction>
void TextureParameter::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_NameIndex, "m_NameIndex");
    transfer.Transfer(m_Index, "m_Index");
    transfer.Transfer(m_SamplerIndex, "m_SamplerIndex");
    TransferSInt8Field(transfer, m_Dim, "m_Dim");
    transfer.Align();
}

template <class TransferFunction>
void BufferBinding::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_NameIndex, "m_NameIndex");
    transfer.Transfer(m_Index, "m_Index");
}

template <class TransferFunction>
void ConstantBuffer::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_NameIndex, "m_NameIndex");
    // The stored order is matrices, then vectors, while ForEachParameterName visits vectors first.
    // The order here fixes the layout; the visiting order fixes the numbers given to names.
    TransferRecordVector(transfer, m_MatrixParams, "m_MatrixParams");
    TransferRecordVector(transfer, m_VectorParams, "m_VectorParams");
    transfer.Transfer(m_Size, "m_Size");
}

template <class TransferFunction>
void UAVParameter::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_NameIndex, "m_NameIndex");
    transfer.Transfer(m_Index, "m_Index");
    transfer.Transfer(m_OriginalIndex, "m_OriginalIndex");
}

// Names and keywords pass through here only as indices, which gain their meaning from the table of
// the owning pass. A sub-program transferred on its own therefore comes back without names or a
// keyword set.
template <class TransferFunction>
void SerializedSubProgram::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(kSerializedSubProgramVersion);
    transfer.Transfer(m_BlobIndex, "m_BlobIndex");
    transfer.Transfer(m_Channels, "m_Channels");
    // The elements are 16-bit indices into the pass's name table, not registry numbers, which can
    // differ from one run to the next.
    TransferArrayOf(transfer, m_KeywordIndices, "m_KeywordIndices", "vector",
                    [](TransferFunction& t, uint16_t& index) { t.Transfer(index, "data"); });
    TransferSInt8Field(transfer, m_ShaderHardwareTier, "m_ShaderHardwareTier");
    TransferSInt8Field(transfer, m_GpuProgramType, "m_GpuProgramType");
    // Tier and program type are adjacent single bytes, padded once together.
    transfer.Align();
    TransferRecordVector(transfer, m_VectorParams, "m_VectorParams");
    TransferRecordVector(transfer, m_MatrixParams, "m_MatrixParams");
    TransferRecordVector(transfer, m_TextureParams, "m_TextureParams");
    TransferRecordVector(transfer, m_BufferParams, "m_BufferParams");
    TransferRecordVector(transfer, m_ConstantBuffers, "m_ConstantBuffers");
    TransferRecordVector(transfer, m_ConstantBufferBindings, "m_ConstantBufferBindings");
    TransferRecordVector(transfer, m_UAVParams, "m_UAVParams");
}

template <class TransferFunction>
void SerializedProgram::Transfer(TransferFunction& transfer)
{
    TransferRecordVector(transfer, m_SubPrograms, "m_SubPrograms");
}

void SerializedSubProgram::AddConstantBuffer(const core::string& name, int32_t size)
{
    // The new buffer starts without parameters. AddVectorParam and AddMatrixParam fill the
    // sub-program's own lists, so a buffer's parameters must be put into its element of
    // m_ConstantBuffers directly.
    ConstantBuffer buffer;
    buffer.m_Name = name;
    buffer.m_Size = size;
    m_ConstantBuffers.push_back(std::move(buffer));
}

void SerializedSubProgram::AddVectorParam(const core::string& name, int32_t index, int32_t arraySize, int32_t type, int32_t dim)
{
    // The -1 marks a name that has no number yet. dim is narrowed to a signed byte, so it must lie
    // within -128 to 127.
    m_VectorParams.push_back(VectorParameter{name, -1, index, arraySize, type, static_cast<int8_t>(dim)});
}

void SerializedSubProgram::AddMatrixParam(const core::string& name, int32_t index, int32_t arraySize, int32_t type, int32_t rowCount)
{
    m_MatrixParams.push_back(MatrixParameter{name, -1, index, arraySize, type, static_cast<int8_t>(rowCount)});
}

void SerializedSubProgram::AddTextureParam(const core::string& name, int32_t index, int32_t samplerIndex, int32_t dim)
{
    // dim stays a full integer in memory and is narrowed to a signed byte only on transfer.
    m_TextureParams.push_back(TextureParameter{name, -1, index, samplerIndex, dim});
}

void SerializedSubProgram::AddConstantBufferBinding(const core::string& name, int32_t index)
{
    // Constant buffer bindings and buffers share one record type; the list that holds an entry is
    // what tells them apart.
    m_ConstantBufferBindings.push_back(BufferBinding{name, -1, index});
}

void SerializedSubProgram::AddBufferParam(const core::string& name, int32_t index)
{
    m_BufferParams.push_back(BufferBinding{name, -1, index});
}

void SerializedSubProgram::AddUAVParam(const core::string& name, int32_t index, int32_t originalIndex)
{
    m_UAVParams.push_back(UAVParameter{name, -1, index, originalIndex});
}

namespace
{
// Calls visit(name, nameIndex) for every named entry of a sub-program, in the order the name table
// is built: vectors, matrices, textures, UAVs, constant buffers, each buffer's vectors then
// matrices, buffer bindings, buffers.
template <class Visit>
void ForEachParameterName(SerializedSubProgram& program, Visit&& visit)
{
    // Name and index are both passed by reference, so one walk serves both directions: restoring
    // assigns the name, building assigns the index. A changed sequence renumbers the names on the
    // next write, but reading does not depend on it.
    for (VectorParameter& p : program.m_VectorParams)
        visit(p.m_Name, p.m_NameIndex);
    for (MatrixParameter& p : program.m_MatrixParams)
        visit(p.m_Name, p.m_NameIndex);
    for (TextureParameter& p : program.m_TextureParams)
        visit(p.m_Name, p.m_NameIndex);
    for (UAVParameter& p : program.m_UAVParams)
        visit(p.m_Name, p.m_NameIndex);
    for (ConstantBuffer& buffer : program.m_ConstantBuffers)
        visit(buffer.m_Name, buffer.m_NameIndex);
    // A second loop over the buffers, so that all buffer names are numbered before any member.
    // With an empty table, buffers A and B and a vector v in A get 0, 1 and 2.
    for (ConstantBuffer& buffer : program.m_ConstantBuffers)
    {
        for (VectorParameter& p : buffer.m_VectorParams)
            visit(p.m_Name, p.m_NameIndex);
        for (MatrixParameter& p : buffer.m_MatrixParams)
            visit(p.m_Name, p.m_NameIndex);
    }
    for (BufferBinding& p : program.m_ConstantBufferBindings)
        visit(p.m_Name, p.m_NameIndex);
    for (BufferBinding& p : program.m_BufferParams)
        visit(p.m_Name, p.m_NameIndex);
}

template <class Visit>
void ForEachMaskedSubProgram(SerializedPass& pass, Visit&& visit)
{
    for (int stage = 0; stage < kShaderStageCount; ++stage)
    {
        // A stage whose bit is clear is skipped in both directions, and its names, indices and
        // keyword sets stay as they are. A mask of 6, binary 110, visits the vertex and fragment
        // stages.
        if ((pass.m_ProgramMask & (1u << stage)) == 0)
            continue;
        for (SerializedSubProgram& program : pass.m_Programs[stage].m_SubPrograms)
            visit(program);
    }
}
} // namespace

void SerializedPass::RestoreNamesAfterRead()
{
    // Index -> name, sorted by index; of two names with one index the first in byte order wins (the
    // stable sort keeps the map's order among equal indices).
    struct IndexedName
    {
        int32_t index;
        // Points at a key inside m_NameIndices, so the map must not be changed while this list is
        // in use.
        const core::string* name;
        int keyword; // the name's keyword index once looked up; kUnknownKeyword before
    };
    constexpr int kUnknownKeyword = -2;
    std::vector<IndexedName> names;
    names.reserve(m_NameIndices.size());
    for (const auto& entry : m_NameIndices)
        names.push_back(IndexedName{entry.second, &entry.first, kUnknownKeyword});
    std::stable_sort(names.begin(), names.end(),
                     [](const IndexedName& a, const IndexedName& b) { return a.index < b.index; });
    // lower_bound gives the first entry not below the index, which may be a larger one, hence the
    // equality test. For A=2, B=0, C=2 the sorted list is B, A, C: index 2 finds A, and index 1
    // lands on A but returns null.
    auto find = [&names](int32_t index) -> IndexedName* {
        auto found = std::lower_bound(names.begin(), names.end(), index,
                                      [](const IndexedName& entry, int32_t value) { return entry.index < value; });
        return found != names.end() && found->index == index ? &*found : nullptr;
    };

    ForEachMaskedSubProgram(*this, [&find](SerializedSubProgram& program) {
        ForEachParameterName(program, [&find](core::string& name, int32_t& nameIndex) {
            // An entry without a name index keeps the name it holds, as does one whose index is
            // not in the table.
            if (nameIndex == -1)
                return;
            if (const IndexedName* found = find(nameIndex))
                name = *found->name;
        });
        // Emptied first, so that keywords from earlier use do not mix with those just read.
        program.m_KeywordSet.Reset();
        for (uint16_t index : program.m_KeywordIndices)
        {
            IndexedName* found = find(index);
            // An index that the table lacks is passed over without an error, and the other
            // keywords still take effect.
            if (found == nullptr)
                continue;
            // Each name is registered once per pass, however many variants use it.
            if (found->keyword == kUnknownKeyword)
                found->keyword = ShaderKeywordRegistry::GetOrAddKeyword(found->name->c_str());
            program.m_KeywordSet.Enable(found->keyword);
        }
    });
}

void SerializedPass::BuildNameIndicesBeforeWrite()
{
    // Starting from an empty table drops names no longer in use and lets the numbering begin at 0.
    m_NameIndices.clear();
    auto indexOf = [this](const core::string& name) {
        // The size is taken before the insertion, so a new name gets the next free number, while a
        // known one keeps its own: _Color, _MainTex, _Color give 0, 1, 0. A keyword and a
        // parameter with the same text share one number.
        auto inserted = m_NameIndices.emplace(name, static_cast<int32_t>(m_NameIndices.size()));
        return inserted.first->second;
    };
    ForEachMaskedSubProgram(*this, [&indexOf](SerializedSubProgram& program) {
        ForEachParameterName(program, [&indexOf](core::string& name, int32_t& nameIndex) { nameIndex = indexOf(name); });
        program.m_KeywordIndices.clear();
        // Keywords are numbered after the sub-program's parameters and in rising registry order,
        // so the list does not depend on the order in which they were enabled.
        for (int keyword = 0; keyword < kMaxShaderKeywords; ++keyword)
        {
            if (program.m_KeywordSet.IsEnabled(keyword))
                program.m_KeywordIndices.push_back(
                    static_cast<uint16_t>(indexOf(ShaderKeywordRegistry::GetKeywordName(keyword))));
        }
    });
}

// The Transfer bodies above are templates defined in this source alone, so each record is listed
// here; a new record needs its own entry.
TAVIX_IMPLEMENT_SHADER_RECORD(ShaderBindChannel)
TAVIX_IMPLEMENT_SHADER_RECORD(ParserBindChannels)
TAVIX_IMPLEMENT_SHADER_RECORD(VectorParameter)
TAVIX_IMPLEMENT_SHADER_RECORD(MatrixParameter)
TAVIX_IMPLEMENT_SHADER_RECORD(TextureParameter)
TAVIX_IMPLEMENT_SHADER_RECORD(BufferBinding)
TAVIX_IMPLEMENT_SHADER_RECORD(ConstantBuffer)
TAVIX_IMPLEMENT_SHADER_RECORD(UAVParameter)
TAVIX_IMPLEMENT_SHADER_RECORD(SerializedSubProgram)
TAVIX_IMPLEMENT_SHADER_RECORD(SerializedProgram)
