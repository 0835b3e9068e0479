// The script mapper's stored form: "m_Shaders" (a NameToObjectMap holding "m_ObjectToName", pairs of
// a shader reference and its name in ascending id order), present unless the writer's options carry
// kTransferShadersOnlyWhenPreloaded and the shaders are not preloaded; then "m_PreloadShaders" (one
// byte, no padding). The name index is rebuilt after every read.
#include <type_traits>

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Text/Format.h"
#include "Runtime/Materials/ScriptMapper.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Serialization/ConvertingBinaryReader.h"
#include "Runtime/Serialization/PPtrRemapper.h"
#include "Runtime/Serialization/TransferBackendDefinitions.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"

namespace
{
// "m_PreloadShaders": one byte, no padding after it.
constexpr size_t kStoredPreloadFlagSize = 1;
// The least a stored pair takes: file id, path id and the name's length word.
constexpr size_t kMinStoredPairSize = 4 + 8 + 4;
} // namespace

void ScriptMapper::WriteStream(StreamWriter& transfer)
{
    if (MapIsTransferred(transfer.GetFlags()))
    {
        transfer.WriteUInt32(static_cast<uint32_t>(m_Shaders.m_ObjectToName.size()));
        for (const auto& [instanceID, name] : m_Shaders.m_ObjectToName)
        {
            PPtr<Shader> shader(instanceID);
            shader.Transfer(transfer);
            core::string stored(name);
            transfer.Transfer(stored, "second");
            transfer.Align();
        }
    }
    transfer.Transfer(m_PreloadShaders, "m_PreloadShaders");
}

template <class Reader>
void ScriptMapper::ReadPairs(Reader& transfer)
{
    m_Shaders.Clear();
    const int32_t count = static_cast<int32_t>(transfer.ReadUInt32());
    if (count < 0 || !transfer.GetCachedReader().ValidateReadSize(static_cast<size_t>(count) * kMinStoredPairSize))
        return;
    for (int32_t i = 0; i < count && !transfer.GetCachedReader().IsOutOfBounds(); ++i)
    {
        PPtr<Shader> shader;
        shader.Transfer(transfer);
        core::string name;
        transfer.Transfer(name, "second");
        transfer.Align();
        m_Shaders.m_ObjectToName.emplace(shader.GetInstanceID(), name); // the first pair of an id wins
    }
}

template <class Reader>
void ScriptMapper::ReadStream(Reader& transfer)
{
    CachedReader& cache = transfer.GetCachedReader();
    const size_t start = cache.GetPosition();
    const size_t end = cache.GetRangeStart() + cache.GetRangeSize();
    // Under the preload-only option a fresh manager cannot know the stored flag yet: the map is there
    // exactly when more than the flag is left.
    bool mapStored = MapIsTransferred(transfer.GetFlags());
    if (!mapStored)
        mapStored = end > start && end - start > kStoredPreloadFlagSize;
    if (mapStored)
        ReadPairs(transfer);
    transfer.Transfer(m_PreloadShaders, "m_PreloadShaders");
    const size_t stop = cache.GetPosition();
    if (cache.IsOutOfBounds() || stop != end)
    {
        ResetAfterCorruptRead(end - start, stop - start);
        return;
    }
    if (mapStored)
        m_Shaders.Rebuild();
}

void ScriptMapper::ResetAfterCorruptRead(size_t expected, size_t read)
{
    // Whatever was read past the first wrong field is not the manager's: it keeps nothing of it.
    m_Shaders.Clear();
    m_PreloadShaders = false;
    ErrorStringObject(Format("The script mapper's stored data is corrupt (read %d bytes but expected %d bytes); it lists no shaders.",
                             static_cast<int>(read), static_cast<int>(expected)),
                      GetInstanceID());
}

void ScriptMapper::ReadConverted(ConvertingBinaryReader& transfer)
{
    // The stored tree says whether the map was written.
    if (transfer.BeginTransfer("m_Shaders", "NameToObjectMap", nullptr, true) != ConvertingBinaryReader::kNotStored)
    {
        if (transfer.BeginTransfer("m_ObjectToName", "map", nullptr, true) != ConvertingBinaryReader::kNotStored)
        {
            m_Shaders.Clear();
            int32_t count = 0;
            if (transfer.BeginArrayTransfer("Array", "Array", count))
            {
                for (int32_t i = 0; i < count; ++i)
                {
                    if (transfer.BeginTransfer("data", "pair", nullptr, true) == ConvertingBinaryReader::kNotStored)
                        break;
                    PPtr<Shader> shader;
                    core::string name;
                    transfer.Transfer(shader, "first");
                    transfer.Transfer(name, "second");
                    transfer.EndTransfer();
                    m_Shaders.m_ObjectToName.emplace(shader.GetInstanceID(), name);
                }
                transfer.EndArrayTransfer();
            }
            transfer.EndTransfer();
            m_Shaders.Rebuild();
        }
        transfer.EndTransfer();
    }
    transfer.Transfer(m_PreloadShaders, "m_PreloadShaders");
}

void ScriptMapper::DeclareFields(TypeTreeBuilder& transfer)
{
    if (MapIsTransferred(transfer.GetFlags()))
    {
        transfer.BeginTransfer("m_Shaders", "NameToObjectMap", &m_Shaders, kNoTransferMetaFlags);
        transfer.BeginTransfer("m_ObjectToName", "map", &m_Shaders.m_ObjectToName, kNoTransferMetaFlags);
        transfer.BeginArrayTransfer("Array", "Array", nullptr, kNoTransferMetaFlags);
        transfer.BeginTransfer("data", "pair", nullptr, kNoTransferMetaFlags);
        PPtr<Shader> shader;
        core::string name;
        transfer.Transfer(shader, "first");
        transfer.Transfer(name, "second");
        transfer.Align();
        transfer.EndTransfer();
        transfer.EndArrayTransfer();
        transfer.EndTransfer();
        transfer.EndTransfer();
    }
    transfer.Transfer(m_PreloadShaders, "m_PreloadShaders");
}

void ScriptMapper::RemapReferences(PPtrRemapper& transfer)
{
    if (!MapIsTransferred(transfer.GetFlags()))
        return;
    NameToObjectMap::ObjectToName remapped(m_Shaders.m_ObjectToName.get_allocator());
    for (const auto& [instanceID, name] : m_Shaders.m_ObjectToName)
    {
        int32_t id = instanceID;
        transfer.RemapInstanceID(id);
        remapped.emplace(id, name);
    }
    if (transfer.IsWritingBack())
    {
        m_Shaders.m_ObjectToName.swap(remapped);
        m_Shaders.Rebuild(); // the name index follows the new ids
    }
}

template <class TransferFunction>
void ScriptMapper::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (std::is_same_v<TransferFunction, StreamWriter>)
        WriteStream(transfer);
    else if constexpr (std::is_same_v<TransferFunction, TypeTreeBuilder>)
        DeclareFields(transfer);
    else if constexpr (std::is_same_v<TransferFunction, ConvertingBinaryReader>)
        ReadConverted(transfer);
    else if constexpr (std::is_same_v<TransferFunction, PPtrRemapper>)
        RemapReferences(transfer);
    else
        ReadStream(transfer);
}

TAVIX_IMPLEMENT_TRANSFER(ScriptMapper)
