#pragma once

// The project's shaders by name (manager slot 4), loaded from the global managers file.
//   ScriptMapper.cpp          lookups, the legacy rename table
//   ScriptMapperTransfer.cpp  the stored form and its map condition
#include <cstdint>
#include <cstring>
#include <map>

#include "Runtime/Foundation/Containers/String.h"
#include "Runtime/Foundation/Memory/LabelAllocator.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Serialization/TransferOptions.h"

class Shader;

// Shader instance ids to names (stored), and names to ids (rebuilt after every read; entries of one
// name in ascending id order).
struct NameToObjectMap
{
    struct ByteOrder
    {
        bool operator()(const core::string& a, const core::string& b) const
        {
            const size_t common = a.size() < b.size() ? a.size() : b.size();
            const int order = common != 0 ? std::memcmp(a.data(), b.data(), common) : 0;
            return order != 0 ? order < 0 : a.size() < b.size();
        }
    };
    using ObjectToName = std::map<int32_t, core::string, std::less<int32_t>, LabelAllocator<std::pair<const int32_t, core::string>>>;
    using NameToObject = std::multimap<core::string, int32_t, ByteOrder, LabelAllocator<std::pair<const core::string, int32_t>>>;

    explicit NameToObjectMap(MemoryLabel label) : m_ObjectToName(LabelAllocator<ObjectToName::value_type>(label)), m_NameToObject(LabelAllocator<NameToObject::value_type>(label)) {}

    static const char* GetTypeString() { return "NameToObjectMap"; }

    // Adds a pair unless the id is present already (the first name of an id wins); the name index
    // follows. False when the id was present.
    bool Add(int32_t instanceID, const core::string& name);
    void Clear();
    // m_NameToObject from m_ObjectToName.
    void Rebuild();

    ObjectToName m_ObjectToName;
    NameToObject m_NameToObject;
};

class ScriptMapper : public GlobalGameManager
{
    TAVIX_DECLARE_OBJECT(ScriptMapper, GlobalGameManager)
    TAVIX_DECLARE_TRANSFER(ScriptMapper)

public:
    ScriptMapper(MemoryLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode), m_Shaders(label) {}

    // The shader of that name, else the shader of its current name when it is a renamed built-in
    // name; null when neither is found or the mapper is null. Loads the shader when needed. Main thread.
    static Shader* FindShader(ScriptMapper* mapper, const core::string& name);
    // Among the entries of exactly that name (byte-wise): the last resolvable one after the first
    // one that is not fully hidden, else the first resolvable one; null when none resolves.
    static Shader* FindShaderByExactName(const NameToObjectMap& map, const core::string& name);

    // Lists a shader under a name (the content builder); the first name of a shader wins.
    bool AddShader(int32_t instanceID, const core::string& name) { return m_Shaders.Add(instanceID, name); }
    const NameToObjectMap& GetShaders() const { return m_Shaders; }
    bool GetPreloadShaders() const { return m_PreloadShaders; }
    void SetPreloadShaders(bool preload) { m_PreloadShaders = preload; }

    // Transfer-options bit under which "m_Shaders" is stored only when the shaders are preloaded.
    // Writers of player data leave it clear: a file written with it and the flag set holds the map,
    // which a reader cannot know before it has read past it (readers decide by the bytes left).
    static constexpr TransferOptions kTransferShadersOnlyWhenPreloaded = 1u << 25;
    // Hide-flag bits 0, 2, 3, 4 and 5: an entry with all of them never replaces an earlier one.
    static constexpr unsigned kFullyHiddenFlags = 61;

private:
    bool MapIsTransferred(TransferOptions flags) const
    {
        return (flags & kTransferShadersOnlyWhenPreloaded) == 0 || m_PreloadShaders;
    }
    template <class Reader>
    void ReadStream(Reader& transfer);
    template <class Reader>
    void ReadPairs(Reader& transfer);
    void ReadConverted(class ConvertingBinaryReader& transfer);
    void WriteStream(class StreamWriter& transfer);
    void DeclareFields(class TypeTreeBuilder& transfer);
    void RemapReferences(class PPtrRemapper& transfer);
    void ResetAfterCorruptRead(size_t expected, size_t read);

    bool m_PreloadShaders = false;
    NameToObjectMap m_Shaders;
};

// The global manager in its slot, or null.
ScriptMapper* GetScriptMapper();
// The current name of a renamed built-in shader, or null when the name was never renamed. Exact,
// case-sensitive comparison; a leading space belongs to the name.
const char* GetLegacyShaderName(const char* name);
// The rename table's old names in search order (null outside 0 to count - 1).
int GetLegacyShaderNameCount();
const char* GetLegacyShaderOldName(int row);
