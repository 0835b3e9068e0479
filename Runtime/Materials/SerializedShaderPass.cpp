/*
 * Transfers sub-shaders, passes, render state and tag maps, turning in-memory maps into arrays of
 * pairs and back. Control runs from a sub-shader to its passes, and from a pass to its state,
 * programs and tags. A pass frames its transfer with two steps: a writer first rebuilds the name
 * table from parameter names and keyword sets, and a reader finally resolves the stored indices
 * against that table. Tag maps use no such table; they convert between ids and texts through
 * ShaderTagRegistry.
 */
#include <cstdio>

#include "Runtime/Materials/SerializedShader.h"
#include "Runtime/Materials/SerializedShaderTransfer.h"

namespace
{
// One stored pair of a tag map or of a pass's name table.
struct TagPair
{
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

struct NameIndexPair
{
    // Shares the type name "pair" with TagPair; the type of second is what tells the two apart.
    static const char* GetTypeString() { return "pair"; }
    core::string first;
    int32_t second = 0;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferAlignedString(transfer, first, "first");
        transfer.Transfer(second, "second");
    }
};

const char* const kBlendStateNames[kMaxSerializedBlendTargets] = {"rtBlend0", "rtBlend1", "rtBlend2", "rtBlend3",
                                                                  "rtBlend4", "rtBlend5", "rtBlend6", "rtBlend7"};
// Indexed by ShaderStage. Entry 0 is null because the transfer loop starts at the vertex stage; a
// loop from 0 would pass a null field name.
const char* const kProgramFieldNames[kShaderStageCount] = {nullptr,    "progVertex", "progFragment", "progGeometry",
                                                           "progHull", "progDomain"};
} // namespace

// Tags travel as texts because their ids are handed out by a registry at run time and mean nothing
// in a file. Only a writer fills the pairs beforehand, and only a reader moves them back into
// tags. The remapper leaves at once, as a tag map holds no object references.
template <class TransferFunction>
void SerializedTagMap::Transfer(TransferFunction& transfer)
{
    if constexpr (std::is_same_v<TransferFunction, PPtrRemapper>)
        return;
    std::vector<TagPair> pairs;
    if constexpr (std::is_same_v<TransferFunction, StreamWriter>)
    {
        // Written in byte order of the names' texts.
        std::map<core::string, core::string> byName;
        // Going through a map keyed by text makes the written order independent of the ids.
        for (const auto& entry : tags)
            byName.emplace(ShaderTagRegistry::GetTagName(entry.first), ShaderTagRegistry::GetTagName(entry.second));
        pairs.reserve(byName.size());
        for (auto& entry : byName)
            pairs.push_back(TagPair{entry.first, entry.second});
    }
    TransferArrayOf(transfer, pairs, "tags", "map", [](TransferFunction& t, TagPair& pair) { t.Transfer(pair, "data"); });
    if constexpr (kIsReadTransfer<TransferFunction>)
    {
        // Without a stored field there is nothing to merge, so the present tags stay untouched.
        if (!LastFieldWasStored(transfer))
            return;
        // Sorting again makes the order of registration independent of the stored order. emplace
        // keeps the first pair of a repeated name: "Queue" with A, then "Queue" with B, yields A.
        std::map<core::string, core::string> byName;
        for (TagPair& pair : pairs)
            byName.emplace(std::move(pair.first), std::move(pair.second));
        // Values are interned before their names; entries already held stay.
        for (const auto& entry : byName)
        {
            const int32_t value = ShaderTagRegistry::GetOrAddTag(entry.second);
            const int32_t name = ShaderTagRegistry::GetOrAddTag(entry.first);
            // Assignment replaces the value of a name already held; names absent from the input
            // keep theirs.
            tags[name] = value;
        }
    }
}

template <class TransferFunction>
void SerializedShaderFloatValue::Transfer(TransferFunction& transfer)
{
    // The number is transferred even when name holds a property that supplies the value.
    transfer.Transfer(val, "val");
    TransferPropertyName(transfer, name, "name");
}

template <class TransferFunction>
void SerializedShaderVectorValue::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(x, "x");
    transfer.Transfer(y, "y");
    transfer.Transfer(z, "z");
    transfer.Transfer(w, "w");
    TransferPropertyName(transfer, name, "name");
}

template <class TransferFunction>
void SerializedShaderRTBlendState::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(srcBlend, "srcBlend");
    transfer.Transfer(destBlend, "destBlend");
    transfer.Transfer(srcBlendAlpha, "srcBlendAlpha");
    transfer.Transfer(destBlendAlpha, "destBlendAlpha");
    transfer.Transfer(blendOp, "blendOp");
    transfer.Transfer(blendOpAlpha, "blendOpAlpha");
    transfer.Transfer(colMask, "colMask");
}

template <class TransferFunction>
void SerializedStencilOp::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(pass, "pass");
    transfer.Transfer(fail, "fail");
    transfer.Transfer(zFail, "zFail");
    transfer.Transfer(comp, "comp");
}

template <class TransferFunction>
void SerializedShaderState::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(kSerializedShaderStateVersion);
    TransferAlignedString(transfer, m_Name, "m_Name");
    // Each target is a field with its own name, so the count of eight is part of the layout; all
    // are passed even when rtSeparateBlend is false.
    for (int i = 0; i < kMaxSerializedBlendTargets; ++i)
        transfer.Transfer(rtBlend[i], kBlendStateNames[i]);
    transfer.Transfer(rtSeparateBlend, "rtSeparateBlend");
    transfer.Align();
    if constexpr (std::is_same_v<TransferFunction, ConvertingBinaryReader>)
    {
        // A single-blend state keeps its blend values directly in the state: they become target 0's.
        if (transfer.StoredVersionEquals(kSerializedShaderStateVersionSingleBlend))
        {
            // Calls the record's Transfer directly instead of through a named field, so srcBlend,
            // colMask and the rest are looked up among the state's own fields, not one level
            // deeper.
            rtBlend[0].Transfer(transfer);
            // One stored set of values cannot differ between targets.
            rtSeparateBlend = false;
        }
    }
    transfer.Transfer(zTest, "zTest");
    transfer.Transfer(zWrite, "zWrite");
    transfer.Transfer(culling, "culling");
    transfer.Transfer(offsetFactor, "offsetFactor");
    transfer.Transfer(offsetUnits, "offsetUnits");
    transfer.Transfer(alphaToMask, "alphaToMask");
    transfer.Transfer(stencilOp, "stencilOp");
    transfer.Transfer(stencilOpFront, "stencilOpFront");
    transfer.Transfer(stencilOpBack, "stencilOpBack");
    transfer.Transfer(stencilReadMask, "stencilReadMask");
    transfer.Transfer(stencilWriteMask, "stencilWriteMask");
    transfer.Transfer(stencilRef, "stencilRef");
    transfer.Transfer(fogStart, "fogStart");
    transfer.Transfer(fogEnd, "fogEnd");
    transfer.Transfer(fogDensity, "fogDensity");
    transfer.Transfer(fogColor, "fogColor");
    transfer.Transfer(fogMode, "fogMode");
    transfer.Transfer(gpuProgramID, "gpuProgramID");
    transfer.Transfer(m_Tags, "m_Tags");
    transfer.Transfer(m_LOD, "m_LOD");
    transfer.Transfer(lighting, "lighting");
    transfer.Align();
}

template <class TransferFunction>
void SerializedPass::Transfer(TransferFunction& transfer)
{
    // Must come before the name table and the programs are transferred, since it rebuilds both the
    // table and the indices that refer to it. Writing therefore changes the pass in memory.
    if constexpr (std::is_same_v<TransferFunction, StreamWriter>)
        BuildNameIndicesBeforeWrite();

    if constexpr (!std::is_same_v<TransferFunction, PPtrRemapper>)
    {
        std::vector<NameIndexPair> names;
        if constexpr (std::is_same_v<TransferFunction, StreamWriter>)
        {
            names.reserve(m_NameIndices.size());
            for (const auto& entry : m_NameIndices)
                names.push_back(NameIndexPair{entry.first, entry.second});
        }
        TransferArrayOf(transfer, names, "m_NameIndices", "map",
                        [](TransferFunction& t, NameIndexPair& pair) { t.Transfer(pair, "data"); });
        if constexpr (kIsReadTransfer<TransferFunction>)
        {
            if (LastFieldWasStored(transfer))
            {
                // Cleared only once a stored table is known to exist; otherwise the present table
                // stays and serves the restore step at the end. Of a repeated name the first pair
                // is kept.
                m_NameIndices.clear();
                for (NameIndexPair& pair : names)
                    m_NameIndices.emplace(std::move(pair.first), pair.second);
            }
        }
    }
    transfer.Transfer(m_Type, "m_Type");
    transfer.Transfer(m_State, "m_State");
    // The mask does not gate the loop below: all five stages are transferred, empty or not. It
    // selects the stages whose names are built and restored.
    transfer.Transfer(m_ProgramMask, "m_ProgramMask");
    for (int stage = kShaderStageVertex; stage < kShaderStageCount; ++stage)
        transfer.Transfer(m_Programs[stage], kProgramFieldNames[stage]);
    transfer.Transfer(m_HasInstancingVariant, "m_HasInstancingVariant");
    transfer.Align();
    TransferAlignedString(transfer, m_UseName, "m_UseName");
    TransferAlignedString(transfer, m_Name, "m_Name");
    TransferAlignedString(transfer, m_TextureName, "m_TextureName");
    transfer.Transfer(m_Tags, "m_Tags");

    // Comes last because it needs the table, the mask and the programs together.
    if constexpr (kIsReadTransfer<TransferFunction>)
        RestoreNamesAfterRead();
}

template <class TransferFunction>
void SerializedSubShader::Transfer(TransferFunction& transfer)
{
    // Each pass resolves its indices against its own table while it is read, so an index from one
    // pass has no meaning in another.
    TransferRecordVector(transfer, m_Passes, "m_Passes");
    transfer.Transfer(m_Tags, "m_Tags");
    transfer.Transfer(m_LOD, "m_LOD");
}

TAVIX_IMPLEMENT_SHADER_RECORD(SerializedTagMap)
TAVIX_IMPLEMENT_SHADER_RECORD(SerializedShaderFloatValue)
TAVIX_IMPLEMENT_SHADER_RECORD(SerializedShaderVectorValue)
TAVIX_IMPLEMENT_SHADER_RECORD(SerializedShaderRTBlendState)
TAVIX_IMPLEMENT_SHADER_RECORD(SerializedStencilOp)
TAVIX_IMPLEMENT_SHADER_RECORD(SerializedShaderState)
TAVIX_IMPLEMENT_SHADER_RECORD(SerializedPass)
TAVIX_IMPLEMENT_SHADER_RECORD(SerializedSubShader)
