/*
 * Resolves the values that a display list leaves open: for one patch it looks up the current
 * value, in the device's built-in tables or in the property sheet passed with the call, and writes
 * it to the destination. EvaluateDisplayListPatch is the entry and picks a route by kind. Textures
 * and buffers write a single record or integer; the other kinds copy what exists and leave the
 * rest to FillMissing. A value that cannot be found becomes a default and is not reported to the
 * caller.
 */
#include "Runtime/GfxDevice/DisplayListPatchValues.h"

#include <algorithm>
#include <cstring>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderPropertyLookup.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/GfxDevice/TextureDimension.h"

namespace
{
// The name is built-in when it is set and carries a tag in its top two bits.
bool IsBuiltinPatchName(int32_t name)
{
    // -1 has all its bits set and would pass the tag test, so the unset name is ruled out
    // separately.
    return name != -1 && (static_cast<uint32_t>(name) & FastPropertyName::kTagMask) != 0;
}

int32_t BuiltinPatchIndex(int32_t name)
{
    return static_cast<int32_t>(static_cast<uint32_t>(name) & FastPropertyName::kIndexMask);
}

// Elements after the copied ones: zero, or identity matrices.
void FillMissing(DisplayListPatchKind kind, uint8_t* destination, uint32_t from, uint32_t count)
{
    const uint32_t elementSize = kPatchElementSize[kind];
    for (uint32_t i = from; i < count; ++i)
    {
        if (kind == kPatchMatrix)
            std::memcpy(destination + static_cast<size_t>(i) * elementSize, &Matrix4x4f::identity, elementSize);
        else
            std::memset(destination + static_cast<size_t>(i) * elementSize, 0, elementSize);
    }
}

ShaderPropertyKind SheetKind(DisplayListPatchKind kind)
{
    // Anything but float and vector maps to matrix; textures and buffers have left
    // EvaluateDisplayListPatch before this is reached.
    return kind == kPatchFloat ? kShaderPropFloat : kind == kPatchVector ? kShaderPropVector : kShaderPropMatrix;
}

// Copies built-in vectors or matrices from the index on, as far as the table reaches; returns how many.
uint32_t CopyBuiltins(DisplayListPatchKind kind, int32_t index, uint32_t count, uint8_t* destination)
{
    if (!IsGfxDevicePresent())
        return 0;
    const GfxDevice& device = GetGfxDevice();
    if (kind == kPatchFloat)
    {
        // A built-in float is addressed by a vector index and read from that vector's x.
        if (index >= kBuiltinVectorCount)
            return 0;
        std::memcpy(destination, &device.GetBuiltinVector(index).x, 4);
        return 1; // only the first element of a built-in float is defined
    }
    const int32_t tableSize = kind == kPatchVector ? kBuiltinVectorCount : kBuiltinMatrixCount;
    // The bound is tested before the subtraction is used, since a negative difference cast to
    // unsigned would become a huge count. With a table of 110 entries, index 108 and count 4 copy
    // 2 elements, and FillMissing supplies the other 2.
    const uint32_t copied = index < tableSize ? std::min(count, static_cast<uint32_t>(tableSize - index)) : 0u;
    for (uint32_t i = 0; i < copied; ++i)
    {
        const int32_t at = index + static_cast<int32_t>(i);
        const void* value = kind == kPatchVector ? static_cast<const void*>(&device.GetBuiltinVector(at))
                                                 : static_cast<const void*>(&device.GetBuiltinMatrix(at));
        std::memcpy(destination + static_cast<size_t>(i) * kPatchElementSize[kind], value, kPatchElementSize[kind]);
    }
    return copied;
}

// The sheet's property the patch names: by position within the kind, or by name; copies its elements.
uint32_t CopyFromSheet(DisplayListPatchKind kind, const DisplayListPatch& patch, const ShaderPropertySheet& sheet,
                       uint8_t* destination)
{
    const ShaderPropertyKind sheetKind = SheetKind(kind);
    int32_t index = -1;
    if (patch.source >= 0)
    {
        // Here source counts from the start of the kind's range in the sheet. A position at or
        // past the end gives -1, so a property of the next kind is not read as this one.
        const int32_t at = sheet.GetKindBegin(sheetKind) + patch.source;
        index = at < sheet.GetKindEnd(sheetKind) ? at : -1;
    }
    else
    {
        index = sheet.FindPropertyIndex(FastPropertyName(patch.name), sheetKind);
    }
    if (index < 0)
        return 0;
    const uint32_t descriptor = sheet.GetDescriptorAt(index);
    const uint32_t offset = descriptor & kShaderPropOffsetMask;
    const uint32_t available = std::max((descriptor >> kShaderPropArraySizeShift) & kShaderPropArraySizeMask, 1u);
    const uint32_t elementSize = kPatchElementSize[kind];
    uint32_t copied = std::min<uint32_t>(available, patch.arraySize);
    // A descriptor pointing past the value buffer gives what lies inside it.
    const size_t room = offset < sheet.GetValueSize() ? sheet.GetValueSize() - offset : 0;
    // The division keeps whole elements only: 40 bytes of room hold two 16-byte elements, and the
    // last 8 bytes are left out.
    copied = std::min<uint32_t>(copied, static_cast<uint32_t>(room / elementSize));
    std::memcpy(destination, sheet.GetValueData() + offset, static_cast<size_t>(copied) * elementSize);
    return copied;
}

void EvaluateTexture(const DisplayListPatch& patch, const ShaderPropertySheet* sheet, uint8_t* destination)
{
    const ShaderTextureEntry* entry = nullptr;
    if (IsBuiltinPatchName(patch.name))
    {
        entry = LookupBuiltinTexture(FastPropertyName(patch.name), kTexDimAny);
        if (entry == nullptr)
        {
            // An unresolved built-in still goes through MakeTextureBindingRecord with the patch's
            // binding and sampler index, unlike a missing sheet texture, whose record is all zero.
            static const ShaderTextureEntry kUnbound{};
            entry = &kUnbound;
        }
    }
    else if (patch.source >= 0 && sheet != nullptr)
    {
        entry = sheet->GetTextureEntryAt(patch.source);
    }
    if (entry == nullptr)
    {
        std::memset(destination, 0, kPatchElementSize[kPatchTexture]);
        return;
    }
    TextureBindingRecord record{};
    MakeTextureBindingRecord(*entry, patch.bindingIndex, patch.samplerIndex, record);
    std::memcpy(destination, &record, sizeof(record));
}

void EvaluateBuffer(const DisplayListPatch& patch, const ShaderPropertySheet* sheet, uint8_t* destination)
{
    int32_t value = 0;
    if (sheet != nullptr)
    {
        // For buffers source is a byte offset into the value buffer, not a position within a kind
        // as in CopyFromSheet.
        const int32_t offset = patch.source >= 0 ? patch.source : sheet->FindBuffer(FastPropertyName(patch.name));
        // The offset is widened before 4 is added, so the sum cannot overflow an int. Unless all
        // four bytes lie inside the buffer, value stays 0.
        if (offset >= 0 && static_cast<size_t>(offset) + 4 <= sheet->GetValueSize())
            std::memcpy(&value, sheet->GetValueData() + offset, 4);
    }
    std::memcpy(destination, &value, 4);
}
} // namespace

static_assert(sizeof(TextureBindingRecord) == kPatchElementSize[kPatchTexture], "a texture patch is one binding record");

void EvaluateDisplayListPatch(DisplayListPatchKind kind, const DisplayListPatch& patch, const ShaderPropertySheet* sheet,
                              uint8_t* destination)
{
    if (kind == kPatchTexture)
        return EvaluateTexture(patch, sheet, destination);
    if (kind == kPatchBuffer)
        return EvaluateBuffer(patch, sheet, destination);
    const uint32_t count = patch.arraySize;
    // A built-in name is tested before the sheet, so a sheet cannot override it. With neither,
    // this stays 0 and the whole array gets defaults.
    uint32_t copied = 0;
    if (IsBuiltinPatchName(patch.name))
        copied = CopyBuiltins(kind, BuiltinPatchIndex(patch.name), count, destination);
    else if (sheet != nullptr)
        copied = CopyFromSheet(kind, patch, *sheet, destination);
    FillMissing(kind, destination, copied, count);
}
