/*
 * Stores and reads back the three maps of saved material values, and moves values between them and
 * a live ShaderPropertySheet. Each map travels through a temporary vector of name/value pairs, so
 * one routine serves writing, reading and reference remapping. ApplyTo pushes saved values into
 * properties the sheet holds already, while GatherFrom and MergeFrom go the other way and add
 * names the maps lack, so neither replaces a value already saved.
 */
#include "Runtime/Materials/SavedMaterialProperties.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Materials/MaterialTextures.h"
#include "Runtime/Materials/SerializedShaderTransfer.h"
#include "Runtime/Textures/Texture.h"

namespace
{
template <class TransferFunction>
void TransferVector2(TransferFunction& transfer, Vector2f& value, const char* name)
{
    TransferNestedRecord(transfer, name, "Vector2f", &value, kNoTransferMetaFlags, [&](TransferFunction& t) {
        t.Transfer(value.x, "x");
        t.Transfer(value.y, "y");
    });
}

// One stored element of the three maps: the name, then the value.
template <class Value>
struct SavedPair
{
    static const char* GetTypeString() { return "pair"; }
    FastPropertyName first;
    Value second{};

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferPropertyName(transfer, first, "first");
        // A colour is spelled out as a nested record of four named floats; the other value types
        // are handed to the transfer whole.
        if constexpr (std::is_same_v<Value, ColorRGBAf>)
        {
            TransferNestedRecord(transfer, "second", "ColorRGBA", &second, kNoTransferMetaFlags, [&](TransferFunction& t) {
                t.Transfer(second.r, "r");
                t.Transfer(second.g, "g");
                t.Transfer(second.b, "b");
                t.Transfer(second.a, "a");
            });
        }
        else
        {
            transfer.Transfer(second, "second");
        }
    }
};

// Written sorted by name text (strcmp), whatever the run-time ids; read back with the first of
// repeated names kept. Every map is emptied before reading.
template <class TransferFunction, class Map>
void TransferSavedMap(TransferFunction& transfer, Map& map, const char* name)
{
    using Value = typename Map::mapped_type;
    std::vector<SavedPair<Value>> pairs;
    // The writer and the remapper start from the map's present content; for the other transfers
    // the vector starts empty, and a reader fills it.
    if constexpr (std::is_same_v<TransferFunction, StreamWriter> || std::is_same_v<TransferFunction, PPtrRemapper>)
    {
        pairs.reserve(map.size());
        for (const auto& entry : map)
            pairs.push_back(SavedPair<Value>{entry.first, entry.second});
        // The map iterates in FastPropertyName order, which need not be text order, so the pairs
        // are sorted before they are written.
        if constexpr (std::is_same_v<TransferFunction, StreamWriter>)
            std::sort(pairs.begin(), pairs.end(), [](const SavedPair<Value>& a, const SavedPair<Value>& b) {
                return std::strcmp(a.first.GetName(), b.first.GetName()) < 0;
            });
    }
    TransferArrayOf(transfer, pairs, name, "map", [](TransferFunction& t, SavedPair<Value>& pair) { t.Transfer(pair, "data"); });
    // The pairs hold copies, so remapped texture references must be assigned back. The keys all
    // exist in the map already, so this changes values and adds no entry.
    if constexpr (std::is_same_v<TransferFunction, PPtrRemapper>)
    {
        for (const SavedPair<Value>& pair : pairs)
            map[pair.first] = pair.second;
    }
    else if constexpr (kIsReadTransfer<TransferFunction>)
    {
        if constexpr (std::is_same_v<TransferFunction, ConvertingBinaryReader>)
        {
            // When the stored data has no such field, the map keeps what it held instead of being
            // emptied.
            if (!transfer.DidReadLastField())
                return;
        }
        map.clear();
        // emplace ignores a key that is present: the stored pairs ("_A", 1) and ("_A", 2) leave 1.
        for (const SavedPair<Value>& pair : pairs)
            map.emplace(pair.first, pair.second);
    }
}
} // namespace

template <class TransferFunction>
void TavixTexEnv::Transfer(TransferFunction& transfer)
{
    // The stored order is texture, scale, offset, which differs from the order the members are
    // declared in.
    transfer.Transfer(m_Texture, "m_Texture");
    TransferVector2(transfer, m_Scale, "m_Scale");
    TransferVector2(transfer, m_Offset, "m_Offset");
}

template <class TransferFunction>
void TavixPropertySheet::Transfer(TransferFunction& transfer)
{
    TransferClassVersion(transfer, kClassVersion);
    TransferSavedMap(transfer, m_TexEnvs, "m_TexEnvs");
    TransferSavedMap(transfer, m_Floats, "m_Floats");
    TransferSavedMap(transfer, m_Colors, "m_Colors");
}

TAVIX_IMPLEMENT_SHADER_RECORD(TavixTexEnv)
TAVIX_IMPLEMENT_SHADER_RECORD(TavixPropertySheet)

void TavixPropertySheet::ApplyTo(ShaderPropertySheet& sheet) const
{
    for (const auto& entry : m_Floats)
    {
        // A negative index means the sheet has no float of that name, and the saved value is
        // skipped but stays in the map.
        if (sheet.FindFloat(entry.first) >= 0)
            sheet.SetFloat(entry.first, 0, entry.second);
    }
    for (const auto& entry : m_Colors)
    {
        if (sheet.FindVector(entry.first) >= 0)
            sheet.SetVector(entry.first, Vector4f(entry.second.r, entry.second.g, entry.second.b, entry.second.a), 0);
    }
    for (const auto& entry : m_TexEnvs)
    {
        if (sheet.FindTexture(entry.first) >= 0)
            SetTextureWithScaleOffset(sheet, entry.first, entry.second.m_Texture, entry.second.m_Scale,
                                           entry.second.m_Offset);
    }
}

bool TavixPropertySheet::GatherFrom(const ShaderPropertySheet& sheet)
{
    bool added = false;
    // The |= runs emplace for every property; a short-circuiting || would stop adding after the
    // first success.
    for (int32_t i = sheet.GetKindBegin(kShaderPropFloat); i < sheet.GetKindEnd(kShaderPropFloat); ++i)
        added |= m_Floats.emplace(sheet.GetNameAt(i), sheet.GetFloatAt(i)).second;
    for (int32_t i = sheet.GetKindBegin(kShaderPropVector); i < sheet.GetKindEnd(kShaderPropVector); ++i)
    {
        // Without this test companion vectors would be saved as colours. A texture's scale and
        // offset are fetched through its own entry below.
        if ((sheet.GetDescriptorAt(i) & kShaderPropCompanionFlag) != 0)
            continue;
        const Vector4f v = sheet.GetVectorAt(i);
        added |= m_Colors.emplace(sheet.GetNameAt(i), ColorRGBAf(v.x, v.y, v.z, v.w)).second;
    }
    for (int32_t i = sheet.GetKindBegin(kShaderPropTexture); i < sheet.GetKindEnd(kShaderPropTexture); ++i)
    {
        const FastPropertyName name = sheet.GetNameAt(i);
        if (m_TexEnvs.count(name) != 0)
            continue;
        const ShaderTextureEntry* entry = static_cast<const ShaderTextureEntry*>(sheet.GetValueAt(i));
        // Scale 1 and offset 0 stand when the texture has no entry or no companion index.
        // Otherwise x and y are the scale, z and w the offset: (2, 2, 0.5, 0) gives scale (2, 2)
        // and offset (0.5, 0).
        Vector4f scaleOffset(1.0f, 1.0f, 0.0f, 0.0f);
        if (entry != nullptr && entry->scaleOffsetIndex >= 0)
            scaleOffset = sheet.GetCompanionVector(entry->scaleOffsetIndex);
        TavixTexEnv env;
        env.m_Scale = Vector2f(scaleOffset.x, scaleOffset.y);
        env.m_Offset = Vector2f(scaleOffset.z, scaleOffset.w);
        // m_Texture keeps its default here, so a gathered entry carries the scale and offset but
        // not the sheet's texture.
        m_TexEnvs.emplace(name, env);
        added = true;
    }
    return added;
}

void TavixPropertySheet::MergeFrom(const TavixPropertySheet& source)
{
    // Existing entries win: if both sides hold a float of one name, 5 here and 2 in source, 5
    // stays.
    for (const auto& entry : source.m_Floats)
        m_Floats.emplace(entry);
    for (const auto& entry : source.m_Colors)
        m_Colors.emplace(entry);
    for (const auto& entry : source.m_TexEnvs)
        m_TexEnvs.emplace(entry);
}
