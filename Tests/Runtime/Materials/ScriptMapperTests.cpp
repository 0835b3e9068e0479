// Shaders found by name: exact names, hidden duplicates, renamed built-in names, and the stored map
// through every reader, with the preload-only option and corrupt data.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Materials/ScriptMapper.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/ObjectSerialization.h"
#include "Runtime/Serialization/ConvertingBinaryReader.h"
#include "Runtime/Serialization/MemoryCacheReader.h"
#include "Runtime/Serialization/MemoryCacheWriter.h"
#include "Runtime/Serialization/TransferBackendDefinitions.h"
#include "Runtime/Serialization/TypeTree.h"
#include "Tests/Common/LogCapture.h"

namespace
{
constexpr TransferOptions kPreloadOnly = ScriptMapper::kTransferShadersOnlyWhenPreloaded;

class ScriptMapperTest : public testing::Test
{
protected:
    // Objects go in reverse order of creation, so a mapper made after its shaders is destroyed
    // before them.
    void TearDown() override
    {
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            DestroyAndFreeObject(*it);
    }
    // The shader is listed in m_Objects and destroyed by TearDown, so a test must not destroy it
    // itself. A test that needs a shader to disappear early creates it with NewObject directly.
    Shader* MakeShader(const char* name, unsigned hideFlags = 0)
    {
        Shader* shader = NewObject<Shader>();
        shader->SetName(name);
        shader->SetHideFlags(hideFlags);
        m_Objects.push_back(shader);
        return shader;
    }
    ScriptMapper* MakeMapper()
    {
        ScriptMapper* mapper = NewObject<ScriptMapper>();
        m_Objects.push_back(mapper);
        return mapper;
    }
    // The mapper receives only each shader's id and name, in the order of the list. Tests use that
    // order to show that lookup does not depend on it.
    ScriptMapper* MapperOf(const std::vector<Shader*>& shaders)
    {
        ScriptMapper* mapper = MakeMapper();
        for (Shader* shader : shaders)
            mapper->AddShader(shader->GetInstanceID(), shader->GetName());
        return mapper;
    }

    std::vector<Object*> m_Objects;
};

// Serializes the mapper with the given options. The sink writes into the returned array, so
// CompleteWriting has to run before the array is handed back.
dynamic_array<uint8_t> Write(ScriptMapper& mapper, TransferOptions flags)
{
    dynamic_array<uint8_t> bytes(MemoryLabel::TempAlloc);
    MemoryCacheWriter sink(bytes);
    StreamWriter writer(flags);
    writer.GetCachedWriter().InitWrite(sink);
    mapper.VirtualTransfer(writer);
    writer.GetCachedWriter().CompleteWriting();
    return bytes;
}

// The Reader type decides the byte order, and the flags must match those the bytes were written
// with. The range given to InitRead, 0 to bytes.size(), is the object's extent, which the
// corrupt-data test measures a read against.
template <class Reader>
void Read(ScriptMapper& mapper, dynamic_array<uint8_t>& bytes, TransferOptions flags)
{
    MemoryCacheReader source(bytes);
    Reader reader(flags, MemoryLabel::TempAlloc);
    reader.GetCachedReader().InitRead(source, 0, bytes.size());
    mapper.VirtualTransfer(reader);
    reader.GetCachedReader().End();
}

// Reads by following the type tree rather than the mapper's current layout. The tree therefore has
// to describe exactly these bytes, which means generating it with the same options as the write.
void ReadConverted(ScriptMapper& mapper, dynamic_array<uint8_t>& bytes, const TypeTree& tree)
{
    MemoryCacheReader source(bytes);
    ConvertingBinaryReader reader;
    reader.Init(tree.Root(), 0, bytes.size(), 0, MemoryLabel::TempAlloc);
    reader.GetCachedReader().InitRead(source, 0, bytes.size());
    reader.TransferRoot(mapper, "ScriptMapper");
    reader.GetCachedReader().End();
}

// A stored map written by hand, in either byte order.
class StoredMap
{
public:
    explicit StoredMap(bool swapped) : m_Swapped(swapped) {}
    StoredMap& Count(uint32_t count) { return Put(&count, 4); }
    // storedLength: the length word written (the name's own length when negative).
    StoredMap& Pair(int32_t instanceID, const std::string& name, int64_t storedLength = -1)
    {
        // Each key is a 4-byte id followed by an 8-byte path id, which stays zero here.
        const int64_t pathID = 0;
        Put(&instanceID, 4);
        Put(&pathID, 8);
        // A non-negative storedLength changes only the length word, never the characters that
        // follow. That is how a test claims 100 bytes for a name of 7.
        const uint32_t length = static_cast<uint32_t>(storedLength < 0 ? static_cast<int64_t>(name.size()) : storedLength);
        Put(&length, 4);
        // Characters have no byte order, so they bypass Put. Padding then goes by the size of the
        // whole buffer: after a count, a pair named "Tests/A" ends at 4 + 4 + 8 + 4 + 7 = 27 bytes
        // and gets one zero to reach 28.
        m_Bytes.insert(m_Bytes.end(), name.begin(), name.end());
        while (m_Bytes.size() % 4 != 0)
            m_Bytes.push_back(0);
        return *this;
    }
    // One byte without padding, so it belongs after the last pair. A second call leaves a stray
    // byte behind the map.
    StoredMap& Flag(bool preload)
    {
        m_Bytes.push_back(preload ? 1 : 0);
        return *this;
    }
    dynamic_array<uint8_t> Bytes() const
    {
        dynamic_array<uint8_t> bytes(MemoryLabel::TempAlloc);
        bytes.assign(m_Bytes.data(), m_Bytes.data() + m_Bytes.size());
        return bytes;
    }

private:
    StoredMap& Put(const void* value, size_t size)
    {
        const uint8_t* bytes = static_cast<const uint8_t*>(value);
        // When swapped, the bytes are taken from the end: for a 4-byte value, i = 0 takes bytes[3]
        // and i = 3 takes bytes[0].
        for (size_t i = 0; i < size; ++i)
            m_Bytes.push_back(bytes[m_Swapped ? size - 1 - i : i]);
        return *this;
    }
    bool m_Swapped;
    std::vector<uint8_t> m_Bytes;
};

// Copies the id-to-name map into standard types that gtest can compare and print. The map's own
// iteration order is kept, so an expected list must be in ascending id order.
std::vector<std::pair<int32_t, std::string>> Entries(const ScriptMapper& mapper)
{
    std::vector<std::pair<int32_t, std::string>> entries;
    for (const auto& [instanceID, name] : mapper.GetShaders().m_ObjectToName)
        entries.emplace_back(instanceID, name.c_str());
    return entries;
}
} // namespace

TEST_F(ScriptMapperTest, FindsExactNamesThenRenamedBuiltinNames)
{
    Shader* legacyDiffuse = MakeShader("Legacy Shaders/Diffuse");
    Shader* skybox = MakeShader("Skybox/6 Sided");
    Shader* specular = MakeShader("Specular"); // an exact name wins over its rename row
    MakeShader("Legacy Shaders/Specular");
    ScriptMapper* mapper = MakeMapper();
    // m_Objects also holds the mapper created just above, so the cast is needed to pick out the
    // shaders.
    for (Object* object : m_Objects)
    {
        if (Shader* shader = DynamicObjectCast<Shader>(object))
            mapper->AddShader(shader->GetInstanceID(), shader->GetName());
    }

    const struct
    {
        const char* name;
        Shader* expected;
    } cases[] = {
        {"Diffuse", legacyDiffuse},
        {" Diffuse", legacyDiffuse}, // a leading space belongs to the old name
        {"Legacy Shaders/Diffuse", legacyDiffuse},
        {"RenderFX/Skybox", skybox},
        {"Specular", specular},
        {"diffuse", nullptr}, // case-sensitive: neither a shader nor a row
        {"Diffuse ", nullptr},
        {"", nullptr},
        {"Skybox/Cubemap", nullptr}, // a row whose current name no shader has
    };
    // "Diffuse" shows the two steps: no shader has that exact name, so the rename row leads to
    // "Legacy Shaders/Diffuse", which exists. "Specular" stops at the first step although a shader
    // with its renamed form was added too.
    for (const auto& c : cases)
        EXPECT_EQ(ScriptMapper::FindShader(mapper, c.name), c.expected) << '"' << c.name << '"';
    EXPECT_EQ(ScriptMapper::FindShader(nullptr, "Diffuse"), nullptr);
    // A zero byte inside the name matches no row.
    EXPECT_EQ(ScriptMapper::FindShader(mapper, core::string("Diffuse\0x", 9)), nullptr);
}

TEST(LegacyShaderNames, TableRowsAndBounds)
{
    EXPECT_EQ(GetLegacyShaderNameCount(), 78);
    EXPECT_STREQ(GetLegacyShaderName("Transparent/Cutout/Bumped Diffuse"), "Legacy Shaders/Transparent/Cutout/Bumped Diffuse");
    EXPECT_STREQ(GetLegacyShaderName(" Diffuse (fast)"), "Legacy Shaders/Diffuse Fast");
    EXPECT_STREQ(GetLegacyShaderName("Hidden/TerrainEngine/Splatmap/Lightmap-AddPass"), "Hidden/TerrainEngine/Splatmap/Diffuse-AddPass");
    EXPECT_STREQ(GetLegacyShaderOldName(38), "RenderFX/Skybox Cubed");
    EXPECT_EQ(GetLegacyShaderName(nullptr), nullptr);
    // With 78 rows the valid indices are 0 to 77, so 78 is the first one past the end.
    EXPECT_EQ(GetLegacyShaderOldName(78), nullptr);
    EXPECT_EQ(GetLegacyShaderOldName(-1), nullptr);
}

TEST_F(ScriptMapperTest, DuplicateNamesPreferTheLastEntryThatIsNotFullyHidden)
{
    Shader* first = MakeShader("X");
    Shader* second = MakeShader("X");
    // Ids are compared rather than assumed to grow with creation, because the expectations below
    // depend on which one is lower.
    const bool firstIsLower = first->GetInstanceID() < second->GetInstanceID();
    Shader* lower = firstIsLower ? first : second;
    Shader* higher = firstIsLower ? second : first;
    // Added higher id first: the name index still keeps ascending id order.
    ScriptMapper* mapper = MapperOf({higher, lower});
    EXPECT_EQ(ScriptMapper::FindShader(mapper, "X"), higher);

    higher->SetHideFlags(ScriptMapper::kFullyHiddenFlags);
    EXPECT_EQ(ScriptMapper::FindShader(mapper, "X"), lower);
    // Missing one of the bits is not hidden enough.
    higher->SetHideFlags(ScriptMapper::kFullyHiddenFlags & ~1u);
    EXPECT_EQ(ScriptMapper::FindShader(mapper, "X"), higher);
    // The first resolvable entry is taken even when hidden, when nothing else is.
    higher->SetHideFlags(ScriptMapper::kFullyHiddenFlags);
    lower->SetHideFlags(ScriptMapper::kFullyHiddenFlags);
    // With both fully hidden the lower id wins, the reverse of the visible case: the fallback is
    // the first entry in ascending order, while among visible entries the last one counts.
    EXPECT_EQ(ScriptMapper::FindShader(mapper, "X"), lower);
}

TEST_F(ScriptMapperTest, EntriesThatDoNotResolveAreSkipped)
{
    Shader* kept = MakeShader("Y");
    // Created outside MakeShader because this test destroys it; TearDown would otherwise destroy
    // it a second time.
    Shader* gone = NewObject<Shader>();
    gone->SetName("Y");
    // The mapper is filled while both shaders are alive, since their ids and names are read from
    // the objects.
    ScriptMapper* mapper = MapperOf({kept, gone});
    const int32_t goneID = gone->GetInstanceID();
    DestroyAndFreeObject(gone);
    EXPECT_EQ(ScriptMapper::FindShader(mapper, "Y"), kept);
    // The lookup passes over the dead entry without erasing it, so the id stays in the map.
    EXPECT_TRUE(mapper->GetShaders().m_ObjectToName.count(goneID) == 1);
}

TEST_F(ScriptMapperTest, StoredMapRoundTripsThroughEveryReader)
{
    Shader* a = MakeShader("Tests/A");
    Shader* b = MakeShader("Tests/B");
    ScriptMapper* written = MapperOf({a, b});
    written->SetPreloadShaders(true);
    dynamic_array<uint8_t> bytes = Write(*written, 0);
    TypeTree tree(MemoryLabel::TempAlloc);
    // Generated with the same options, 0, as the bytes above, so that the converting reader finds
    // the layout it expects.
    GenerateTypeTree(*written, tree, 0);

    // Pass 0 uses the plain stream reader and pass 1 the converting reader, both on the same
    // bytes.
    for (int reader = 0; reader < 2; ++reader)
    {
        ScriptMapper* read = MakeMapper();
        read->AddShader(12345, "stale"); // a read replaces what was there
        if (reader == 0)
            Read<StreamReader>(*read, bytes, 0);
        else
            ReadConverted(*read, bytes, tree);
        EXPECT_EQ(Entries(*read), Entries(*written)) << reader;
        EXPECT_TRUE(read->GetPreloadShaders());
        // Lookup goes by name, so these two checks also need the name index to be rebuilt from the
        // data just read, with the stale name gone from it.
        EXPECT_EQ(ScriptMapper::FindShader(read, "Tests/B"), b);
        EXPECT_EQ(ScriptMapper::FindShader(read, "stale"), nullptr);
    }
}

TEST_F(ScriptMapperTest, HandWrittenMapsInBothByteOrdersKeepTheFirstNameOfAnId)
{
    Shader* a = MakeShader("Tests/A");
    const int32_t id = a->GetInstanceID();
    for (bool swapped : {false, true})
    {
        // The stored count is 3 although only two entries survive: the second pair repeats the id
        // and is dropped, both from the map and from lookup by name. The id + 2 entry needs no
        // shader, because only the map's contents are compared.
        dynamic_array<uint8_t> bytes =
            StoredMap(swapped).Count(3).Pair(id, "Tests/A").Pair(id, "Tests/Renamed").Pair(id + 2, "Tests/Other").Flag(false).Bytes();
        ScriptMapper* read = MakeMapper();
        // The swapped bytes need both the swapping reader and the matching transfer flag.
        if (swapped)
            Read<SwappingStreamReader>(*read, bytes, kTransferSwapEndianess);
        else
            Read<StreamReader>(*read, bytes, 0);
        const std::vector<std::pair<int32_t, std::string>> expected = {{id, "Tests/A"}, {id + 2, "Tests/Other"}};
        EXPECT_EQ(Entries(*read), expected) << swapped;
        EXPECT_EQ(ScriptMapper::FindShader(read, "Tests/A"), a);
        EXPECT_EQ(ScriptMapper::FindShader(read, "Tests/Renamed"), nullptr);
    }
}

TEST_F(ScriptMapperTest, PreloadOnlyOptionStoresTheMapOnlyWhenPreloadingAndReadersFollowTheBytes)
{
    Shader* a = MakeShader("Tests/A");
    ScriptMapper* written = MapperOf({a});

    // Not preloaded: only the flag byte, and the type tree has no map node.
    dynamic_array<uint8_t> flagOnly = Write(*written, kPreloadOnly);
    EXPECT_EQ(flagOnly.size(), 1u);
    TypeTree tree(MemoryLabel::TempAlloc);
    GenerateTypeTree(*written, tree, kPreloadOnly);
    ScriptMapper* read = MakeMapper();
    // An entry placed beforehand makes it visible that the read leaves the map alone.
    read->AddShader(a->GetInstanceID(), "kept");
    Read<StreamReader>(*read, flagOnly, kPreloadOnly);
    EXPECT_EQ(Entries(*read).size(), 1u); // no map stored: nothing replaced
    ScriptMapper* converted = MakeMapper();
    ReadConverted(*converted, flagOnly, tree);
    EXPECT_TRUE(Entries(*converted).empty());
    EXPECT_FALSE(converted->GetPreloadShaders());

    // Preloaded: the map is stored, and a fresh reader (flag still false) reads it rather than
    // taking the count's first byte for the flag.
    written->SetPreloadShaders(true);
    dynamic_array<uint8_t> withMap = Write(*written, kPreloadOnly);
    EXPECT_GT(withMap.size(), 1u);
    // The capture starts before the read, so that a corruption message caused by misjudging
    // whether a map is stored would be counted.
    LogCapture log;
    ScriptMapper* fresh = MakeMapper();
    Read<StreamReader>(*fresh, withMap, kPreloadOnly);
    EXPECT_EQ(Entries(*fresh), Entries(*written));
    EXPECT_TRUE(fresh->GetPreloadShaders());
    EXPECT_EQ(ScriptMapper::FindShader(fresh, "Tests/A"), a);
    EXPECT_EQ(log.CountContaining("corrupt"), 0u);
}

TEST_F(ScriptMapperTest, ReadThatDoesNotEndAtTheObjectsEndReportsCorruptAndKeepsNothing)
{
    Shader* a = MakeShader("Tests/A");
    const int32_t id = a->GetInstanceID();
    // Each case makes the read end somewhere other than the last byte. With id and "Tests/A" a
    // sound map is 28 bytes plus the flag, 29 in all: the first case has 30, the second stops at
    // 28. The other two claim more pairs or more name characters than the bytes can supply.
    const struct
    {
        const char* what;
        dynamic_array<uint8_t> bytes;
    } cases[] = {
        {"bytes left over", StoredMap(false).Count(1).Pair(id, "Tests/A").Flag(true).Flag(true).Bytes()},
        {"flag missing", StoredMap(false).Count(1).Pair(id, "Tests/A").Bytes()},
        {"count beyond the data", StoredMap(false).Count(1000).Pair(id, "Tests/A").Flag(true).Bytes()},
        {"name beyond the data", StoredMap(false).Count(1).Pair(id, "Tests/A", 100).Flag(true).Bytes()},
    };
    for (const auto& c : cases)
    {
        // The cases are const while Read takes a mutable array, so each one is copied first.
        dynamic_array<uint8_t> bytes(MemoryLabel::TempAlloc);
        bytes.assign(c.bytes.begin(), c.bytes.end());
        // A new capture per case keeps the expected count at exactly 1.
        LogCapture log;
        ScriptMapper* read = MakeMapper();
        // Set to true first, so that the false expected below shows a reset by the failed read and
        // not merely the default.
        read->SetPreloadShaders(true);
        Read<StreamReader>(*read, bytes, 0);
        EXPECT_EQ(log.CountContaining("stored data is corrupt"), 1u) << c.what;
        EXPECT_TRUE(Entries(*read).empty()) << c.what;
        EXPECT_FALSE(read->GetPreloadShaders()) << c.what;
        EXPECT_EQ(ScriptMapper::FindShader(read, "Tests/A"), nullptr) << c.what;
    }
}
