// The stored form of Material (class version 6).
#include <map>

#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/ParsedShader.h"
#include "Runtime/Materials/SerializedShaderTransfer.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Serialization/TransferBackendDefinitions.h"

namespace
{
struct TagNamePair
{
    // The type name and the field names below are handed to the transfer along with "map", so
    // changing one changes how the stored tags are described.
    static const char* GetTypeString() { return "pair"; }
    core::string first;
    core::string second;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferAlignedString(transfer, first, "first");
        TransferAlignedString(transfer, second, "second");
    }
};
} // namespace

// Tag overrides are stored by name, ordered by the names' bytes; reading keeps the first of a
// repeated tag.
template <class TransferFunction>
void Material::TransferTagMap(TransferFunction& transfer)
{
    std::vector<TagNamePair> pairs;
    if constexpr (std::is_same_v<TransferFunction, StreamWriter>)
    {
        // The tags are held as integer IDs, whose order says nothing about the names, so a second
        // map sorts by name before the pairs are listed.
        std::map<core::string, core::string> byName;
        if (m_SharedData != nullptr)
        {
            for (const auto& tag : m_SharedData->tags)
                byName.emplace(ShaderTagRegistry::GetTagName(tag.first), ShaderTagRegistry::GetTagName(tag.second));
        }
        for (auto& entry : byName)
            pairs.push_back(TagNamePair{entry.first, entry.second});
    }
    TransferArrayOf(transfer, pairs, "stringTagMap", "map", [](TransferFunction& t, TagNamePair& pair) { t.Transfer(pair, "data"); });
    if constexpr (kIsReadTransfer<TransferFunction>)
    {
        if constexpr (std::is_same_v<TransferFunction, ConvertingBinaryReader>)
        {
            // When the field was not in the data being converted, pairs is empty. Returning here
            // keeps the material's current tags instead of clearing them.
            if (!transfer.DidReadLastField())
                return;
        }
        // The order matters: the shared data must exist before it is dereferenced, and must be
        // this material's own before the clear, or other materials using it would lose their tags.
        EnsureSharedData();
        UnshareMaterialData();
        m_SharedData->tags.clear();
        for (const TagNamePair& pair : pairs)
        {
            const int32_t tag = ShaderTagRegistry::GetOrAddTag(pair.first);
            // -1 means the tag has no value yet. From the pairs (A, x) and (A, y) the first sets A
            // to x, and the second then finds it set and is dropped.
            if (GetTag(tag) == -1)
                SetTag(tag, ShaderTagRegistry::GetOrAddTag(pair.second));
        }
    }
}

template <class TransferFunction>
void Material::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TransferClassVersion(transfer, kClassVersion);
    // The remapper deals with object references only, so it skips the keywords, flags, queue and
    // tags, which are plain text and numbers.
    if constexpr (std::is_same_v<TransferFunction, PPtrRemapper>)
    {
        transfer.Transfer(m_Shader, "m_Shader");
        transfer.Transfer(m_SavedProperties, "m_SavedProperties");
        return;
    }
    else
    {
        if constexpr (std::is_same_v<TransferFunction, StreamWriter>)
        {
            // Written files hold every declared property.
            const Shader* shader = m_Shader;
            // Gathering changes m_SavedProperties itself, so writing can alter the material. Once
            // the shared data is built, the saved properties are written as they stand.
            if ((m_SharedData == nullptr || !m_SharedData->IsBuilt()) && shader != nullptr &&
                shader->GetRuntimeForm() != nullptr && shader->GetRuntimeForm()->m_DefaultProperties != nullptr)
                m_SavedProperties.GatherFrom(*shader->GetRuntimeForm()->m_DefaultProperties);
        }
        // These calls run in the same order for reading and writing, and that order is the stored
        // layout. Moving, adding or removing one affects data already written.
        transfer.Transfer(m_Shader, "m_Shader");
        TransferAlignedString(transfer, m_ShaderKeywords, "m_ShaderKeywords");
        transfer.Transfer(m_LightmapFlags, "m_LightmapFlags");
        transfer.Transfer(m_CustomRenderQueue, "m_CustomRenderQueue");
        TransferTagMap(transfer);
        transfer.Transfer(m_SavedProperties, "m_SavedProperties");
    }
}

TAVIX_IMPLEMENT_TRANSFER(Material)
