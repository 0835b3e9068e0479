/*
 * Stores shader properties as three parallel buffers: names, descriptors and packed value bytes.
 * Names and descriptors are grouped by kind, with m_Bounds marking where each kind begins, while
 * values stay in the order they were added and are reached through the offset in the descriptor.
 * Setters find or add a property and then write its bytes; texture entries also link to companion
 * vectors in the same sheet. A sheet can be flattened to a byte stream and rebuilt from it, which
 * the hooks at the end use. DynamicPropertySheet adds batched insertion and built-in vectors.
 */
#include "Runtime/GfxDevice/ShaderPropertySheet.h"

#include <cmath>
#include <cstring>
#include <iterator>

#include "Runtime/Foundation/Curves/ActiveColorSpace.h"
#include "Runtime/Foundation/Hash/MurmurHash.h"
#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Text/Format.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/DisplayListPatchValues.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/TextureDimension.h"
#include "Runtime/GfxDevice/Threaded/ThreadedSheetHooks.h"

namespace
{
// Bytes per element, indexed by kind. Array room and the stream check are computed from this
// table, so each number must equal what the setter of that kind copies.
constexpr uint32_t kKindElementSize[kShaderPropKindCount] = {4, 16, 64, 32, 4};
constexpr float kScaleOffsetSnap = 1e-6f;
// Scale in x and y, offset in z and w: scale 1 and offset 0 leave coordinates unchanged.
const Vector4f kDefaultScaleOffset(1, 1, 0, 0);
const Vector4f kDefaultTexelSize(1, 1, 1, 1);
const Vector4f kDefaultHDRDecode(1, 1, 0, 0);

bool IsLinear()
{
    return GetActiveColorSpace() == kLinearColorSpace;
}

uint32_t ArraySizeOf(uint32_t descriptor)
{
    return (descriptor >> kShaderPropArraySizeShift) & kShaderPropArraySizeMask;
}

// Bytes the value of a property with this descriptor occupies.
uint32_t ValueBytes(ShaderPropertyKind kind, uint32_t descriptor)
{
    const uint32_t elements = ArraySizeOf(descriptor);
    // An array size of 0 marks a plain value, which still occupies one element: a plain vector
    // takes 16 bytes, a vector array of 3 takes 48.
    return kKindElementSize[kind] * (elements == 0 ? 1 : elements);
}

Vector4f ToLinear(const Vector4f& v)
{
    // The fourth component is carried over as it is; only the first three follow the gamma curve.
    return Vector4f(GammaToLinearSpace(v.x), GammaToLinearSpace(v.y), GammaToLinearSpace(v.z), v.w);
}
} // namespace

// The sRGB decoding curve: a straight segment near 0, a power curve up to 1 and a plain 2.2 power
// above. An input of 0.5 takes the second branch, (0.555 / 1.055) ^ 2.4, about 0.214. Negative
// input stays on the straight segment and keeps its sign.
float GammaToLinearSpace(float value)
{
    if (value <= 0.04045f)
        return value / 12.92f;
    if (value < 1.0f)
        return std::pow((value + 0.055f) / 1.055f, 2.4f);
    // Returned exactly, so that full white does not depend on the rounding of pow.
    if (value == 1.0f)
        return 1.0f;
    return std::pow(value, 2.2f);
}

float LinearToGammaSpace(float value)
{
    // Negative input becomes 0, so a negative value written through GammaToLinearSpace does not
    // come back from this function.
    if (value <= 0.0f)
        return 0.0f;
    if (value <= 0.0031308f)
        return 12.92f * value;
    if (value < 1.0f)
        return 1.055f * std::pow(value, 0.4166667f) - 0.055f;
    if (value == 1.0f)
        return 1.0f;
    return std::pow(value, 0.45454547f);
}

ShaderPropertySheet::ShaderPropertySheet(MemoryLabel label)
    : ThreadSharedObject(label), m_Names(label), m_Descriptors(label), m_Values(label), m_SheetLabel(label)
{
}

ShaderPropertySheet::ShaderPropertySheet(MemoryLabel label, const ShaderPropertySheet& other)
    : ShaderPropertySheet(label)
{
    CopyFrom(other);
}

void ShaderPropertySheet::CopyFrom(const ShaderPropertySheet& other)
{
    // Copying a sheet onto itself must stop here, before the arrays are assigned from themselves.
    if (this == &other)
        return;
    std::memcpy(m_Bounds, other.m_Bounds, sizeof(m_Bounds));
    m_Names = other.m_Names;
    m_Descriptors = other.m_Descriptors;
    m_Values = other.m_Values;
    // The arrays go back under this sheet's own label, whatever label the assignment left on them.
    m_Names.set_label(m_SheetLabel);
    m_Descriptors.set_label(m_SheetLabel);
    m_Values.set_label(m_SheetLabel);
    // The hashes are copied, not recomputed: they are as current, or as outdated, as they were in
    // the source.
    m_Hash = other.m_Hash;
    m_LayoutHash = other.m_LayoutHash;
    m_Flag = other.m_Flag;
}

void ShaderPropertySheet::Clear(bool keepMemory)
{
    std::memset(m_Bounds, 0, sizeof(m_Bounds));
    m_Hash = 0;
    m_LayoutHash = 0;
    // Memory is kept only if all three arrays own theirs; otherwise all three are released
    // together. The bounds and hashes above are reset on both paths.
    if (keepMemory && m_Names.owns_data() && m_Descriptors.owns_data() && m_Values.owns_data())
    {
        m_Names.clear();
        m_Descriptors.clear();
        m_Values.clear();
        return;
    }
    m_Names.clear_dealloc();
    m_Descriptors.clear_dealloc();
    m_Values.clear_dealloc();
}

void ShaderPropertySheet::ReserveProperties(size_t count)
{
    m_Names.reserve(count);
    m_Descriptors.reserve(count);
}

void ShaderPropertySheet::ReserveValueBytes(size_t bytes)
{
    m_Values.reserve(bytes);
}

// Chains three hashes, each seeding the next: names, then descriptors, then values. The layout
// hash stops before the values, so two sheets that differ only in values share it. The setters
// here do not refresh either hash, so this must be called again after changes and before the
// hashes are compared.
uint32_t ShaderPropertySheet::ComputeHash()
{
    const int count = GetPropertyCount();
    if (count == 0)
    {
        m_Hash = m_LayoutHash = 0;
        return 0;
    }
    const uint32_t h1 = MurmurHash2A(m_Names.data(), 4 * count, kShaderPropertySheetMurmurSeed);
    m_LayoutHash = MurmurHash2A(m_Descriptors.data(), 4 * count, h1);
    m_Hash = MurmurHash2A(m_Values.data(), static_cast<int>(m_Values.size()), m_LayoutHash);
    return m_Hash;
}

bool ShaderPropertySheet::HasProperty(FastPropertyName name) const
{
    // The name alone does not tell the kind, so this scans the whole sheet; FindPropertyIndex
    // looks at one range only.
    for (int32_t i = 0; i < GetPropertyCount(); ++i)
    {
        if (m_Names[static_cast<size_t>(i)] == name.index)
            return true;
    }
    return false;
}

int32_t ShaderPropertySheet::FindPropertyIndex(FastPropertyName name, ShaderPropertyKind kind) const
{
    // The range is half open, so a kind without properties has equal bounds and the loop does not
    // run. If a name occurs twice, the first entry is the one found.
    for (int32_t i = m_Bounds[kind]; i < m_Bounds[kind + 1]; ++i)
    {
        if (m_Names[static_cast<size_t>(i)] == name.index)
            return i;
    }
    return -1;
}

int32_t ShaderPropertySheet::FindOffset(FastPropertyName name, ShaderPropertyKind kind) const
{
    const int32_t index = FindPropertyIndex(name, kind);
    return index < 0 ? -1 : static_cast<int32_t>(m_Descriptors[static_cast<size_t>(index)] & kShaderPropOffsetMask);
}

// Puts a name and its descriptor at the same index in both arrays, which must stay parallel. The
// caller has already counted the new property in m_Bounds, so the two steps have to stay together.
void ShaderPropertySheet::InsertProperty(int32_t index, FastPropertyName name, uint32_t descriptor)
{
    // Names and descriptors double on growth; the value buffer grows exactly.
    const size_t needed = m_Names.size() + 1;
    // With 8 slots in use out of 8, the 9th property reserves 16; an empty array starts with 1. An
    // array that does not own its memory goes through reserve even if it has room.
    if (m_Names.capacity() < needed || !m_Names.owns_data())
        m_Names.reserve(std::max(2 * m_Names.capacity(), needed));
    if (m_Descriptors.capacity() < needed || !m_Descriptors.owns_data())
        m_Descriptors.reserve(std::max(2 * m_Descriptors.capacity(), needed));
    if (static_cast<size_t>(index) == m_Names.size())
    {
        // The common case: the last kind in use grows at the end.
        m_Names.push_back(name.index);
        m_Descriptors.push_back(descriptor);
        return;
    }
    // Everything from this index on moves up by one, so property indices of later kinds held
    // across an add are stale. Value offsets do not change.
    m_Names.insert(static_cast<size_t>(index), name.index);
    m_Descriptors.insert(static_cast<size_t>(index), descriptor);
}

// Appends room for the value at the end of the buffer and registers the property as the last of
// its kind. It does not look for an existing entry, and it leaves the new bytes uninitialised, so
// the caller must search first and write the value afterwards. Pointers into the value buffer may
// be invalid after it.
ShaderPropertySlot ShaderPropertySheet::AddProperty(FastPropertyName name, ShaderPropertyKind kind, uint32_t byteSize,
                                                    uint32_t arraySize, uint32_t descriptorFlags)
{
    const size_t oldSize = m_Values.size();
    // Refused before anything is changed, so a sheet that is full keeps its contents and its
    // bounds.
    if (oldSize + byteSize > kShaderPropMaxValueBytes)
    {
        ErrorString(Format("Shader property (%s) does not fit the property sheet (%zu bytes of values, at most %u)",
                           name.GetName(), oldSize + byteSize, kShaderPropMaxValueBytes));
        return {};
    }
    if (m_Values.capacity() < oldSize + byteSize || !m_Values.owns_data())
        m_Values.reserve(oldSize + byteSize);
    m_Values.resize_uninitialized(oldSize + byteSize, true);
    // If the buffer did not reach the requested size, bounds and names are still untouched.
    // Callers recognise the empty slot by a negative index or offset.
    if (m_Values.size() != oldSize + byteSize)
        return {};

    // The end of the kind's range is the insertion point, and each later bound moves up by one.
    // With bounds 0 2 5 5 5 5, adding to kind 0 gives index 2 and bounds 0 3 6 6 6 6.
    const int32_t index = m_Bounds[kind + 1];
    for (int k = kind + 1; k <= kShaderPropKindCount; ++k)
        ++m_Bounds[k];
    // Array size, offset and flags share one 32-bit word. The size is clamped to its field so that
    // it cannot spill into neighbouring bits.
    const uint32_t descriptor = (std::min<uint32_t>(arraySize, kShaderPropArraySizeMask) << kShaderPropArraySizeShift) |
                                static_cast<uint32_t>(oldSize) | descriptorFlags;
    InsertProperty(index, name, descriptor);
    return {index, static_cast<int32_t>(oldSize)};
}

void ShaderPropertySheet::SetFloat(FastPropertyName name, uint32_t flags, float value)
{
    // Skipping the lookup is for callers that know the name is absent: if it is present, a second
    // entry is added and searches keep returning the first.
    int32_t index = (flags & kShaderPropSetSkipLookup) ? -1 : FindPropertyIndex(name, kShaderPropFloat);
    // The gamma flag is only ever added, not removed, so later sets without it are still
    // converted.
    if (index >= 0 && (flags & kShaderPropSetGammaColor))
        m_Descriptors[static_cast<size_t>(index)] |= kShaderPropGammaFlag;
    if (index < 0)
        index = AddProperty(name, kShaderPropFloat, 4, 0, (flags & kShaderPropSetGammaColor) ? kShaderPropGammaFlag : 0).index;
    if (index < 0)
        return;
    const uint32_t descriptor = m_Descriptors[static_cast<size_t>(index)];
    // The colour space is checked when the value is written. A later switch of colour space does
    // not convert bytes that are already stored.
    if ((descriptor & kShaderPropGammaFlag) && IsLinear())
        value = GammaToLinearSpace(value);
    std::memcpy(m_Values.data() + (descriptor & kShaderPropOffsetMask), &value, 4);
}

// Does the work of SetVector and also returns the property's index, or -1 if it could not be
// added, for callers that go on to edit the descriptor or one component.
int32_t ShaderPropertySheet::SetVectorInternal(FastPropertyName name, const Vector4f& value, uint32_t flags)
{
    int32_t index = (flags & kShaderPropSetSkipLookup) ? -1 : FindPropertyIndex(name, kShaderPropVector);
    if (index >= 0 && (flags & kShaderPropSetGammaColor))
        m_Descriptors[static_cast<size_t>(index)] |= kShaderPropGammaFlag;
    if (index < 0)
        index = AddProperty(name, kShaderPropVector, 16, 0, (flags & kShaderPropSetGammaColor) ? kShaderPropGammaFlag : 0).index;
    if (index < 0)
        return -1;
    // Read again after the add, because a new property's offset and flags exist only in its
    // descriptor.
    const uint32_t descriptor = m_Descriptors[static_cast<size_t>(index)];
    const Vector4f stored = (descriptor & kShaderPropGammaFlag) && IsLinear() ? ToLinear(value) : value;
    std::memcpy(m_Values.data() + (descriptor & kShaderPropOffsetMask), &stored, 16);
    return index;
}

void ShaderPropertySheet::SetVector(FastPropertyName name, const Vector4f& value, uint32_t flags)
{
    SetVectorInternal(name, value, flags);
}

void ShaderPropertySheet::SetMatrix(FastPropertyName name, const Matrix4x4f& value, uint32_t flags)
{
    // Matrices have no gamma handling, so the offset is enough and the descriptor's flags need not
    // be read.
    int32_t offset = (flags & kShaderPropSetSkipLookup) ? -1 : FindMatrix(name);
    if (offset < 0)
        offset = AddProperty(name, kShaderPropMatrix, 64, 0, 0).offset;
    if (offset >= 0)
        std::memcpy(m_Values.data() + offset, &value, 64);
}

void ShaderPropertySheet::SetBuffer(FastPropertyName name, int32_t bufferId, uint32_t flags)
{
    int32_t offset = (flags & kShaderPropSetSkipLookup) ? -1 : FindBuffer(name);
    if (offset < 0)
        offset = AddProperty(name, kShaderPropBuffer, 4, 0, 0).offset;
    if (offset >= 0)
        std::memcpy(m_Values.data() + offset, &bufferId, 4);
}

// Overwrites one of four components and leaves the others. A vector that does not exist is first
// created from initial, which supplies the remaining three. The gamma bit in flags matters only
// for that creation; an existing vector follows the flag it already has.
void ShaderPropertySheet::SetVectorComponent(FastPropertyName name, int component, const Vector4f& initial,
                                             uint32_t flags, float value)
{
    if (component < 0 || component > 3)
        return;
    int32_t index = (flags & kShaderPropSetSkipLookup) ? -1 : FindPropertyIndex(name, kShaderPropVector);
    if (index < 0)
    {
        // The search has either just failed or been waived, so it is not repeated.
        index = SetVectorInternal(name, initial, flags | kShaderPropSetSkipLookup);
        if (index < 0)
            return;
    }
    const uint32_t descriptor = m_Descriptors[static_cast<size_t>(index)];
    // Component 3 is exempt, matching ToLinear, which leaves w alone.
    if ((descriptor & kShaderPropGammaFlag) && IsLinear() && component < 3)
        value = GammaToLinearSpace(value);
    // Components are 4 bytes apart: component 2 lands 8 bytes into the vector.
    std::memcpy(m_Values.data() + (descriptor & kShaderPropOffsetMask) + 4 * component, &value, 4);
}

// Undoes the conversion made on write, so a flagged value reads back in gamma space, up to
// rounding. GetValueAt gives the stored form instead.
float ShaderPropertySheet::GetFloatAt(int32_t index) const
{
    const uint32_t descriptor = GetDescriptorAt(index);
    float value;
    std::memcpy(&value, m_Values.data() + (descriptor & kShaderPropOffsetMask), 4);
    return (descriptor & kShaderPropGammaFlag) && IsLinear() ? LinearToGammaSpace(value) : value;
}

Vector4f ShaderPropertySheet::GetVectorAt(int32_t index) const
{
    const uint32_t descriptor = GetDescriptorAt(index);
    Vector4f value;
    std::memcpy(&value, m_Values.data() + (descriptor & kShaderPropOffsetMask), 16);
    if ((descriptor & kShaderPropGammaFlag) && IsLinear())
        return Vector4f(LinearToGammaSpace(value.x), LinearToGammaSpace(value.y), LinearToGammaSpace(value.z), value.w);
    return value;
}

Matrix4x4f ShaderPropertySheet::GetMatrixAt(int32_t index) const
{
    Matrix4x4f value;
    std::memcpy(&value, GetValueAt(index), 64);
    return value;
}

// Writes count elements from values, or zeros if values is null, and returns the property index or
// -1. The size of a property is fixed when it is first added, because other values may lie
// directly behind it; later calls can only fill the room it has. No gamma conversion takes place.
int32_t ShaderPropertySheet::SetArrayProperty(FastPropertyName name, ShaderPropertyKind kind, const void* values,
                                              uint32_t elementSize, uint32_t count)
{
    if (count == 0 || kind < 0 || kind >= kShaderPropKindCount)
        return -1;
    // The range's own element size decides how much room a value has; any other size would write
    // past it.
    if (elementSize != kKindElementSize[kind])
    {
        ErrorString(Format("Property (%s) array elements of %u bytes do not match the property kind (%u bytes)",
                           name.GetName(), elementSize, kKindElementSize[kind]));
        return -1;
    }
    int32_t index = FindPropertyIndex(name, kind);
    uint32_t written = count;
    if (index < 0)
    {
        // The general limit is applied only on creation; an existing property is limited by its
        // own room below.
        if (count > static_cast<uint32_t>(kShaderPropMaxArraySize))
        {
            WarningString(Format("Property (%s) exceeds maximum allowed array size (%zu). Cap to (%d).", name.GetName(),
                                 static_cast<size_t>(count), kShaderPropMaxArraySize));
            written = kShaderPropMaxArraySize;
        }
        index = AddProperty(name, kind, elementSize * written, written, 0).index;
        if (index < 0)
            return -1;
    }
    else
    {
        const uint32_t previous = ArraySizeOf(m_Descriptors[static_cast<size_t>(index)]);
        // A plain value has room for one element.
        const uint32_t room = previous == 0 ? 1 : previous;
        // An array created with 4 elements and now given 6 takes the first 4 and warns. If given
        // 3, it takes them, keeps its old fourth element and still reports size 4.
        if (room < count)
        {
            WarningString(Format("Property (%s) exceeds previous array size (%zu vs %zu). Cap to previous size.",
                                 name.GetName(), static_cast<size_t>(count), static_cast<size_t>(previous)));
            written = room;
        }
    }
    uint8_t* destination = m_Values.data() + (m_Descriptors[static_cast<size_t>(index)] & kShaderPropOffsetMask);
    if (values != nullptr)
        std::memcpy(destination, values, static_cast<size_t>(elementSize) * written);
    else
        std::memset(destination, 0, static_cast<size_t>(elementSize) * written);
    return index;
}

// Reserves an array without writing it, so the elements of a new one are undefined until the
// caller fills them. Textures and buffers are refused by the kind check.
ShaderPropertySlot ShaderPropertySheet::AddArrayProperty(FastPropertyName name, ShaderPropertyKind kind, uint32_t count)
{
    if (count == 0 || kind < kShaderPropFloat || kind > kShaderPropMatrix)
        return {};
    const int32_t existing = FindPropertyIndex(name, kind);
    // An existing property is returned as it is, whatever its size, so the caller cannot assume
    // room for count elements.
    if (existing >= 0)
        return {existing, static_cast<int32_t>(m_Descriptors[static_cast<size_t>(existing)] & kShaderPropOffsetMask)};
    if (count > static_cast<uint32_t>(kShaderPropMaxArraySize))
    {
        WarningString(Format("Property (%s) exceeds maximum allowed array size (%d). Cap to (%d).", name.GetName(),
                             static_cast<int>(std::min<uint32_t>(count, INT32_MAX)), kShaderPropMaxArraySize));
        count = kShaderPropMaxArraySize;
    }
    return AddProperty(name, kind, count * kKindElementSize[kind], count, 0);
}

const void* ShaderPropertySheet::GetArrayAt(int32_t index, uint32_t& arraySize) const
{
    arraySize = 0;
    if (index < 0 || index >= GetPropertyCount())
        return nullptr;
    const uint32_t descriptor = GetDescriptorAt(index);
    arraySize = ArraySizeOf(descriptor);
    // Plain values answer null with size 0, which is how a caller tells them from an array of one
    // element.
    return arraySize == 0 ? nullptr : m_Values.data() + (descriptor & kShaderPropOffsetMask);
}

// Copies one vector between sheets in its stored form, without a trip through gamma space, which
// would cost precision.
void ShaderPropertySheet::CopyVectorFrom(const ShaderPropertySheet& source, int32_t sourceIndex)
{
    const FastPropertyName name = source.GetNameAt(sourceIndex);
    const uint32_t sourceDescriptor = source.GetDescriptorAt(sourceIndex);
    Vector4f raw;
    std::memcpy(&raw, source.GetValueAt(sourceIndex), 16);
    // This call finds or creates the property. It may convert the value if the destination already
    // has the gamma flag, which is why the raw bytes are written again at the end.
    const int32_t index = SetVectorInternal(name, raw, 0);
    if (index < 0)
        return;
    // The raw (working-space) value and the source's flags travel together.
    m_Descriptors[static_cast<size_t>(index)] |= sourceDescriptor & (kShaderPropGammaFlag | kShaderPropCompanionFlag);
    std::memcpy(m_Values.data() + (m_Descriptors[static_cast<size_t>(index)] & kShaderPropOffsetMask), &raw, 16);
}

// --- Textures ---

const ShaderTextureEntry* ShaderPropertySheet::GetTextureEntryAt(int32_t offset) const
{
    // Covers a failed search, which gives -1, and an offset whose entry would run past the end.
    // The pointer returned is into the value buffer and does not survive an added property.
    if (offset < 0 || static_cast<size_t>(offset) + sizeof(ShaderTextureEntry) > m_Values.size())
        return nullptr;
    return reinterpret_cast<const ShaderTextureEntry*>(m_Values.data() + offset);
}

// Writes a vector that belongs to a texture, such as its scale and offset, and remembers it in the
// entry field that slot selects. The field holds an index relative to the vector range, so
// properties added to an earlier kind do not disturb it: begin 5 and index 7 give 2, and after one
// such add, begin 6 and index 8 still give 2.
void ShaderPropertySheet::WriteCompanion(int32_t textureOffset, int32_t ShaderTextureEntry::*slot,
                                         FastPropertyName texture, const char* suffix, const Vector4f& value)
{
    const int32_t vectorBegin = m_Bounds[kShaderPropVector];
    const int32_t vectorCount = m_Bounds[kShaderPropVector + 1] - vectorBegin;
    int32_t relative = TextureEntry(textureOffset)->*slot;
    // No usable link yet: the vector is searched for by texture name plus suffix and created if
    // absent. Later calls skip building the string.
    if (relative < 0 || relative >= vectorCount)
    {
        const core::string companionName = core::string(texture.GetName()) + suffix;
        const FastPropertyName companion = ShaderPropertyID(companionName.c_str());
        int32_t index = FindPropertyIndex(companion, kShaderPropVector);
        // A vector already set under that name is adopted as the companion, and its old value is
        // overwritten below.
        if (index >= 0)
            m_Descriptors[static_cast<size_t>(index)] |= kShaderPropCompanionFlag;
        else
            index = AddProperty(companion, kShaderPropVector, 16, 0, kShaderPropCompanionFlag).index;
        if (index < 0)
            return;
        relative = index - m_Bounds[kShaderPropVector];
        // The value buffer may have moved: address the entry again.
        TextureEntry(textureOffset)->*slot = relative;
    }
    const int32_t index = m_Bounds[kShaderPropVector] + relative;
    // Written without gamma conversion: these are coordinates and factors, not colours.
    std::memcpy(m_Values.data() + (m_Descriptors[static_cast<size_t>(index)] & kShaderPropOffsetMask), &value, 16);
}

Vector4f ShaderPropertySheet::GetCompanionVector(int32_t relativeIndex) const
{
    const int32_t index = m_Bounds[kShaderPropVector] + relativeIndex;
    // A missing link reads as scale 1 and offset 0, so callers can modify one component without
    // first creating the vector.
    if (relativeIndex < 0 || index >= m_Bounds[kShaderPropVector + 1])
        return kDefaultScaleOffset;
    Vector4f value;
    std::memcpy(&value, GetValueAt(index), 16);
    return value;
}

// Adds a texture entry along with its three companion vectors and returns the entry's byte offset.
// It does not search first; GetOrAddTextureProperty does that.
int32_t ShaderPropertySheet::AddTextureProperty(FastPropertyName name, const ShaderTextureDefaultInfo* defaultInfo)
{
    const int32_t offset = AddProperty(name, kShaderPropTexture, sizeof(ShaderTextureEntry), 0, 0).offset;
    if (offset < 0)
        return -1;
    ShaderTextureEntry entry;
    if (defaultInfo != nullptr)
    {
        entry.declaredDimension = defaultInfo->declaredDimension;
        if (defaultInfo->defaultTextureName != nullptr)
            entry.defaultTextureName = ShaderPropertyID(defaultInfo->defaultTextureName).index;
    }
    // The entry must be in the buffer before the companions are written, because WriteCompanion
    // reads and updates its link fields there.
    std::memcpy(m_Values.data() + offset, &entry, sizeof(entry));
    WriteCompanion(offset, &ShaderTextureEntry::scaleOffsetIndex, name, "_ST", kDefaultScaleOffset);
    WriteCompanion(offset, &ShaderTextureEntry::texelSizeIndex, name, "_TexelSize", kDefaultTexelSize);
    WriteCompanion(offset, &ShaderTextureEntry::hdrDecodeIndex, name, "_HDR", kDefaultHDRDecode);
    return offset;
}

int32_t ShaderPropertySheet::GetOrAddTextureProperty(FastPropertyName name)
{
    const int32_t offset = FindTexture(name);
    return offset >= 0 ? offset : AddTextureProperty(name, nullptr);
}

const char* GetTextureDimensionName(int32_t dimension)
{
    // Indexed by the dimension value, so the order of the names is fixed; anything outside the
    // table reads "unknown".
    static const char* const kNames[] = {"NONE", "any", "2D", "3D", "cubemap", "texarray", "cubearray"};
    return dimension >= 0 && dimension < static_cast<int32_t>(std::size(kNames)) ? kNames[dimension] : "unknown";
}

// Binds a texture to an existing entry without touching its companions. Clearing with texture 0
// and dimension 0 is not reported as a mismatch. Nothing here adds a property, so the entry
// pointer holds throughout.
void ShaderPropertySheet::AssignTextureEntry(int32_t offset, uint32_t textureID, int32_t dimension, int32_t textureFlag,
                                             FastPropertyName name)
{
    ShaderTextureEntry* entry = TextureEntry(offset);
    entry->textureID = textureID;
    entry->dimension = dimension;
    // A mismatch is reported but the texture is bound anyway: the draw shows what was asked for.
    if ((textureID != 0 || dimension != 0) && entry->declaredDimension != kTexDimAny && entry->declaredDimension != dimension)
    {
        ErrorString(Format("Error assigning %s texture to %s texture property '%s': Dimensions must match",
                           GetTextureDimensionName(dimension), GetTextureDimensionName(entry->declaredDimension),
                           name.GetName()));
    }
    entry->textureFlag = textureFlag;
}

void ShaderPropertySheet::SetTextureID(FastPropertyName name, uint32_t textureID, int32_t dimension, int32_t textureFlag)
{
    int32_t offset = FindTexture(name);
    if (offset < 0)
    {
        // Adds the entry alone, without the companion vectors AddTextureProperty creates; they
        // appear when a later call writes one.
        offset = AddProperty(name, kShaderPropTexture, sizeof(ShaderTextureEntry), 0, 0).offset;
        if (offset < 0)
            return;
        const ShaderTextureEntry created;
        // The new bytes are uninitialised, and AssignTextureEntry reads the declared dimension, so
        // a default entry has to be in place first.
        std::memcpy(m_Values.data() + offset, &created, sizeof(created));
    }
    AssignTextureEntry(offset, textureID, dimension, textureFlag, name);
}

void ShaderPropertySheet::SetTextureFromID2D(FastPropertyName name, uint32_t textureID, int width, int height,
                                             float texelX, float texelY)
{
    const int32_t offset = GetOrAddTextureProperty(name);
    if (offset < 0)
        return;
    if (textureID != 0)
    {
        AssignTextureEntry(offset, textureID, kTexDim2D, 0, name);
        // Texel size in x and y, width and height in z and w. A caller passing 1/256 and 1/128 for
        // a 256 by 128 texture stores (1/256, 1/128, 256, 128).
        WriteCompanion(offset, &ShaderTextureEntry::texelSizeIndex, name, "_TexelSize",
                       Vector4f(texelX, texelY, static_cast<float>(width), static_cast<float>(height)));
    }
    else
    {
        AssignTextureEntry(offset, 0, 0, 0, name);
        WriteCompanion(offset, &ShaderTextureEntry::texelSizeIndex, name, "_TexelSize", kDefaultTexelSize);
    }
    // Reset on both paths, since decode values left by a previous texture would otherwise apply to
    // this one. Scale and offset belong to the property and are kept.
    WriteCompanion(offset, &ShaderTextureEntry::hdrDecodeIndex, name, "_HDR", kDefaultHDRDecode);
}

// Binds a texture with its own texel size and decode values. A null binding and one with texture 0
// both unbind and restore the defaults, so nothing of the previous texture remains except scale
// and offset.
void ShaderPropertySheet::SetTextureWithInfo(FastPropertyName name, const ShaderTextureBinding* binding)
{
    const int32_t offset = GetOrAddTextureProperty(name);
    if (offset < 0)
        return;
    if (binding != nullptr && binding->textureID != 0)
    {
        AssignTextureEntry(offset, binding->textureID, binding->dimension, binding->textureFlag, name);
        WriteCompanion(offset, &ShaderTextureEntry::texelSizeIndex, name, "_TexelSize", binding->texelSize);
        WriteCompanion(offset, &ShaderTextureEntry::hdrDecodeIndex, name, "_HDR", binding->hdrDecode);
        return;
    }
    AssignTextureEntry(offset, 0, 0, 0, name);
    WriteCompanion(offset, &ShaderTextureEntry::texelSizeIndex, name, "_TexelSize", kDefaultTexelSize);
    WriteCompanion(offset, &ShaderTextureEntry::hdrDecodeIndex, name, "_HDR", kDefaultHDRDecode);
}

// Replaces the entry whole, including its companion links, which are from then on read against
// this sheet's vector range. No dimension check is made and no companion is created.
void ShaderPropertySheet::SetTextureEntry(FastPropertyName name, const ShaderTextureEntry& entry)
{
    const ShaderTextureEntry copy = entry; // entry may live in this sheet's buffer
    int32_t offset = FindTexture(name);
    if (offset < 0)
        offset = AddProperty(name, kShaderPropTexture, sizeof(ShaderTextureEntry), 0, 0).offset;
    if (offset >= 0)
        std::memcpy(m_Values.data() + offset, &copy, sizeof(copy));
}

// Scale and offset snap separately, but each needs both of its axes close. A scale of (1.0000005,
// 1) becomes (1, 1), while (1.0000005, 2) is stored as given.
void ShaderPropertySheet::WriteScaleOffset(int32_t offset, FastPropertyName name, float sx, float sy, float ox, float oy)
{
    // Values a hair from the identity snap to it, so that equal materials hash equal.
    if (std::fabs(sx - 1.0f) <= kScaleOffsetSnap && std::fabs(sy - 1.0f) <= kScaleOffsetSnap)
        sx = sy = 1.0f;
    if (std::fabs(ox) <= kScaleOffsetSnap && std::fabs(oy) <= kScaleOffsetSnap)
        ox = oy = 0.0f;
    WriteCompanion(offset, &ShaderTextureEntry::scaleOffsetIndex, name, "_ST", Vector4f(sx, sy, ox, oy));
}

void ShaderPropertySheet::SetTextureScaleOffsetOnly(FastPropertyName name, const float scale[2], const float offset[2])
{
    const int32_t textureOffset = GetOrAddTextureProperty(name);
    if (textureOffset >= 0)
        WriteScaleOffset(textureOffset, name, scale[0], scale[1], offset[0], offset[1]);
}

void ShaderPropertySheet::SetTextureScaleOffsetComponent(FastPropertyName name, int component, float value)
{
    if (component < 0 || component > 3)
        return;
    const int32_t textureOffset = GetOrAddTextureProperty(name);
    if (textureOffset < 0)
        return;
    // Read, change one, write all four: components 0 and 1 are the scale, 2 and 3 the offset. The
    // write goes through the same snapping as a full set.
    Vector4f current = GetCompanionVector(TextureEntry(textureOffset)->scaleOffsetIndex);
    current[component] = value;
    WriteScaleOffset(textureOffset, name, current.x, current.y, current.z, current.w);
}

void ShaderPropertySheet::SetTextureHDRDecode(FastPropertyName name, const Vector4f& decode)
{
    const int32_t offset = GetOrAddTextureProperty(name);
    if (offset >= 0)
        WriteCompanion(offset, &ShaderTextureEntry::hdrDecodeIndex, name, "_HDR", decode);
}

// Copies a texture entry and the companion vectors it links to. If the source has no such texture,
// this sheet is left unchanged.
void ShaderPropertySheet::CopyTextureFrom(FastPropertyName name, const ShaderPropertySheet& source)
{
    const ShaderTextureEntry* sourceEntry = source.GetTextureEntryAt(source.FindTexture(name));
    if (sourceEntry == nullptr)
        return;
    // Taken by value before anything is added here, because a growing buffer could move the entry
    // if both sheets are the same.
    const ShaderTextureEntry copied = *sourceEntry;
    const int32_t offset = GetOrAddTextureProperty(name);
    if (offset < 0)
        return;
    ShaderTextureEntry* entry = TextureEntry(offset);
    entry->textureID = copied.textureID;
    entry->dimension = copied.dimension;
    entry->declaredDimension = copied.declaredDimension;
    entry->textureFlag = copied.textureFlag;
    entry->defaultTextureName = copied.defaultTextureName;
    // The source's links count from its own vector range and mean nothing here. They are cut, and
    // the next WriteCompanion for each finds the copied vector by name and links it again.
    entry->scaleOffsetIndex = entry->texelSizeIndex = entry->hdrDecodeIndex = -1;
    const int32_t sourceVectors = source.m_Bounds[kShaderPropVector];
    for (int32_t relative : {copied.scaleOffsetIndex, copied.texelSizeIndex, copied.hdrDecodeIndex})
    {
        // Links that are unset or point past the source's vectors are skipped.
        if (relative >= 0 && sourceVectors + relative < source.m_Bounds[kShaderPropVector + 1])
            CopyVectorFrom(source, sourceVectors + relative);
    }
}

// --- Stream form ---

size_t ShaderPropertySheet::ComputeSerializedSize() const
{
    // The constant is 24 bytes of bounds, six 4-byte integers, plus 8 bytes for the two hashes.
    // Three properties with 40 bytes of values need 40 + 4 * 6 + 32 = 96.
    return m_Values.size() + 4 * (m_Names.size() + m_Descriptors.size()) + 32;
}

// Writes bounds, names, descriptors, values and the two hashes, in that order. The destination
// must have room for ComputeSerializedSize bytes. No length is written for the values: the reader
// derives it from the total, so the exact size has to travel with the bytes.
void ShaderPropertySheet::WriteSerialized(uint8_t* destination) const
{
    uint8_t* cursor = destination;
    std::memcpy(cursor, m_Bounds, sizeof(m_Bounds));
    cursor += sizeof(m_Bounds);
    std::memcpy(cursor, m_Names.data(), 4 * m_Names.size());
    cursor += 4 * m_Names.size();
    std::memcpy(cursor, m_Descriptors.data(), 4 * m_Descriptors.size());
    cursor += 4 * m_Descriptors.size();
    // An empty buffer may have no data pointer, and memcpy must not be given null even for zero
    // bytes.
    if (!m_Values.empty())
        std::memcpy(cursor, m_Values.data(), m_Values.size());
    cursor += m_Values.size();
    std::memcpy(cursor, &m_Hash, 4);
    std::memcpy(cursor + 4, &m_LayoutHash, 4);
}

bool ShaderPropertySheet::ReadSerialized(const uint8_t* source, size_t byteCount)
{
    // Emptied first, and the members are filled only after all checks, so a rejected stream leaves
    // an empty sheet.
    Clear(false);
    int32_t bounds[kShaderPropKindCount + 1];
    if (source == nullptr || byteCount < sizeof(bounds) + 8)
        return false;
    std::memcpy(bounds, source, sizeof(bounds));
    // The stream crosses threads as bytes: check it describes a consistent sheet before use.
    bool valid = bounds[0] == 0;
    // Starting at 0 and never decreasing makes each range well formed and the total count
    // non-negative.
    for (int k = 0; k < kShaderPropKindCount && valid; ++k)
        valid = bounds[k] <= bounds[k + 1];
    const size_t count = valid ? static_cast<size_t>(bounds[kShaderPropKindCount]) : 0;
    const size_t header = sizeof(bounds) + 8 * count;
    valid = valid && header + 8 <= byteCount;
    if (!valid)
        return false;
    // What is left between the header and the hashes is values. For 96 bytes with 3 properties the
    // header is 24 + 24 = 48, which leaves 96 - 48 - 8 = 40.
    const size_t valueSize = byteCount - header - 8;
    auto* names = reinterpret_cast<int32_t*>(const_cast<uint8_t*>(source + sizeof(bounds)));
    auto* descriptors = reinterpret_cast<uint32_t*>(const_cast<uint8_t*>(source + sizeof(bounds) + 4 * count));
    for (int k = 0; k < kShaderPropKindCount; ++k)
    {
        for (int32_t i = bounds[k]; i < bounds[k + 1]; ++i)
        {
            uint32_t descriptor;
            std::memcpy(&descriptor, source + sizeof(bounds) + 4 * count + 4 * static_cast<size_t>(i), 4);
            // Each value must end inside the value bytes: a plain vector at offset 32 needs 48, so
            // with 40 bytes of values the stream is rejected.
            if ((descriptor & kShaderPropOffsetMask) + ValueBytes(static_cast<ShaderPropertyKind>(k), descriptor) > valueSize)
                return false;
        }
    }
    std::memcpy(m_Bounds, bounds, sizeof(bounds));
    m_Names = dynamic_array<int32_t>(names, count, m_SheetLabel);
    m_Descriptors = dynamic_array<uint32_t>(descriptors, count, m_SheetLabel);
    m_Values = dynamic_array<uint8_t>(const_cast<uint8_t*>(source + header), valueSize, m_SheetLabel);
    // The hashes are taken from the stream and not checked against the contents.
    std::memcpy(&m_Hash, source + byteCount - 8, 4);
    std::memcpy(&m_LayoutHash, source + byteCount - 4, 4);
    return true;
}

// --- DynamicPropertySheet ---

void DynamicPropertySheet::AppendPending(FastPropertyName name, ShaderPropertyKind kind, const void* value)
{
    // Only floats, vectors and matrices can be queued. The value bytes are stored at once, but the
    // name waits in m_Pending, so searches do not find the property until FlushPendingProperties
    // runs.
    if (kind < kShaderPropFloat || kind > kShaderPropMatrix)
        return;
    const uint32_t size = kKindElementSize[kind];
    const size_t oldSize = m_Values.size();
    if (oldSize + size > kShaderPropMaxValueBytes)
    {
        ErrorString(Format("Shader property (%s) does not fit the property sheet", name.GetName()));
        return;
    }
    m_Values.resize_uninitialized(oldSize + size);
    if (m_Values.size() != oldSize + size)
        return;
    std::memcpy(m_Values.data() + oldSize, value, size);
    // The offset alone serves as the descriptor: array size 0, so a plain value, and no flags.
    m_Pending.push_back({kind, name.index, static_cast<uint32_t>(oldSize)});
}

// Merges all queued properties in one pass, instead of shifting the arrays once for each. With
// float a and vector b present, queuing vector c and then float d gives the order a, d, b, c and
// bounds 0 2 4 4 4 4. Values stay where they are, so descriptors are copied unchanged.
void DynamicPropertySheet::FlushPendingProperties()
{
    if (m_Pending.empty())
        return;
    // Each kind's old entries, then its pending entries in list order.
    const size_t total = static_cast<size_t>(GetPropertyCount()) + m_Pending.size();
    dynamic_array<int32_t> names(m_SheetLabel);
    dynamic_array<uint32_t> descriptors(m_SheetLabel);
    names.reserve(total);
    descriptors.reserve(total);
    int32_t bounds[kShaderPropKindCount + 1] = {0, 0, 0, 0, 0, 0};
    for (int k = 0; k < kShaderPropKindCount; ++k)
    {
        bounds[k] = static_cast<int32_t>(names.size());
        for (int32_t i = m_Bounds[k]; i < m_Bounds[k + 1]; ++i)
        {
            names.push_back(m_Names[static_cast<size_t>(i)]);
            descriptors.push_back(m_Descriptors[static_cast<size_t>(i)]);
        }
        // Equal names are not merged. A queued property whose name the kind already has goes
        // behind the old entry, and searches return the old one.
        for (const Pending& pending : m_Pending)
        {
            if (pending.kind == k)
            {
                names.push_back(pending.name);
                descriptors.push_back(pending.descriptor);
            }
        }
    }
    bounds[kShaderPropKindCount] = static_cast<int32_t>(names.size());
    m_Names = std::move(names);
    m_Descriptors = std::move(descriptors);
    std::memcpy(m_Bounds, bounds, sizeof(bounds));
    m_Pending.clear();
}

// Keeps an override for a device vector in this sheet's value buffer, listed in m_Builtins instead
// of among the names. Property searches, the property count and the bounds therefore do not
// include it. An index outside the table is ignored.
void DynamicPropertySheet::SetBuiltinVector(int builtinIndex, const Vector4f& value)
{
    if (builtinIndex < 0 || builtinIndex >= kBuiltinVectorCount)
        return;
    const int32_t id = kBuiltinVectorParamTag + builtinIndex;
    for (const BuiltinEntry& entry : m_Builtins)
    {
        // An entry counts only while its offset still lies within stored values; otherwise the
        // value is appended again with a new entry.
        if (entry.kind == kShaderPropVector && entry.builtinID == id && HoldsValueAt(entry.offset))
        {
            std::memcpy(m_Values.data() + entry.offset, &value, sizeof(value));
            return;
        }
    }
    const size_t offset = m_Values.size();
    if (offset + sizeof(value) > kShaderPropMaxValueBytes)
    {
        ErrorString(Format("Shader property (%s) does not fit the property sheet", GetBuiltinVectorName(builtinIndex)));
        return;
    }
    m_Values.resize_uninitialized(offset + sizeof(value));
    if (m_Values.size() != offset + sizeof(value))
        return;
    std::memcpy(m_Values.data() + offset, &value, sizeof(value));
    m_Builtins.push_back({kShaderPropVector, id, static_cast<int32_t>(offset)});
}

// Answers false and leaves out unchanged if this sheet holds no value for the index.
bool DynamicPropertySheet::GetBuiltinVector(int builtinIndex, Vector4f& out) const
{
    const int32_t id = kBuiltinVectorParamTag + builtinIndex;
    for (const BuiltinEntry& entry : m_Builtins)
    {
        if (entry.kind == kShaderPropVector && entry.builtinID == id && HoldsValueAt(entry.offset))
        {
            std::memcpy(&out, m_Values.data() + entry.offset, sizeof(out));
            return true;
        }
    }
    return false;
}

void DynamicPropertySheet::ApplyBuiltinParameters(GfxDevice& device) const
{
    for (const BuiltinEntry& entry : m_Builtins)
    {
        // A base-class Clear empties the buffer under the entries: they no longer hold a value.
        if (entry.kind != kShaderPropVector || !HoldsValueAt(entry.offset))
            continue;
        Vector4f value;
        std::memcpy(&value, m_Values.data() + entry.offset, sizeof(value));
        // The stored id is tag plus index, so subtracting the tag gives back the table index the
        // device expects.
        device.SetBuiltinVector(entry.builtinID - kBuiltinVectorParamTag, value);
    }
}

// The threaded device client copies sheets into its command stream in the stream form above.
namespace
{
const ThreadedSheetHooks kThreadedSheetHooks = {
    [](const ShaderPropertySheet& sheet) { return sheet.GetPropertyCount(); },
    [](const ShaderPropertySheet& sheet) { return sheet.ComputeSerializedSize(); },
    [](const ShaderPropertySheet& sheet, uint8_t* destination) { sheet.WriteSerialized(destination); },
    [](GfxDevice& device, const uint8_t* bytes, size_t size) {
        // A temporary sheet that lives only for this call, so the device must be finished with it
        // when ApplyShaderProperties returns.
        ShaderPropertySheet copy(MemoryLabel::TempAlloc);
        // A rejected stream is reported to the caller and nothing is applied to the device.
        if (!copy.ReadSerialized(bytes, size))
            return false;
        device.ApplyShaderProperties(copy);
        return true;
    },
    &EvaluateDisplayListPatch,
};
// The initialiser exists for its side effect: it installs the table during static initialisation,
// and the comma expression gives the constant its value. The table has static storage, so the
// pointer handed over stays valid.
const bool kThreadedSheetHooksInstalled = (SetThreadedSheetHooks(&kThreadedSheetHooks), true);
} // namespace
