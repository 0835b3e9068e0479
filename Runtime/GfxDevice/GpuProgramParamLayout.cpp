/*
 * Collects the parameters of a GPU program and writes their current values into a byte stream. The
 * Add methods intern names and file each parameter in the loose list, a constant buffer or a
 * built-in matrix slot. ComputeValueBufferSize must follow the last of them, because it sorts the
 * lists and the stream names parameters by their sorted position. WriteValues resolves values
 * through a local and a global sheet, WriteValuesFromSheet writes only what one sheet holds, and
 * ApplyTextureParamsFromBuffer reads the texture part back. BuildUniformValueCache lays out a
 * cache in the same parameter order.
 */
#include "Runtime/GfxDevice/GpuProgramParamLayout.h"

#include <algorithm>
#include <cstring>

#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderPropertyLookup.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"

namespace
{
int32_t Intern(const char* name, std::vector<int32_t>* nameList)
{
    FastPropertyName id;
    id.Init(name);
    // The list receives only valid, non-built-in ids. A null list means the name is interned and
    // nothing more.
    if (nameList != nullptr && id.index != -1 && !FastPropertyName::IsBuiltinId(id.index))
    {
        // Inserting at the lower bound keeps the list sorted and free of duplicates: adding 7 to
        // 5, 9 gives 5, 7, 9, and adding 7 again changes nothing.
        const auto at = std::lower_bound(nameList->begin(), nameList->end(), id.index);
        if (at == nameList->end() || *at != id.index)
            nameList->insert(at, id.index);
    }
    return id.index;
}

// Elements a lookup provides: a plain (non-array) value reports an array size of 0 but is one element.
uint32_t Available(const void* value, uint32_t count)
{
    // A missing value counts as 0 elements, which makes StreamWriter::Elements fill the whole
    // parameter with zeros.
    return value == nullptr ? 0u : count == 0 ? 1u : count;
}

// Orders by rows, then columns, then plain values before matrices. With vectors at one row and
// matrices at several, scalars come first, wider vectors next and matrices last, which is the
// order SortAndCount counts in.
bool ParamLess(const ValueParameter& a, const ValueParameter& b)
{
    if (a.rowCount != b.rowCount)
        return a.rowCount < b.rowCount;
    if (a.columnCount != b.columnCount)
        return a.columnCount < b.columnCount;
    return !a.IsMatrix() && b.IsMatrix();
}

void SortAndCount(dynamic_array<ValueParameter>& params, int32_t& scalars, int32_t& vectors, int32_t& matrices)
{
    // A stable sort keeps parameters of equal shape in the order they were added. Adding a vec4, a
    // float, a 4x4 matrix and another float gives float, float, vec4, matrix, and the counts 2, 1
    // and 1.
    std::stable_sort(params.begin(), params.end(), ParamLess);
    size_t i = 0;
    while (i < params.size() && params[i].columnCount == 1 && !params[i].IsMatrix())
        ++i;
    scalars = static_cast<int32_t>(i);
    const size_t vectorStart = i;
    while (i < params.size() && !params[i].IsMatrix())
        ++i;
    vectors = static_cast<int32_t>(i - vectorStart);
    // Whatever follows the first matrix is counted as a matrix, so this relies on the sort above.
    matrices = static_cast<int32_t>(params.size() - i);
}

uint32_t ListSize(const dynamic_array<ValueParameter>& params)
{
    uint32_t size = 4; // end marker
    // Each parameter takes a 4-byte header and its elements. A float and a vec4 array of 3 need 4
    // + (4 + 4) + (4 + 48) = 64 bytes.
    for (const ValueParameter& p : params)
        size += 4 + p.StreamElementSize() * p.Count();
    return size;
}

// Appends raw words and bytes to a stream whose capacity the caller reserved.
class StreamWriter
{
public:
    explicit StreamWriter(dynamic_array<uint8_t>& stream) : m_Stream(stream) {}
    size_t Position() const { return m_Stream.size(); }
    void Word(uint32_t value) { Bytes(&value, 4); }
    void Bytes(const void* data, size_t size)
    {
        const size_t at = m_Stream.size();
        // The new bytes need no initial fill because one of the two branches below sets all of
        // them.
        m_Stream.resize_uninitialized(at + size);
        // Null data asks for zeros of the given size.
        if (data != nullptr)
            std::memcpy(m_Stream.data() + at, data, size);
        else
            std::memset(m_Stream.data() + at, 0, size);
    }
    // Writes count elements of elementSize from source (available of them), zero-filling the rest.
    void Elements(const void* source, uint32_t available, uint32_t count, uint32_t elementSize)
    {
        // The parameter's declared count fixes the size written, whatever the source offers. With
        // 2 of 4 vectors available, 32 bytes are copied and 32 zeroed; surplus elements are left
        // out.
        const uint32_t copied = std::min(available, count);
        Bytes(source, static_cast<size_t>(copied) * elementSize);
        if (count > copied)
            Bytes(nullptr, static_cast<size_t>(count - copied) * elementSize);
    }
    // Overwrites a word that is already in the stream and never extends it. It takes an offset
    // rather than a pointer because the stream may move when it grows.
    void PatchWord(size_t position, uint32_t value) { std::memcpy(m_Stream.data() + position, &value, 4); }

private:
    dynamic_array<uint8_t>& m_Stream;
};

// While a display list records, a value that may differ at its later calls (from the context
// sheet, a built-in or a default) leaves a patch at its place in the stream.
void AddValuePatch(DisplayListPatches* patches, DisplayListPatchKind kind, uint64_t location, int32_t nameID,
                   size_t position, uint32_t count)
{
    // The upper half of a location tells where the value came from, the lower half its index
    // there.
    const uint32_t source = static_cast<uint32_t>(location >> 32);
    // Values from other sources are final for the recording and get no patch, and without a patch
    // list nothing is being recorded.
    if (patches == nullptr || (source != kShaderLocationContext && source != kShaderLocationBuiltin && source != kShaderLocationDefault))
        return;
    // A default value has no place in a sheet, so -1 stands for its index.
    const int32_t index = source == kShaderLocationDefault ? -1 : static_cast<int32_t>(location & 0xFFFFFFFFu);
    patches->Add(kind, DisplayListPatch{index, nameID, position, 0, static_cast<uint16_t>(count), 0});
}

// Writes an entry for each parameter, found or not, so the values left by an earlier draw are
// overwritten, with zeros if need be.
void WriteListFromLookup(StreamWriter& out, const dynamic_array<ValueParameter>& params, const ShaderPropertySheet& local,
                         const ShaderPropertySheet& global, DisplayListPatches* patches)
{
    for (size_t i = 0; i < params.size(); ++i)
    {
        const ValueParameter& p = params[i];
        const uint32_t count = p.Count();
        // The header packs the element count above the sorted index: 3 elements for parameter 2
        // give 0x00030002. Both halves have 16 bits.
        out.Word((count << 16) | (static_cast<uint32_t>(i) & 0xFFFFu));
        uint64_t location = 0;
        const FastPropertyName name(p.nameID);
        // Taken after the header, so that a patch replaces the value and leaves count and index
        // alone.
        const size_t position = out.Position();
        DisplayListPatchKind kind = kPatchVector;
        if (p.IsMatrix())
        {
            const ShaderValueRef<Matrix4x4f> v = LookupShaderMatrix(local, global, name, location);
            out.Elements(v.value, Available(v.value, v.count), count, 64);
            kind = kPatchMatrix;
        }
        else if (p.columnCount == 1)
        {
            const ShaderValueRef<float> v = LookupShaderFloat(local, global, name, location);
            out.Elements(v.value, Available(v.value, v.count), count, 4);
            kind = kPatchFloat;
        }
        else
        {
            const ShaderValueRef<Vector4f> v = LookupShaderVector(local, global, name, location);
            out.Elements(v.value, Available(v.value, v.count), count, 16);
        }
        AddValuePatch(patches, kind, location, p.nameID, position, count);
    }
    out.Word(kParamListEnd);
}

void WriteListFromSheet(StreamWriter& out, const dynamic_array<ValueParameter>& params, const ShaderPropertySheet& sheet)
{
    for (size_t i = 0; i < params.size(); ++i)
    {
        const ValueParameter& p = params[i];
        const ShaderPropertyKind kind = p.IsMatrix() ? kShaderPropMatrix : p.columnCount == 1 ? kShaderPropFloat : kShaderPropVector;
        // The kind is part of the search, so a property stored under the same name as another kind
        // does not match.
        const int32_t index = sheet.FindPropertyIndex(FastPropertyName(p.nameID), kind);
        // Parameters the sheet lacks leave no entry. The index in the header still counts them, so
        // a reader must go by that index and not by the order of entries.
        if (index < 0)
            continue;
        uint32_t available = 0;
        const void* values = sheet.GetArrayAt(index, available);
        // No array under this index means a single value, which counts as one element. For a
        // parameter of 4 elements the other 3 become zero.
        if (values == nullptr)
        {
            values = sheet.GetValueAt(index);
            available = 1;
        }
        const uint32_t count = p.Count();
        out.Word((count << 16) | (static_cast<uint32_t>(i) & 0xFFFFu));
        out.Elements(values, available, count, p.StreamElementSize());
    }
    out.Word(kParamListEnd);
}

int32_t FindSheetBuffer(const ShaderPropertySheet& sheet, int32_t nameID, bool& found)
{
    const int32_t offset = sheet.FindBuffer(FastPropertyName(nameID));
    // The flag is needed because a stored value of 0 looks the same as the result for a missing
    // buffer.
    found = offset >= 0;
    int32_t value = 0;
    if (found)
        std::memcpy(&value, sheet.GetValueData() + offset, 4);
    return value;
}
} // namespace

GpuProgramParamLayout::GpuProgramParamLayout() = default;

// A negative constantBuffer means the loose list. Any other number must come from an earlier
// AddConstantBuffer call, since a parameter for an unknown buffer is not stored.
void GpuProgramParamLayout::AddVectorParam(const char* name, int index, int arraySize, int dataType, int columnCount,
                                           int constantBuffer, std::vector<int32_t>* nameList)
{
    // A vector is stored with one row and no flags, so it sorts ahead of parameters with more
    // rows.
    const ValueParameter p{Intern(name, nameList), index, arraySize, dataType, 1, static_cast<uint8_t>(columnCount), 0};
    if (constantBuffer >= 0 && static_cast<size_t>(constantBuffer) < m_ConstantBuffers.size())
        m_ConstantBuffers[static_cast<size_t>(constantBuffer)].params.push_back(p);
    else if (constantBuffer < 0)
        m_ValueParams.push_back(p);
}

void GpuProgramParamLayout::AddMatrixParam(const char* name, int index, int arraySize, int dataType, int rowCount,
                                           int columnCount, int constantBuffer, std::vector<int32_t>* nameList,
                                           uint8_t extraFlags)
{
    // The matrix flag is what later selects the matrix lookup; extraFlags can add
    // kParamFlagVec4Array to it.
    AddValueParam(name, index, arraySize, dataType, rowCount, columnCount, constantBuffer, nameList,
                  static_cast<uint8_t>(kParamFlagMatrix | extraFlags));
}

void GpuProgramParamLayout::AddValueParam(const char* name, int index, int arraySize, int dataType, int rowCount,
                                          int columnCount, int constantBuffer, std::vector<int32_t>* nameList, uint8_t flags)
{
    const bool inBuffer = constantBuffer >= 0 && static_cast<size_t>(constantBuffer) < m_ConstantBuffers.size();
    // Leaves before the name is looked up, so neither a built-in slot nor the name list changes
    // for an unknown buffer.
    if (constantBuffer >= 0 && !inBuffer)
        return;
    int slot = -1;
    // Built-in matrices go to fixed slots instead of the lists. WriteValues therefore writes
    // nothing for them, and their names do not enter nameList. Adding the same name again
    // overwrites the slot.
    if (FindBuiltinMatrixInstance(name, &slot))
    {
        BuiltinMatrixSlot& s = m_BuiltinMatrices[slot];
        s.index = index;
        s.rowCount = static_cast<int16_t>(rowCount);
        s.columnCount = static_cast<int16_t>(columnCount);
        s.constantBufferRef = 0;
        if (inBuffer)
        {
            const ConstantBufferParameter& cb = m_ConstantBuffers[static_cast<size_t>(constantBuffer)];
            // Packs the buffer's name id into the low 16 bits and its size into the high 16: id 7
            // and size 256 give 0x01000007. A matrix outside a buffer keeps 0.
            s.constantBufferRef = (static_cast<uint32_t>(cb.nameID) & 0xFFFFu) | ((static_cast<uint32_t>(cb.size) & 0xFFFFu) << 16);
        }
        s.isVec4Array = (flags & kParamFlagVec4Array) != 0 ? 1 : 0;
        return;
    }
    const ValueParameter p{Intern(name, nameList), index, arraySize, dataType, static_cast<uint8_t>(rowCount),
                           static_cast<uint8_t>(columnCount), flags};
    if (inBuffer)
        m_ConstantBuffers[static_cast<size_t>(constantBuffer)].params.push_back(p);
    else
        m_ValueParams.push_back(p);
}

void GpuProgramParamLayout::AddTextureParam(const char* name, int index, int samplerIndex, int dimension,
                                            std::vector<int32_t>* nameList)
{
    // The dimension is kept because both write methods use it to decide which texture fits.
    m_TextureParams.push_back({Intern(name, nameList), index, samplerIndex, dimension});
}

void GpuProgramParamLayout::AddUAVParam(const char* name, int index, int value, std::vector<int32_t>* nameList)
{
    // These entries stay in the layout only; neither write method puts them into the stream.
    m_UAVParams.push_back({Intern(name, nameList), index, value});
}

void GpuProgramParamLayout::AddBufferParam(const char* name, int index, std::vector<int32_t>* nameList, int value1, int value2)
{
    // The position in this list becomes the key of the buffer's entry in the stream, so the order
    // must not change once streams exist.
    m_BufferParams.push_back({Intern(name, nameList), index, value1, value2});
}

int GpuProgramParamLayout::AddConstantBuffer(const char* name, int size, int bindIndex, int bindingMode)
{
    ConstantBufferParameter cb;
    // The null list keeps the buffer's own name out of the property names collected for its
    // parameters.
    cb.nameID = Intern(name, nullptr);
    cb.size = size;
    cb.bindIndex = bindIndex;
    cb.bindingMode = bindingMode;
    m_ConstantBuffers.push_back(std::move(cb));
    // The result is the constantBuffer argument for the parameter methods. An index stays valid
    // when the vector grows, which a pointer would not.
    return static_cast<int>(m_ConstantBuffers.size() - 1);
}

void GpuProgramParamLayout::ComputeValueBufferSize()
{
    // Sorting has to precede writing: entries carry sorted positions, and a stream written before
    // a re-sort would name the wrong parameters.
    SortAndCount(m_ValueParams, m_ScalarCount, m_VectorCount, m_MatrixCount);
    uint32_t size = ListSize(m_ValueParams);
    for (ConstantBufferParameter& cb : m_ConstantBuffers)
    {
        SortAndCount(cb.params, cb.scalarCount, cb.vectorCount, cb.matrixCount);
        size += ListSize(cb.params);
    }
    // Adds 12 bytes per texture, 20 per buffer, and 8 for the texture count and the block end.
    // Buffer entries take 8 bytes when written, so the sum is an upper bound and not the exact
    // length.
    size += 12 * static_cast<uint32_t>(m_TextureParams.size()) + 20 * static_cast<uint32_t>(m_BufferParams.size()) + 8;
    m_ValueBufferSize = static_cast<int32_t>(size);
}

void GpuProgramParamLayout::WriteValues(const ShaderPropertySheet& local, const ShaderPropertySheet& global,
                                        dynamic_array<uint8_t>& stream, bool* usedDefaultTexture,
                                        DisplayListPatches* patches) const
{
    // Values are appended to what the stream already holds, hence the reservation on top of the
    // current size.
    stream.reserve(stream.size() + static_cast<size_t>(m_ValueBufferSize));
    StreamWriter out(stream);
    WriteListFromLookup(out, m_ValueParams, local, global, patches);
    for (const ConstantBufferParameter& cb : m_ConstantBuffers)
    {
        // A buffer that is not written here still gets an empty list, so the lists stay in step
        // with the constant buffers.
        if (cb.bindingMode != kCBWrittenWithLayout)
            out.Word(kParamListEnd);
        else
            WriteListFromLookup(out, cb.params, local, global, patches);
    }
    // The count can be written first because the loop below adds exactly one record per parameter,
    // even for a texture that was not found.
    out.Word(static_cast<uint32_t>(m_TextureParams.size()));
    for (const TextureParameter& t : m_TextureParams)
    {
        uint64_t location = 0;
        const ShaderTextureEntry* entry = LookupShaderTextureOfDimension(local, global, FastPropertyName(t.nameID), t.dimension, location);
        const uint32_t source = static_cast<uint32_t>(location >> 32);
        // The flag is only ever raised here, so the caller has to clear it before the first call.
        if (source == kShaderLocationDefault && usedDefaultTexture != nullptr)
            *usedDefaultTexture = true;
        if (patches != nullptr)
        {
            const int32_t index = static_cast<int32_t>(location & 0xFFFFFFFFu);
            const uint16_t sampler = static_cast<uint16_t>(t.samplerIndex);
            // A context texture is patched under the parameter's own name, a built-in one under
            // its index with the texture tag. A default has no patch and is counted instead, and a
            // texture from another source needs none.
            if (source == kShaderLocationContext)
                patches->Add(kPatchTexture, DisplayListPatch{index, t.nameID, out.Position(), t.index, 1, sampler});
            else if (source == kShaderLocationBuiltin)
                patches->Add(kPatchTexture, DisplayListPatch{index, static_cast<int32_t>(static_cast<uint32_t>(index) | FastPropertyName::kTagTexture),
                                                             out.Position(), t.index, 1, sampler});
            else if (source == kShaderLocationDefault)
                ++patches->unpatchableTextures;
        }
        // Id 0 stands for no texture and remains if the lookup gives no entry.
        TextureBindingRecord record{t.index, t.samplerIndex, 0};
        if (entry != nullptr)
            MakeTextureBindingRecord(*entry, t.index, t.samplerIndex, record);
        out.Bytes(&record, sizeof(record));
    }
    for (size_t j = 0; j < m_BufferParams.size(); ++j)
    {
        const int32_t nameID = m_BufferParams[j].nameID;
        bool found = false;
        // The local sheet wins; the global one is asked only if the local one lacks the buffer.
        int32_t value = FindSheetBuffer(local, nameID, found);
        bool fromGlobal = false;
        if (!found)
        {
            value = FindSheetBuffer(global, nameID, found);
            fromGlobal = found;
        }
        // A buffer in neither sheet is left out, which is why each value is preceded by its list
        // position.
        if (!found)
            continue;
        out.Word(static_cast<uint32_t>(j));
        // Only global buffers are patched. The position is taken after the key word, so it points
        // at the value.
        if (patches != nullptr && fromGlobal)
            patches->Add(kPatchBuffer, DisplayListPatch{global.FindBuffer(FastPropertyName(nameID)), nameID, out.Position(), 0, 1, 0});
        out.Word(static_cast<uint32_t>(value));
    }
    // Buffer entries have no count in front, so this marker is what ends them.
    out.Word(kParamBlockEnd);
}

void GpuProgramParamLayout::WriteValuesFromSheet(const ShaderPropertySheet& sheet, dynamic_array<uint8_t>& stream) const
{
    stream.reserve(stream.size() + static_cast<size_t>(m_ValueBufferSize));
    StreamWriter out(stream);
    WriteListFromSheet(out, m_ValueParams, sheet);
    for (const ConstantBufferParameter& cb : m_ConstantBuffers)
    {
        // The test differs from WriteValues: here only device-bound buffers get an empty list, and
        // the others take whatever the sheet provides.
        if (cb.bindingMode == kCBDeviceBound)
            out.Word(kParamListEnd);
        else
            WriteListFromSheet(out, cb.params, sheet);
    }
    // How many textures the sheet can supply is known only after the loop, so a 0 holds the place
    // until PatchWord fills it in.
    const size_t countPosition = out.Position();
    out.Word(0);
    uint32_t textures = 0;
    for (const TextureParameter& t : m_TextureParams)
    {
        const int32_t offset = sheet.FindTexture(FastPropertyName(t.nameID));
        const ShaderTextureEntry* entry = offset >= 0 ? sheet.GetTextureEntryAt(offset) : nullptr;
        // Skips textures that are missing, have no device id or have the wrong dimension; a
        // parameter of dimension 1 accepts any. If one of 3 parameters is skipped, the count
        // becomes 2.
        if (entry == nullptr || entry->textureID == 0 || (t.dimension != 1 && entry->dimension != t.dimension))
            continue;
        const TextureBindingRecord record{t.index, t.samplerIndex, entry->textureID};
        out.Bytes(&record, sizeof(record));
        ++textures;
    }
    out.PatchWord(countPosition, textures);
    for (size_t j = 0; j < m_BufferParams.size(); ++j)
    {
        bool found = false;
        const int32_t value = FindSheetBuffer(sheet, m_BufferParams[j].nameID, found);
        if (!found)
            continue;
        out.Word(static_cast<uint32_t>(j));
        out.Word(static_cast<uint32_t>(value));
    }
    out.Word(kParamBlockEnd);
}

void BuildUniformValueCache(UniformValueCache& cache, const GpuProgramParamLayout& layout)
{
    // Offsets are counted in floats, loose parameters first and then each constant buffer in turn.
    // A float, a vec4 array of 2 and a 4x4 matrix get offsets 0, 1 and 9, with 25 values in total.
    // Build the cache after ComputeValueBufferSize, since sorting changes the order the offsets
    // follow.
    cache.offsets.clear();
    uint32_t total = 0;
    const auto add = [&](const dynamic_array<ValueParameter>& params) {
        for (const ValueParameter& p : params)
        {
            cache.offsets.push_back(total);
            total += p.StreamElementSize() / 4 * p.Count();
        }
    };
    add(layout.m_ValueParams);
    for (const ConstantBufferParameter& cb : layout.m_ConstantBuffers)
        add(cb.params);
    cache.values.resize_uninitialized(total);
    // NaN compares unequal to every float, itself included, so a float comparison with a fresh
    // entry reports a change.
    const uint32_t quietNaN = 0x7FC00000u;
    for (uint32_t i = 0; i < total; ++i)
        std::memcpy(&cache.values[i], &quietNaN, 4);
}

// Expects position at the texture count and returns the first byte after the bindings, where the
// buffer entries begin. Three bindings advance it by 4 + 3 x 12 = 40 bytes.
const uint8_t* ApplyTextureParamsFromBuffer(const uint8_t* position, GfxDevice& device, int stage)
{
    uint32_t count = 0;
    std::memcpy(&count, position, 4);
    position += 4;
    // An empty block makes no device call, so the bindings already set on the stage stay as they
    // are.
    if (count == 0)
        return position;
    // The bindings follow the count unaligned to their own type in general streams: copy them out.
    constexpr uint32_t kOnStack = 32;
    TextureBinding local[kOnStack];
    // Declared outside the branch so that its memory lasts until SetTextures has run. Up to 32
    // bindings use the stack array; from 33 on this one is used.
    dynamic_array<TextureBinding> heap(MemoryLabel::TempAlloc);
    TextureBinding* bindings = local;
    if (count > kOnStack)
    {
        heap.resize_uninitialized(count);
        bindings = heap.data();
    }
    std::memcpy(bindings, position, sizeof(TextureBinding) * count);
    device.SetTextures(stage, static_cast<int>(count), bindings);
    return position + sizeof(TextureBinding) * count;
}
