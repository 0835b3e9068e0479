// The script mapper's stored form from arbitrary bytes, then a lookup of every stored name and of
// every renamed built-in name. The first byte chooses the reader: bits 0-1 the stream reader, the
// swapping stream reader, the converting reader over the class's tree, or over the tree written
// under the preload-only option; bit 2 gives the stream readers the preload-only option. Two live
// shaders ("Fuzz/A" and "Legacy Shaders/Diffuse") let stored ids resolve.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Fuzz/Common/FuzzEngine.h"
#include "Runtime/Materials/ScriptMapper.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/ObjectSerialization.h"
#include "Runtime/Serialization/ConvertingBinaryReader.h"
#include "Runtime/Serialization/MemoryCacheReader.h"
#include "Runtime/Serialization/MemoryCacheWriter.h"
#include "Runtime/Serialization/TransferBackendDefinitions.h"
#include "Runtime/Serialization/TypeTree.h"

namespace
{
constexpr TransferOptions kPreloadOnly = ScriptMapper::kTransferShadersOnlyWhenPreloaded;

// Made once after the engine is up and kept for the process.
TypeTree* g_Trees[2] = {};
Shader* g_Shaders[2] = {};

template <class Reader>
void ReadStream(ScriptMapper& mapper, dynamic_array<uint8_t>& bytes, TransferOptions flags)
{
    MemoryCacheReader source(bytes);
    Reader reader(flags, MemoryLabel::TempAlloc);
    reader.GetCachedReader().InitRead(source, 0, bytes.size());
    mapper.VirtualTransfer(reader);
    reader.GetCachedReader().End();
}

void ReadConverted(ScriptMapper& mapper, dynamic_array<uint8_t>& bytes, const TypeTree& tree)
{
    MemoryCacheReader source(bytes);
    ConvertingBinaryReader reader;
    reader.Init(tree.Root(), 0, bytes.size(), 0, MemoryLabel::TempAlloc);
    reader.GetCachedReader().InitRead(source, 0, bytes.size());
    reader.TransferRoot(mapper, "ScriptMapper");
    reader.GetCachedReader().End();
}

bool IsEntryOf(const ScriptMapper& mapper, const core::string& name, const Shader& shader)
{
    const auto range = mapper.GetShaders().m_NameToObject.equal_range(name);
    for (auto it = range.first; it != range.second; ++it)
    {
        if (it->second == shader.GetInstanceID())
            return true;
    }
    return false;
}

// A found shader is an entry of the name, or of the name's current name when it was renamed.
void CheckFound(const ScriptMapper& mapper, const core::string& name, const Shader* found)
{
    if (found == nullptr || IsEntryOf(mapper, name, *found))
        return;
    const char* current = GetLegacyShaderName(name.c_str());
    if (current != nullptr && IsEntryOf(mapper, core::string(current), *found))
        return;
    std::abort();
}

void WriteSeeds(const char* folder)
{
    ScriptMapper* mapper = NewObject<ScriptMapper>();
    mapper->AddShader(g_Shaders[0]->GetInstanceID(), "Fuzz/A");
    mapper->AddShader(g_Shaders[1]->GetInstanceID(), "Legacy Shaders/Diffuse");
    mapper->AddShader(g_Shaders[1]->GetInstanceID() + 2, "Fuzz/A");
    for (bool preload : {false, true})
    {
        mapper->SetPreloadShaders(preload);
        for (TransferOptions flags : {TransferOptions(0), kPreloadOnly})
        {
            dynamic_array<uint8_t> bytes(MemoryLabel::TempAlloc);
            MemoryCacheWriter sink(bytes);
            StreamWriter writer(flags);
            writer.GetCachedWriter().InitWrite(sink);
            mapper->VirtualTransfer(writer);
            writer.GetCachedWriter().CompleteWriting();
            const std::string name = std::string(preload ? "preloaded" : "not-preloaded") + (flags != 0 ? "-preload-only" : "");
            if (flags == 0)
            {
                WriteFuzzSeedWithMode(folder, ("stream-" + name).c_str(), 0, bytes.data(), bytes.size());
                WriteFuzzSeedWithMode(folder, ("converted-" + name).c_str(), 2, bytes.data(), bytes.size());
            }
            else
            {
                WriteFuzzSeedWithMode(folder, ("stream-" + name).c_str(), 4, bytes.data(), bytes.size());
                WriteFuzzSeedWithMode(folder, ("converted-" + name).c_str(), 3, bytes.data(), bytes.size());
            }
        }
    }
    DestroyAndFreeObject(mapper);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzEngineInitialize();
    const char* names[2] = {"Fuzz/A", "Legacy Shaders/Diffuse"};
    for (int i = 0; i < 2; ++i)
    {
        g_Shaders[i] = NewObject<Shader>();
        g_Shaders[i]->SetName(names[i]);
    }
    ScriptMapper mapper(MemoryLabel::TempAlloc, kCreateObjectUnregistered);
    const TransferOptions treeFlags[2] = {0, kPreloadOnly};
    for (int i = 0; i < 2; ++i)
    {
        g_Trees[i] = new TypeTree(MemoryLabel::TempAlloc);
        GenerateTypeTree(mapper, *g_Trees[i], treeFlags[i]);
    }
    FuzzWriteSeedsIfAsked(WriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    dynamic_array<uint8_t> bytes(MemoryLabel::TempAlloc);
    bytes.assign(data + 1, data + size);
    const TransferOptions flags = (data[0] & 4) != 0 ? kPreloadOnly : 0;
    ScriptMapper mapper(MemoryLabel::TempAlloc, kCreateObjectUnregistered);
    switch (data[0] & 3)
    {
    case 0: ReadStream<StreamReader>(mapper, bytes, flags); break;
    case 1: ReadStream<SwappingStreamReader>(mapper, bytes, flags | kTransferSwapEndianess); break;
    default: ReadConverted(mapper, bytes, *g_Trees[(data[0] & 3) - 2]); break;
    }

    // The name index mirrors the stored map.
    const NameToObjectMap& map = mapper.GetShaders();
    if (map.m_NameToObject.size() != map.m_ObjectToName.size())
        std::abort();
    for (const auto& [instanceID, name] : map.m_ObjectToName)
        CheckFound(mapper, name, ScriptMapper::FindShader(&mapper, name));
    for (int row = 0; row < GetLegacyShaderNameCount(); ++row)
    {
        const core::string oldName(GetLegacyShaderOldName(row));
        CheckFound(mapper, oldName, ScriptMapper::FindShader(&mapper, oldName));
    }
    return 0;
}
