/*
 * Resolves a property id to a pointer to its value and reports in location where that value came
 * from. Float, vector and matrix lookups send tagged ids to the device's tables and plain ids
 * through LookupValue, which asks the material sheet, then the context sheet, then a constant.
 * Texture lookups take a further step, because an entry can exist without a usable texture.
 * Results point into sheets, the device, constants or per-thread entries, so a caller must not
 * keep them past a change to their source.
 */
#include "Runtime/GfxDevice/ShaderPropertyLookup.h"

#include <atomic>

#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/TextureDimension.h"

namespace
{
constexpr uint32_t kNoIndex = 0xFFFFFFFFu;

// The fallbacks have static storage because lookups hand out their addresses.
const float kDefaultFloat = 0.0f;
const Vector4f kDefaultVector(0, 0, 0, 0);

// Stored with release and read with acquire, so a thread that sees the function also sees what was
// written before it was installed.
std::atomic<DefaultTextureIDFunc> s_DefaultTextureID{nullptr};

// Built-in texture entries read from the device, one per index and thread (lookups may run on
// several render threads at once; the pointer returned stays valid until the next lookup there).
thread_local ShaderTextureEntry t_BuiltinTextures[kBuiltinTextureCount];
// Shared by all default results on a thread: the next one overwrites what an earlier returned
// pointer shows.
thread_local ShaderTextureEntry t_DefaultEntry;
const ShaderTextureEntry kEmptyEntry = {0, 0, 0, 0, 0, 0, 0, 0};

// The built-in index of a tagged id when its tag is one of the wanted table and it lies in range.
bool BuiltinIndex(FastPropertyName name, uint32_t tag, int tableSize, int& index)
{
    // The whole tag must match, so a matrix id is refused here rather than used as an index into
    // the vector table.
    if ((static_cast<uint32_t>(name.index) & FastPropertyName::kTagMask) != tag)
        return false;
    index = name.BuiltinIndex();
    // The device test belongs to the answer: callers go straight to GetGfxDevice() when this
    // returns true.
    return index < tableSize && IsGfxDevicePresent();
}

// Searches one sheet for the kind and points straight at the stored bytes, so a value kept in
// linear space is returned in linear space. On a miss, location is left alone for the next step to
// fill in.
template <class T>
ShaderValueRef<T> FromSheet(const ShaderPropertySheet& sheet, ShaderPropertyKind kind, FastPropertyName name,
                            uint32_t locationKind, uint64_t& location, bool& found)
{
    const int32_t index = sheet.FindPropertyIndex(name, kind);
    found = index >= 0;
    if (!found)
        return {nullptr, 0};
    // The index is counted from the start of the kind's range: sheet index 7 in a range that
    // begins at 5 is recorded as 2.
    location = MakeShaderLocation(locationKind, static_cast<uint32_t>(index - sheet.GetKindBegin(kind)));
    const uint32_t descriptor = sheet.GetDescriptorAt(index);
    // The count is the array size as stored in the descriptor, which is 0 for a property added as
    // a plain value; the fallbacks report 1.
    return {static_cast<const T*>(sheet.GetValueAt(index)), (descriptor >> kShaderPropArraySizeShift) & kShaderPropArraySizeMask};
}

template <class T>
ShaderValueRef<T> LookupValue(const ShaderPropertySheet& material, const ShaderPropertySheet& context,
                              FastPropertyName name, ShaderPropertyKind kind, uint64_t& location, const T* fallback)
{
    // Tested before anything else so that an id of -1 is reported as "none" and not as a default.
    if (name.index == -1)
    {
        location = MakeShaderLocation(kShaderLocationNone, kNoIndex);
        return {fallback, 1};
    }
    // A tagged id gets here only after its caller failed to resolve it, and it skips both sheets
    // and takes the fallback.
    if (!name.IsBuiltin())
    {
        bool found = false;
        ShaderValueRef<T> ref = FromSheet<T>(material, kind, name, kShaderLocationMaterial, location, found);
        if (found)
            return ref;
        ref = FromSheet<T>(context, kind, name, kShaderLocationContext, location, found);
        if (found)
            return ref;
    }
    location = MakeShaderLocation(kShaderLocationDefault, kNoIndex);
    return {fallback, 1};
}
} // namespace

ShaderValueRef<float> LookupShaderFloat(const ShaderPropertySheet& material, const ShaderPropertySheet& context,
                                        FastPropertyName name, uint64_t& location)
{
    int index = 0;
    if (name.IsBuiltin())
    {
        // Floats are read through the vector table: a tagged vector id yields the x component of
        // that built-in vector.
        if (BuiltinIndex(name, FastPropertyName::kTagVector, kBuiltinVectorCount, index))
        {
            location = MakeShaderLocation(kShaderLocationBuiltin, static_cast<uint32_t>(index));
            return {&GetGfxDevice().GetBuiltinVector(index).x, 1};
        }
    }
    return LookupValue<float>(material, context, name, kShaderPropFloat, location, &kDefaultFloat);
}

ShaderValueRef<Vector4f> LookupShaderVector(const ShaderPropertySheet& material, const ShaderPropertySheet& context,
                                            FastPropertyName name, uint64_t& location)
{
    int index = 0;
    if (name.IsBuiltin())
    {
        if (BuiltinIndex(name, FastPropertyName::kTagVector, kBuiltinVectorCount, index))
        {
            location = MakeShaderLocation(kShaderLocationBuiltin, static_cast<uint32_t>(index));
            return {&GetGfxDevice().GetBuiltinVector(index), GetBuiltinVectorArraySize(index)};
        }
    }
    return LookupValue<Vector4f>(material, context, name, kShaderPropVector, location, &kDefaultVector);
}

ShaderValueRef<Matrix4x4f> LookupShaderMatrix(const ShaderPropertySheet& material, const ShaderPropertySheet& context,
                                              FastPropertyName name, uint64_t& location)
{
    int index = 0;
    if (name.IsBuiltin())
    {
        if (BuiltinIndex(name, FastPropertyName::kTagMatrix, kBuiltinMatrixCount, index))
        {
            location = MakeShaderLocation(kShaderLocationBuiltin, static_cast<uint32_t>(index));
            return {&GetGfxDevice().GetBuiltinMatrix(index), GetBuiltinMatrixArraySize(index)};
        }
    }
    return LookupValue<Matrix4x4f>(material, context, name, kShaderPropMatrix, location, &Matrix4x4f::identity);
}

const ShaderTextureEntry* LookupShaderTexture(const ShaderPropertySheet& material, const ShaderPropertySheet& context,
                                              FastPropertyName name, uint64_t& location)
{
    if (name.index == -1)
    {
        location = MakeShaderLocation(kShaderLocationNone, kNoIndex);
        return &kEmptyEntry;
    }
    // A failed find gives a negative offset, which GetTextureEntryAt turns into null, so one test
    // below covers both cases.
    const ShaderTextureEntry* entry = material.GetTextureEntryAt(material.FindTexture(name));
    // An entry with texture 0 does not end the search; the context sheet may still have a texture
    // bound under the same name.
    if (entry != nullptr && entry->textureID != 0)
    {
        location = MakeShaderLocation(kShaderLocationMaterial, static_cast<uint32_t>(material.FindTexture(name)));
        return entry;
    }
    entry = context.GetTextureEntryAt(context.FindTexture(name));
    if (entry != nullptr && entry->textureID != 0)
    {
        location = MakeShaderLocation(kShaderLocationContext, static_cast<uint32_t>(context.FindTexture(name)));
        return entry;
    }
    location = MakeShaderLocation(kShaderLocationDefault, kNoIndex);
    return &kEmptyEntry;
}

// Copies the device's texture id into this thread's slot for the index and returns the slot, so a
// second lookup of the same index on the thread rewrites the first result.
const ShaderTextureEntry* LookupBuiltinTexture(FastPropertyName name, int dimension)
{
    int index = 0;
    if (!BuiltinIndex(name, FastPropertyName::kTagTexture, kBuiltinTextureCount, index))
        return nullptr;
    TextureID texture;
    if (!GetGfxDevice().GetBuiltinTexture(index, dimension, texture))
        return nullptr;
    ShaderTextureEntry& entry = t_BuiltinTextures[index];
    // Reset first, so that no dimension from an earlier lookup of this index survives when the
    // caller asks for any dimension.
    entry = ShaderTextureEntry();
    entry.textureID = texture;
    entry.dimension = dimension == kTexDimAny ? entry.dimension : dimension;
    return &entry;
}

namespace
{
// Steps 2 and 3 of the dimension lookup on one sheet.
const ShaderTextureEntry* FromSheetOfDimension(const ShaderPropertySheet& sheet, FastPropertyName name, int dimension,
                                               uint32_t locationKind, uint64_t& location)
{
    const int32_t offset = sheet.FindTexture(name);
    const ShaderTextureEntry* entry = sheet.GetTextureEntryAt(offset);
    if (entry == nullptr)
        return nullptr;
    if (entry->textureID != 0 && (dimension == kTexDimAny || dimension == entry->dimension))
    {
        location = MakeShaderLocation(locationKind, static_cast<uint32_t>(offset));
        return entry;
    }
    // The entry exists but is unbound or of another dimension. Its declared default is tried
    // before the next sheet, so a material's default that resolves wins over a texture bound in
    // the context.
    const FastPropertyName defaultName(entry->defaultTextureName);
    if (defaultName.IsBuiltin())
    {
        if (const ShaderTextureEntry* builtin = LookupBuiltinTexture(defaultName, dimension))
        {
            location = MakeShaderLocation(kShaderLocationBuiltin, static_cast<uint32_t>(defaultName.BuiltinIndex()));
            return builtin;
        }
    }
    return nullptr;
}
} // namespace

const ShaderTextureEntry* LookupShaderTextureOfDimension(const ShaderPropertySheet& material,
                                                         const ShaderPropertySheet& context, FastPropertyName name,
                                                         int dimension, uint64_t& location)
{
    if (name.IsBuiltin())
    {
        if (const ShaderTextureEntry* builtin = LookupBuiltinTexture(name, dimension))
        {
            location = MakeShaderLocation(kShaderLocationBuiltin, static_cast<uint32_t>(name.BuiltinIndex()));
            return builtin;
        }
    }
    // Tagged ids whose built-in texture was not available come through here too and are searched
    // for in the sheets; only -1 skips them.
    if (name.index != -1)
    {
        if (const ShaderTextureEntry* entry = FromSheetOfDimension(material, name, dimension, kShaderLocationMaterial, location))
            return entry;
        if (const ShaderTextureEntry* entry = FromSheetOfDimension(context, name, dimension, kShaderLocationContext, location))
            return entry;
    }
    location = MakeShaderLocation(kShaderLocationDefault, kNoIndex);
    t_DefaultEntry = ShaderTextureEntry();
    t_DefaultEntry.dimension = dimension;
    const DefaultTextureIDFunc func = s_DefaultTextureID.load(std::memory_order_acquire);
    // Until a function is installed the default entry carries texture 0 with the requested
    // dimension.
    t_DefaultEntry.textureID = func != nullptr ? func(dimension) : 0;
    return &t_DefaultEntry;
}

void SetDefaultTextureIDFunc(DefaultTextureIDFunc func)
{
    s_DefaultTextureID.store(func, std::memory_order_release);
}

// Fills in the record for one binding. An entry without a texture gets the default of its own
// dimension, so the record holds 0 only if no function is installed or the function itself returns
// 0.
void MakeTextureBindingRecord(const ShaderTextureEntry& value, int bindingIndex, int samplerIndex,
                              TextureBindingRecord& out)
{
    uint32_t texture = value.textureID;
    if (texture == 0)
    {
        const DefaultTextureIDFunc func = s_DefaultTextureID.load(std::memory_order_acquire);
        texture = func != nullptr ? func(value.dimension) : 0;
    }
    out = {bindingIndex, samplerIndex, texture};
}
